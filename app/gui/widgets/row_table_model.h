#pragma once

#include "app/database/sql.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace vq {

// One table row: named values, as a query returns them. A fill takes the query's rows as they
// are, so filling costs no copy of the values.
using TableRow = SqlRow;

// Rows for a table whose values do not come from a query; all share one list of names.
SqlRows make_table_rows(const QStringList& names, std::vector<QVariantList> values);

// How a column shows a row: texts and tooltips are computed when the view asks for them, so a
// fill costs no per-cell work. Tooltips are shown as plain text.
struct TableColumn {
    QString title;
    std::function<QString(const TableRow&)> text;
    std::function<QString(const TableRow&)> tooltip;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    // A column that shows the row's value of `name` (cell_text).
    static TableColumn field(const QString& title, const QString& name);
};

// The text of a stored value in a cell: empty for null, format_float_for_display for floating
// point numbers, Qt's text form otherwise.
QString cell_text(const QVariant& value);

// Colours (and a struck-out font) that every cell of a row takes; an invalid colour keeps the
// table's own.
struct RowStyle {
    QColor background;
    QColor foreground;
    bool strike_out = false;
};

// The one read-only table model of the result tables: column specs, rows, a tick state per row
// in the tick-box column and a style per row. A fill is one model reset; a bulk tick change is
// one dataChanged over the tick-box column.
class RowTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // `tick_column` is the index of the tick-box column, or -1 for a table without tick boxes.
    explicit RowTableModel(std::vector<TableColumn> columns = {}, int tick_column = -1,
                           QObject* parent = nullptr);

    // Replaces every row; each row gets an unticked tick box and no style.
    void fill(SqlRows rows);
    // Replaces the columns (and the rows' tick boxes' column); the rows stay.
    void set_columns(std::vector<TableColumn> columns, int tick_column = -1);
    // Header texts from the first column on (after a language change).
    void set_column_titles(const QStringList& titles);
    // Replaces one row's values; its tick and style stay.
    void set_row(int row, TableRow values);

    int row_count() const { return static_cast<int>(rows_.size()); }
    const TableRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    const SqlRows& rows() const { return rows_; }
    int tick_column() const { return tick_column_; }
    // The `file_path` of the row that a double click on (row, column) opens: empty outside the
    // rows and on the tick boxes, which a double click only ticks.
    QString opened_file_path(int row, int column) const;

    // Tick boxes. A row can be left without a box: it never counts as ticked.
    bool has_tick_box(int row) const;
    bool is_ticked(int row) const;
    void set_row_has_tick_box(int row, bool has_box);
    void set_ticked(int row, bool ticked);
    // Ticks or unticks every row that has a box, as one change.
    void set_all_ticked(bool ticked);
    int ticked_count() const { return ticked_count_; }
    // Ascending.
    std::vector<int> ticked_rows() const;

    void set_row_style(int row, const RowStyle& style);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    enum class Tick : std::uint8_t { None, Off, On };

    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    bool is_cell(const QModelIndex& index) const;
    void set_tick(int row, Tick tick);
    void emit_row_changed(int row, const QList<int>& roles);

    std::vector<TableColumn> columns_;
    int tick_column_;
    SqlRows rows_;
    std::vector<Tick> ticks_;
    int ticked_count_ = 0;
    std::vector<RowStyle> styles_; // empty until the first style is set
};

} // namespace vq
