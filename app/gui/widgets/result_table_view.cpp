/*
 * Drives a read-only result table: it turns mouse and key input into cell signals and keeps column
 * widths between uses. `configure_read_only_table` applies stored widths or defaults and then
 * listens for resizes, which it saves under the table's key. The titles last seen are kept in
 * `shown_titles_`, so a later header change can be told from the first filling in. Until the first
 * show, a table on default widths also widens to fit its titles.
 */
#include "app/gui/widgets/result_table_view.h"

#include "app/core/guard.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/shell/table_layout_store.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

namespace vq {

namespace {

// Sets the columns from the first on; a column without a width is left as it is.
void apply_column_widths(QHeaderView& header, const std::vector<std::optional<int>>& widths) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (widths[column])
            header.resizeSection(static_cast<int>(column), *widths[column]);
    }
}

} // namespace

ResultTableView::ResultTableView(QWidget* parent) : QTableView(parent) {
    connect(this, &QAbstractItemView::clicked, this,
            guard("table click", [this](const QModelIndex& index) {
                emit cell_clicked(index.row(), index.column());
            }));
    connect(this, &QAbstractItemView::doubleClicked, this,
            guard("table double click", [this](const QModelIndex& index) {
                emit cell_double_clicked(index.row(), index.column());
            }));
}

void ResultTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!selectionModel())
        return;
    // Setting a model gives the view a new selection model, so this connection has to be made
    // after the base call and again for each model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            guard("table current cell",
                  [this](const QModelIndex& current, const QModelIndex& previous) {
                      emit current_cell_changed(current.row(), current.column(), previous.row(),
                                                previous.column());
                  }));
}

// Set the model first: the header's columns come from it, and title changes are watched on the
// model present at this point. Call it once per table, since each call adds its connections again.
void ResultTableView::configure_read_only_table(const QString& table_key,
                                                const std::vector<int>& default_widths) {
    table_key_ = table_key;
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab leaves the table for the next control, as everywhere else on the page; the arrow keys
    // move between cells.
    setTabKeyNavigation(false);
    // Rows keep the header's one default height (never sized to their contents), so the view
    // never measures rows, however many there are.

    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);

    // A default width never cuts its column's title (longer in other languages); stored widths
    // stay as the user left them until a title changes.
    if (const auto stored = stored_column_widths(table_key, header->count())) {
        apply_column_widths(*header, *stored);
        remember_column_titles();
    } else {
        default_widths_follow_titles_ = true;
        apply_default_column_widths(default_widths);
    }
    // Connected after the widths above are applied, so applying them does not trigger a save
    // through this connection. Later resizes do, whether the user or a changed title causes them.
    connect(header, &QHeaderView::sectionResized, this,
            guard("save table column widths",
                  [this](int, int, int) { save_table_column_widths(table_key_, *this); }));
    if (model())
        connect(model(), &QAbstractItemModel::headerDataChanged, this,
                guard("fit table column titles", [this](Qt::Orientation orientation, int, int) {
                    if (orientation == Qt::Horizontal)
                        widen_columns_to_changed_titles();
                }));
}

void ResultTableView::apply_default_column_widths(const std::vector<int>& widths) {
    QHeaderView* header = horizontalHeader();
    // Applies the style sheet's font and padding to the header first, otherwise the size hints
    // below could be measured without them.
    header->ensurePolished();
    // A default of 80 under a title that needs 95 becomes 95. Widths beyond the last column are
    // ignored.
    for (std::size_t i = 0; i < widths.size() && int(i) < header->count(); ++i)
        header->resizeSection(int(i), std::max(widths[i], header->sectionSizeHint(int(i))));
    remember_column_titles();
}

void ResultTableView::remember_column_titles() {
    shown_titles_.clear();
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        shown_titles_ << column_title(column);
}

QString ResultTableView::column_title(int column) const {
    return model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
}

void ResultTableView::widen_column_to_title(int column) {
    QHeaderView* header = horizontalHeader();
    const int title_width = header->sectionSizeHint(column);
    // Only ever widens, so a column the user made broader keeps its size.
    if (header->sectionSize(column) < title_width)
        header->resizeSection(column, title_width);
}

void ResultTableView::widen_columns_to_changed_titles() {
    for (int column = 0; column < horizontalHeader()->count(); ++column) {
        // A page fills in its titles after building the table: only a title that replaces
        // another one (a language change) overrides a stored width.
        const QString before = shown_titles_.value(column);
        // A stored width survives the change from no title to "Name", but "Name" becoming a longer
        // word widens the column if needed. A column not seen before has an empty earlier title
        // and counts as not replaced.
        const bool replaced = !before.isEmpty() && before != column_title(column);
        if (default_widths_follow_titles_ || replaced)
            widen_column_to_title(column);
    }
    // Must come after the loop, which compares against the old titles.
    remember_column_titles();
}

void ResultTableView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (default_widths_follow_titles_) {
        // Happens on the first show only. From then on a header change widens just the columns
        // whose title was replaced, so widths set by the user in between are kept.
        default_widths_follow_titles_ = false;
        for (int column = 0; column < horizontalHeader()->count(); ++column)
            widen_column_to_title(column);
    }
}

void ResultTableView::keyPressEvent(QKeyEvent* event) {
    // Keys of the numeric pad carry the keypad modifier, so it is left out; otherwise its Enter
    // key would not count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Without a tick box in the current row the toggle returns false, and the key goes on to the
    // view's usual handling.
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) &&
        toggle_current_row_tick()) {
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        current_row() >= 0) {
        event->accept();
        const int row = current_row();
        // The column is -1 because the key acts on the row and not on one cell; receivers must not
        // use it as an index.
        guarded("table return key", [this, row] { emit cell_double_clicked(row, -1); });
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ResultTableView::toggle_current_row_tick() {
    // Null for another kind of model or for none, so tables without tick boxes need no special
    // case.
    auto* ticks = qobject_cast<RowTableModel*>(model());
    const int row = current_row();
    if (!ticks || !ticks->has_tick_box(row))
        return false;
    ticks->set_ticked(row, !ticks->is_ticked(row));
    return true;
}

int ResultTableView::current_row() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// Widths are listed by logical column, the same index `apply_column_widths` uses, so saving and
// restoring match even if columns are shown in another order.
std::vector<int> table_column_widths(const QTableView& table) {
    std::vector<int> widths;
    const QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        widths.push_back(header->sectionSize(column));
    return widths;
}

void save_table_column_widths(const QString& table_key, const QTableView& table) {
    save_column_widths(table_key, table_column_widths(table));
}

void restore_table_column_widths(const QString& table_key, QTableView& table,
                                 const std::vector<int>& default_widths) {
    QHeaderView* header = table.horizontalHeader();
    // Unlike the member function for defaults, this sets the widths it is given without fitting
    // them to the titles.
    apply_column_widths(*header,
                        column_widths_to_apply(table_key, header->count(), default_widths));
}

} // namespace vq
