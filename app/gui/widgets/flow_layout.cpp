/*
 * Collects items into a row until the next would overflow, then places that row and starts
 * another. `lay_out` does this for measuring and for placing alike, from the items' size hints.
 */
#include "app/gui/widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace vq {

FlowLayout::FlowLayout(QWidget* parent) : ItemListLayout(parent) {}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The largest single item sets the minimum, as each can stand in a row of its own.
    for (const QLayoutItem* item : shown_items())
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row of every item: what the layout would like when there is room.
    int width = 0;
    int height = 0;
    int placed = 0;
    for (const QLayoutItem* item : shown_items()) {
        width += item->sizeHint().width() + (placed++ ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

int FlowLayout::lay_out(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A style may report a negative spacing, which would make items overlap.
    const int gap = std::max(spacing(), 0);
    int top = area.top();
    QList<QLayoutItem*> row;
    int row_width = 0;
    int row_height = 0;
    // Items are placed only once their row is complete, because centring needs the height of the
    // tallest.
    const auto finish_row = [&] {
        int left = area.left();
        for (QLayoutItem* item : row) {
            const QSize size = item->sizeHint();
            if (apply)
                item->setGeometry(
                    QRect(QPoint(left, top + (row_height - size.height()) / 2), size));
            left += size.width() + gap;
        }
        if (!row.isEmpty())
            top += row_height + gap;
        row.clear();
        row_width = 0;
        row_height = 0;
    };
    for (QLayoutItem* item : shown_items()) {
        const QSize size = item->sizeHint();
        // An item wider than the whole area still gets a row; the check for an empty row avoids
        // finishing one without items.
        if (!row.isEmpty() && row_width + gap + size.width() > area.width())
            finish_row();
        row_width += (row.isEmpty() ? 0 : gap) + size.width();
        row_height = std::max(row_height, size.height());
        row.append(item);
    }
    finish_row();
    // Two rows of 30 with a gap of 6 move `top` by 72; less the last gap, 66 are used.
    const int used = top > area.top() ? top - gap - area.top() : 0;
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace vq
