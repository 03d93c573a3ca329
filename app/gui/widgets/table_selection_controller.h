#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace vq {

class RowTableModel;
class SelectAllCheckbox;

// Binds the tick-box column of a RowTableModel to a SelectAllCheckbox and tells the page once per
// change of the ticks: one tick by hand, a select-all, a clear or a fill of the table.
class TableSelectionController : public QObject {
    Q_OBJECT

public:
    TableSelectionController(RowTableModel* model, SelectAllCheckbox* select_all_checkbox,
                             std::function<void()> on_selection_changed = {},
                             QObject* parent = nullptr);

    std::vector<int> get_checked_row_indices() const;
    int get_selected_count() const;
    // Unchecked without ticked rows; checked when every row (at least one) is ticked; else partial.
    Qt::CheckState get_select_all_state() const;
    void set_all_rows_checked(bool checked, bool update_status = true);
    void clear(bool update_status = true);
    // Unchecks the box without any signal.
    void reset_select_all_checkbox();

private:
    void on_ticks_changed(int first_column, int last_column, const QList<int>& roles);
    void on_model_reset();
    void on_checkbox_changed(bool checked);
    void sync_checkbox();
    void notify_page();

    RowTableModel* model_;
    SelectAllCheckbox* checkbox_;
    std::function<void()> on_selection_changed_;
    bool updating_ = false; // set while the controller itself changes many ticks
};

} // namespace vq
