#pragma once

// A minimal stand-in for the shared LoadingOverlayWidget with the same interface, so the main
// window can be built and tested before the shared widgets are in the tree. It is removed when
// the shared widget arrives (a second definition of the class does not link).

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace vq {

class LoadingOverlayWidget : public QWidget {
    Q_OBJECT

public:
    explicit LoadingOverlayWidget(QWidget* parent) : QWidget(parent), message_(new QLabel(this)) {
        setObjectName(QStringLiteral("LoadingOverlay"));
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("QWidget#LoadingOverlay { background: rgba(0, 0, 0, 90); }"
                                     "QLabel { background: #ffffff; color: #102033; "
                                     "border: 2px solid #2f73b7; border-radius: 16px; "
                                     "padding: 22px 28px; font-size: 18px; font-weight: 900; }"));
        message_->setTextFormat(Qt::PlainText);
        message_->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(message_, 0, Qt::AlignCenter);
        parent->installEventFilter(this);
        hide();
    }

    void show_loading(const QString& message) {
        message_->setText(message);
        cover_parent();
        show();
        raise();
    }
    void hide_loading() { hide(); }
    QString message() const { return message_->text(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            cover_parent();
        return QWidget::eventFilter(watched, event);
    }

private:
    void cover_parent() { setGeometry(parentWidget()->rect()); }

    QLabel* message_;
};

} // namespace vq
