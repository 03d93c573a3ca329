#include "app/gui/widgets/no_wheel_boxes.h"

#include <QWheelEvent>

namespace vq {

// An ignored wheel event travels on to the parent widgets, the scroll area among them.
void NoWheelComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void NoWheelSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace vq
