/*
 * Stores the items and routes both height queries and placement through the derived layout's
 * `lay_out`, so measuring never moves a widget.
 */
#include "app/gui/widgets/item_list_layout.h"

namespace vq {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    // Deletes the layout items; the widgets they refer to belong to their parent widget.
    qDeleteAll(items_);
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int ItemListLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    // Null for an index out of range is how Qt's loops over a layout find its end.
    if (index < 0 || index >= items_.size())
        return nullptr;
    invalidate();
    // Ownership passes to the caller.
    return items_.takeAt(index);
}

bool ItemListLayout::hasHeightForWidth() const {
    return true;
}

int ItemListLayout::heightForWidth(int width) const {
    return lay_out(QRect(0, 0, width, 0), false);
}

void ItemListLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    lay_out(rect, true);
}

QList<QLayoutItem*> ItemListLayout::shown_items() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            shown.append(item);
    return shown;
}

} // namespace vq
