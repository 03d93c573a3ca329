/*
 * Places the shown items row by row in columns of one width. The base class calls `lay_out` both
 * to measure a height and to set the geometry, so the two agree for a given width.
 * `columns_for_width` picks the column count from the items' minimum widths, and `set_spacing`
 * makes the layout compute afresh.
 */
#include "app/gui/widgets/card_grid_layout.h"

#include <QWidget>
#include <algorithm>

namespace vq {

namespace {

int item_height(const QLayoutItem* item, int width) {
    const int wanted =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(wanted, item->minimumSize().height());
}

} // namespace

// At least one column, since the count is used as a divisor.
CardGridLayout::CardGridLayout(int maximum_columns, QWidget* parent)
    : ItemListLayout(parent), maximum_columns_(std::max(1, maximum_columns)) {}

void CardGridLayout::set_spacing(int horizontal, int vertical) {
    horizontal_spacing_ = horizontal;
    vertical_spacing_ = vertical;
    invalidate();
}

Qt::Orientations CardGridLayout::expandingDirections() const {
    return Qt::Horizontal;
}

int CardGridLayout::columns_for_width(int width) const {
    const QList<QLayoutItem*> shown = shown_items();
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    int widest = 0;
    for (const QLayoutItem* item : shown)
        widest = std::max(widest, item->minimumSize().width());
    const int cards = static_cast<int>(shown.size());
    // Tries the largest count first. With 6 cards at least 100 wide, gaps of 10 and a maximum of
    // 4, a room of 330 gives 3 columns: 4 does not divide 6, and 3 need 320. Five cards under that
    // maximum always stand in one column. No cards skip the loop.
    for (int columns = std::min(maximum_columns_, std::max(cards, 1)); columns > 1; --columns)
        if (cards % columns == 0 && columns * widest + (columns - 1) * horizontal_spacing_ <= room)
            return columns;
    return 1;
}

QSize CardGridLayout::minimumSize() const {
    int width = 0;
    for (const QLayoutItem* item : shown_items())
        width = std::max(width, item->minimumSize().width());
    const QMargins margins = contentsMargins();
    // The width is that of a single column; the height holds the margins only, as the rows' height
    // depends on the width.
    return {width + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

QSize CardGridLayout::sizeHint() const {
    // Every card in as few rows as the columns allow, each at its preferred width.
    const QList<QLayoutItem*> shown = shown_items();
    int widest = 0;
    for (const QLayoutItem* item : shown)
        widest = std::max(widest, item->sizeHint().width());
    const int columns = std::min(maximum_columns_, std::max(1, static_cast<int>(shown.size())));
    const QMargins margins = contentsMargins();
    const int width =
        columns * widest + (columns - 1) * horizontal_spacing_ + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

int CardGridLayout::lay_out(const QRect& rect, bool apply) const {
    const QList<QLayoutItem*> shown = shown_items();
    const int columns = columns_for_width(rect.width());
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The division rounds down: 330 wide with 3 columns and gaps of 10 gives 103 each and leaves
    // one pixel free on the right.
    const int column_width =
        std::max(0, (area.width() - (columns - 1) * horizontal_spacing_) / columns);
    int top = area.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const qsizetype end = std::min(first + columns, shown.size());
        int row_height = 0;
        for (qsizetype i = first; i < end; ++i)
            row_height = std::max(row_height, item_height(shown[i], column_width));
        if (apply)
            for (qsizetype i = first; i < end; ++i) {
                const int left = area.left() +
                                 static_cast<int>(i - first) * (column_width + horizontal_spacing_);
                shown[i]->setGeometry(QRect(left, top, column_width, row_height));
            }
        top += row_height + vertical_spacing_;
    }
    // The loop adds a gap after the last row too, which is taken off here; without items there is
    // none to take.
    const int used = shown.isEmpty() ? 0 : top - vertical_spacing_ - area.top();
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace vq
