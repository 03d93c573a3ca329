/*
 * Builds the parts of a table with tick boxes in the order they depend on each other, then offers
 * layout and reading of the ticked rows.
 */
#include "app/gui/widgets/ticked_table.h"

#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/table_selection_controller.h"

#include <QVBoxLayout>

namespace vq {

TickedTable make_ticked_table(QWidget* page, std::vector<TableColumn> columns, int tick_column,
                              const QString& table_key, const std::vector<int>& default_widths,
                              std::function<void()> on_selection_changed) {
    TickedTable table;
    table.select_all = new SelectAllCheckbox({}, page);
    table.model = new RowTableModel(std::move(columns), tick_column, page);
    table.view = new ResultTableView(page);
    table.view->setModel(table.model);
    // The view needs its model first, because the column widths are applied to the columns that
    // the model brings.
    table.view->configure_read_only_table(table_key, default_widths);
    table.selection = new TableSelectionController(table.model, table.select_all,
                                                   std::move(on_selection_changed), page);
    // The struct holds plain pointers and deletes nothing; copies share the same four objects,
    // which have the page as their parent.
    return table;
}

void TickedTable::add_to(QVBoxLayout* layout) const {
    layout->addWidget(select_all);
    layout->addWidget(view, 1);
}

QStringList TickedTable::ticked_texts(const QString& field) const {
    QStringList texts;
    for (const int row : selection->get_checked_row_indices())
        texts.append(model->row(row).value(field).toString());
    return texts;
}

} // namespace vq
