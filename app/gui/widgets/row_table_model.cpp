/*
 * Serves rows of named values to a view, running a column's text function only when the view asks
 * for that cell. Ticks and styles sit in vectors beside the rows under the same row number, so a
 * fill resizes the ticks and drops the styles within one model reset. A click on a box arrives
 * through setData() and ends in set_tick(), as the program's own single changes do, while
 * set_all_ticked() writes the vector itself. Both keep the running count equal to the number of
 * ticked rows.
 */
#include "app/gui/widgets/row_table_model.h"

#include "app/core/number_text.h"
#include "app/gui/widgets/wrapped_tooltip.h"

#include <QBrush>
#include <QFont>
#include <algorithm>

namespace vq {

SqlRows make_table_rows(const QStringList& names, std::vector<QVariantList> values) {
    const auto shared_names = std::make_shared<const QStringList>(names);
    SqlRows rows;
    rows.reserve(values.size());
    for (QVariantList& row : values)
        rows.emplace_back(shared_names, std::move(row));
    return rows;
}

TableColumn TableColumn::field(const QString& title, const QString& name) {
    TableColumn column;
    column.title = title;
    // The name is captured by value because the function is stored in the column and runs long
    // after this call has returned.
    column.text = [name](const TableRow& row) { return cell_text(row.value(name)); };
    return column;
}

QString cell_text(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return format_float_for_display(value.toDouble());
    return value.toString();
}

RowTableModel::RowTableModel(std::vector<TableColumn> columns, int tick_column, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), tick_column_(tick_column) {}

void RowTableModel::fill(SqlRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    ticks_.assign(rows_.size(), tick_column_ >= 0 ? Tick::Off : Tick::None);
    ticked_count_ = 0;
    styles_.clear();
    endResetModel();
}

void RowTableModel::set_columns(std::vector<TableColumn> columns, int tick_column) {
    beginResetModel();
    columns_ = std::move(columns);
    // Ticks belong to rows, not to a column position: moving the boxes from column 0 to column 2
    // keeps them. Only gaining or losing the tick column rebuilds them, all unticked or all
    // without a box.
    if ((tick_column_ >= 0) != (tick_column >= 0)) {
        ticks_.assign(rows_.size(), tick_column >= 0 ? Tick::Off : Tick::None);
        ticked_count_ = 0;
    }
    tick_column_ = tick_column;
    endResetModel();
}

void RowTableModel::set_column_titles(const QStringList& titles) {
    // Surplus titles are ignored and columns without a new title keep theirs: 3 titles for 5
    // columns change and announce sections 0 to 2.
    const int count = std::min(static_cast<int>(columns_.size()), static_cast<int>(titles.size()));
    for (int i = 0; i < count; ++i)
        columns_[static_cast<std::size_t>(i)].title = titles.at(i);
    if (count > 0)
        emit headerDataChanged(Qt::Horizontal, 0, count - 1);
}

void RowTableModel::set_row(int row, TableRow values) {
    if (!valid_row(row))
        return;
    rows_[static_cast<std::size_t>(row)] = std::move(values);
    // An empty role list tells the view that every role may have changed.
    emit_row_changed(row, {});
}

QString RowTableModel::opened_file_path(int row, int column) const {
    if (column == tick_column_ || !valid_row(row))
        return {};
    return rows_[static_cast<std::size_t>(row)].value(QStringLiteral("file_path")).toString();
}

bool RowTableModel::has_tick_box(int row) const {
    return valid_row(row) && ticks_[static_cast<std::size_t>(row)] != Tick::None;
}

bool RowTableModel::is_ticked(int row) const {
    return valid_row(row) && ticks_[static_cast<std::size_t>(row)] == Tick::On;
}

void RowTableModel::set_row_has_tick_box(int row, bool has_box) {
    // Asking for a box that is already there returns here, so an existing tick survives. Taking
    // the box from a ticked row also lowers the count, through set_tick().
    if (tick_column_ < 0 || !valid_row(row) || has_tick_box(row) == has_box)
        return;
    set_tick(row, has_box ? Tick::Off : Tick::None);
}

void RowTableModel::set_ticked(int row, bool ticked) {
    if (!has_tick_box(row) || is_ticked(row) == ticked)
        return;
    set_tick(row, ticked ? Tick::On : Tick::Off);
}

void RowTableModel::set_tick(int row, Tick tick) {
    Tick& current = ticks_[static_cast<std::size_t>(row)];
    // Must run before the old state is overwritten: Off to On adds 1, On to None subtracts 1, None
    // to Off adds 0.
    ticked_count_ += (tick == Tick::On) - (current == Tick::On);
    current = tick;
    const QModelIndex cell = index(row, tick_column_);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void RowTableModel::set_all_ticked(bool ticked) {
    if (tick_column_ < 0)
        return;
    const Tick wanted = ticked ? Tick::On : Tick::Off;
    int count = 0;
    // The states are written directly, since set_tick() would send one signal per row. With 5
    // rows, one of them without a box, ticking all leaves a count of 4.
    for (Tick& tick : ticks_) {
        if (tick == Tick::None)
            continue;
        tick = wanted;
        ++count;
    }
    ticked_count_ = ticked ? count : 0;
    if (!rows_.empty())
        emit dataChanged(index(0, tick_column_), index(row_count() - 1, tick_column_),
                         {Qt::CheckStateRole});
}

std::vector<int> RowTableModel::ticked_rows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(ticked_count_));
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        if (ticks_[i] == Tick::On)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

void RowTableModel::set_row_style(int row, const RowStyle& style) {
    if (!valid_row(row))
        return;
    // The vector is either empty or as long as the rows; data() relies on this when it tests only
    // for empty before indexing by row.
    if (styles_.empty())
        styles_.resize(rows_.size());
    styles_[static_cast<std::size_t>(row)] = style;
    emit_row_changed(row, {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

void RowTableModel::emit_row_changed(int row, const QList<int>& roles) {
    if (columns_.empty())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
}

bool RowTableModel::is_cell(const QModelIndex& index) const {
    // An index can come from another model, such as a proxy, or be older than the last fill, so
    // its model and range are checked before it is used on the vectors.
    return index.isValid() && index.model() == this && valid_row(index.row()) &&
           index.column() >= 0 && index.column() < columnCount();
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, and no cell has children.
    return parent.isValid() ? 0 : row_count();
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const TableColumn& column = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Calling an empty std::function throws, so a column without a text function yields an
        // empty value instead.
        return column.text ? QVariant(column.text(rows_[row])) : QVariant();
    case Qt::ToolTipRole:
        return column.tooltip ? QVariant(plain_text_tooltip(column.tooltip(rows_[row])))
                              : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant(static_cast<int>(column.alignment));
    case Qt::CheckStateRole:
        // With no value for this role the view draws no box at all, which is how a row without one
        // differs from an unticked row.
        if (index.column() != tick_column_ || ticks_[row] == Tick::None)
            return {};
        return ticks_[row] == Tick::On ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (styles_.empty())
            return {};
        const QColor& colour =
            role == Qt::BackgroundRole ? styles_[row].background : styles_[row].foreground;
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::FontRole: {
        if (styles_.empty() || !styles_[row].strike_out)
            return {};
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    default:
        return {};
    }
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // With tick_column_ at -1 no valid cell matches, so a table without boxes refuses every edit.
    // The dataChanged signal comes from set_tick(), and only when the state really changes.
    if (role != Qt::CheckStateRole || !is_cell(index) || index.column() != tick_column_ ||
        !has_tick_box(index.row()))
        return false;
    const auto state = static_cast<Qt::CheckState>(value.toInt());
    if (state == Qt::PartiallyChecked)
        return false;
    set_ticked(index.row(), state == Qt::Checked);
    return true;
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    if (!is_cell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == tick_column_ && has_tick_box(index.row()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The tooltip shows a title that a narrow column cuts.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole) &&
        section >= 0 && section < columnCount())
        return columns_[static_cast<std::size_t>(section)].title;
    // Row headers take Qt's default, the row number counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vq
