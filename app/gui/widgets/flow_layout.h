#pragma once

#include "app/gui/widgets/item_list_layout.h"

namespace vq {

// Lays its items out left to right and starts a new row when the next one does not fit, so a
// row of buttons gives way in a narrow window (or with the longer texts of another language)
// instead of cutting its buttons' texts. Items keep their preferred sizes and are centred
// vertically in their row.
class FlowLayout : public ItemListLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

private:
    int lay_out(const QRect& rect, bool apply) const override;
};

} // namespace vq
