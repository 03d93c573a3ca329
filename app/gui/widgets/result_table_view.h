#pragma once

#include <QString>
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
    // (else `default_widths`) are applied, and every later width change is saved at once. When
    // the column titles change (another language), a column narrower than its new title widens
    // to it. Call it once, after the model with its columns is set.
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
    void cell_double_clicked(int row, int column);
    void current_cell_changed(int current_row, int current_column, int previous_row,
                              int previous_column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Widens every column narrower than its title to the title's width.
    void widen_columns_to_titles();

    QString table_key_;
    // Default widths are fitted to their titles again when the table first shows, because only
    // then does the window's style sheet (bold, padded titles) apply to the header.
    bool fit_titles_on_first_show_ = false;
};

// The widths of every column, from the first on.
std::vector<int> table_column_widths(const QTableView& table);
void save_table_column_widths(const QString& table_key, const QTableView& table);
// The stored widths of the key when they fit the table's columns, else `default_widths`.
void restore_table_column_widths(const QString& table_key, QTableView& table,
                                 const std::vector<int>& default_widths);

} // namespace vq
