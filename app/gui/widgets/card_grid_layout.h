#pragma once

#include "app/gui/widgets/item_list_layout.h"

namespace vq {

// Lays cards out in rows of equal columns that share the width. It uses as many columns as fit
// (at most `maximum_columns`) among the counts that divide the cards evenly, so four cards stand
// in one row, in two rows of two or in one column, and a narrow window (or the longer texts of
// another language) never makes the cards wider than the window. Cards of one row are as high
// as the highest of them.
class CardGridLayout : public ItemListLayout {
public:
    explicit CardGridLayout(int maximum_columns, QWidget* parent = nullptr);

    void set_spacing(int horizontal, int vertical);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

private:
    // The columns used at `width` (margins included).
    int columns_for_width(int width) const;
    int lay_out(const QRect& rect, bool apply) const override;

    int maximum_columns_;
    int horizontal_spacing_ = 0;
    int vertical_spacing_ = 0;
};

} // namespace vq
