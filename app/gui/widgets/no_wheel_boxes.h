#pragma once

#include <QComboBox>
#include <QSpinBox>

namespace vq {

// A choice and a number field that leave the mouse wheel to the scroll area around them, so
// turning the wheel over a form scrolls it instead of changing a value in passing.
class NoWheelComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NoWheelComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class NoWheelSpinBox : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace vq
