/*
 * Keeps a select-all box and a model's row ticks in agreement and tells the page when the
 * selection changes. The ticks live in the model alone, and the box's state is worked out from the
 * model's counts after each change. A click on the box ticks or unticks the rows, while a single
 * tick or a model reset updates the box silently, so the two do not set each other off in a loop.
 */
#include "app/gui/widgets/table_selection_controller.h"

#include "app/core/guard.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"

#include <QScopedValueRollback>

namespace vq {

TableSelectionController::TableSelectionController(RowTableModel* model,
                                                   SelectAllCheckbox* select_all_checkbox,
                                                   std::function<void()> on_selection_changed,
                                                   QObject* parent)
    : QObject(parent), model_(model), checkbox_(select_all_checkbox),
      on_selection_changed_(std::move(on_selection_changed)) {
    connect(checkbox_, &SelectAllCheckbox::checked_changed, this,
            guard("select-all box", [this](bool checked) { on_checkbox_changed(checked); }));
    connect(model_, &QAbstractItemModel::dataChanged, this,
            guard("tick change", [this](const QModelIndex& top_left,
                                        const QModelIndex& bottom_right, const QList<int>& roles) {
                on_ticks_changed(top_left.column(), bottom_right.column(), roles);
            }));
    connect(model_, &QAbstractItemModel::modelReset, this,
            guard("table fill", [this] { on_model_reset(); }));
}

std::vector<int> TableSelectionController::get_checked_row_indices() const {
    return model_->ticked_rows();
}

int TableSelectionController::get_selected_count() const {
    return model_->ticked_count();
}

Qt::CheckState TableSelectionController::get_select_all_state() const {
    const int ticked = model_->ticked_count();
    // Tested first so that an empty table gives unchecked, since 0 ticked of 0 rows would pass the
    // comparison below. With five rows, three ticked give the partial state and five give checked.
    if (ticked == 0)
        return Qt::Unchecked;
    return ticked >= model_->row_count() ? Qt::Checked : Qt::PartiallyChecked;
}

void TableSelectionController::set_all_rows_checked(bool checked, bool update_status) {
    {
        // The model sends dataChanged during this call, and the flag makes on_ticks_changed ignore
        // it; otherwise the page would be told even when update_status is false. The flag is
        // restored before the page is notified, so ticks changed by its callback are noticed.
        const QScopedValueRollback<bool> busy(updating_, true);
        model_->set_all_ticked(checked);
    }
    sync_checkbox();
    if (update_status)
        notify_page();
}

void TableSelectionController::clear(bool update_status) {
    set_all_rows_checked(false, update_status);
}

void TableSelectionController::reset_select_all_checkbox() {
    // Clears just the box; the rows keep their ticks.
    checkbox_->set_checked_without_signal(false);
}

void TableSelectionController::on_ticks_changed(int first_column, int last_column,
                                                const QList<int>& roles) {
    const int tick_column = model_->tick_column();
    // A model without tick boxes has tick column -1, which lies before any first column, so its
    // changes stop here.
    if (updating_ || tick_column < first_column || tick_column > last_column)
        return;
    // A new row style covers the tick column too but names only colour and font roles, so it is
    // dropped. An empty list may include ticks and goes on.
    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
        return;
    sync_checkbox();
    notify_page();
}

void TableSelectionController::on_model_reset() {
    sync_checkbox();
    notify_page();
}

void TableSelectionController::on_checkbox_changed(bool checked) {
    if (!updating_)
        set_all_rows_checked(checked);
}

void TableSelectionController::sync_checkbox() {
    checkbox_->set_check_state_without_signal(get_select_all_state());
}

void TableSelectionController::notify_page() {
    if (on_selection_changed_)
        on_selection_changed_();
}

} // namespace vq
