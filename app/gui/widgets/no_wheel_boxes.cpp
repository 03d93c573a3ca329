#include "app/gui/widgets/no_wheel_boxes.h"

#include <QAbstractItemView>
#include <QWheelEvent>

namespace vq {

// Qt styles the frame of a choice's pop-up only when that frame has a style sheet of its own;
// without one the window's theme never reaches it and the strips above and below the list keep
// the platform's light colour. A sheet of no rules lets the theme's rules apply.
NoWheelComboBox::NoWheelComboBox(QWidget* parent) : QComboBox(parent) {
    view()->parentWidget()->setStyleSheet(QStringLiteral("/* styled by the window's theme */"));
}

// An ignored wheel event travels on to the parent widgets, the scroll area among them.
void NoWheelComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void NoWheelSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace vq
