#pragma once

#include <QString>
#include <QStringList>
#include <QTableView>
#include <vector>

namespace vq {

// The read-only result table of every page. Besides the view it offers the row/column signals
// that pages react to, and remembers its column widths under a table key.
class ResultTableView : public QTableView {
    Q_OBJECT

public:
    explicit ResultTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Read-only whole-row single selection, alternating rows, no word wrap, uniform row heights,
    // interactive column widths with the last one stretched; the widths stored under `table_key`
    // (else `default_widths`) are applied, and every later width change is saved at once. A
    // default width never cuts its title; when a title is replaced by another (another
    // language), a column narrower than the new one widens to it. Call it once, after the model
    // with its columns is set.
    void configure_read_only_table(const QString& table_key,
                                   const std::vector<int>& default_widths);

    // Sets these widths, none narrower than its column's title (for tables whose columns change
    // with what they show).
    void apply_default_column_widths(const std::vector<int>& widths);

    // The current row, or -1.
    int current_row() const;
    const QString& table_key() const { return table_key_; }

signals:
    void cell_clicked(int row, int column);
    // Also sent by Return or Enter on the current row, with column -1: the row as a whole, which
    // opens it as a double click on one of its plain cells does.
    void cell_double_clicked(int row, int column);
    void current_cell_changed(int current_row, int current_column, int previous_row,
                              int previous_column);

protected:
    void showEvent(QShowEvent* event) override;
    // Space ticks or unticks the current row's box, wherever the current cell is; Return and
    // Enter open the current row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the current row had a tick box to toggle.
    bool toggle_current_row_tick();
    void remember_column_titles();
    QString column_title(int column) const;
    // Widens the column when it is narrower than its title.
    void widen_column_to_title(int column);
    void widen_columns_to_changed_titles();

    QString table_key_;
    // Default widths follow the titles until the table first shows: the page sets its titles
    // after building the table, and only at the first show does the window's style sheet (bold,
    // padded titles) apply to the header.
    bool default_widths_follow_titles_ = false;
    QStringList shown_titles_;
};

// The widths of every column, from the first on.
std::vector<int> table_column_widths(const QTableView& table);
void save_table_column_widths(const QString& table_key, const QTableView& table);
// The stored widths of the key when they fit the table's columns, else `default_widths`.
void restore_table_column_widths(const QString& table_key, QTableView& table,
                                 const std::vector<int>& default_widths);

} // namespace vq
