#pragma once

#include "app/gui/widgets/row_table_model.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QVBoxLayout;
class QWidget;

namespace vq {

class ResultTableView;
class SelectAllCheckbox;
class TableSelectionController;

// A page's table of rows the user ticks: the select-all box, the model with its tick column,
// the read-only view and the controller that keeps the box and the ticks in step.
struct TickedTable {
    SelectAllCheckbox* select_all = nullptr;
    RowTableModel* model = nullptr;
    ResultTableView* view = nullptr;
    TableSelectionController* selection = nullptr;

    // Puts the box above the table, the table taking the layout's spare height.
    void add_to(QVBoxLayout* layout) const;
    // The texts of `field` in the ticked rows, top to bottom.
    QStringList ticked_texts(const QString& field) const;
};

// Builds the four on `page`, the view configured read-only with the widths stored under
// `table_key` (else `default_widths`); `on_selection_changed` runs after every tick change.
TickedTable make_ticked_table(QWidget* page, std::vector<TableColumn> columns, int tick_column,
                              const QString& table_key, const std::vector<int>& default_widths,
                              std::function<void()> on_selection_changed);

} // namespace vq
