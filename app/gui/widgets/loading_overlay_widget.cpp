/*
 * Covers the parent widget with a message panel that is hidden until loading starts. An event
 * filter on the parent keeps the cover at the parent's size, even while hidden, because a child is
 * not told when its parent is resized.
 */
#include "app/gui/widgets/loading_overlay_widget.h"

#include "app/core/errors.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace vq {

namespace {

// Fixed look, the same in both themes.
constexpr const char* OVERLAY_STYLE = R"(
QWidget#LoadingOverlay {
    background-color: rgba(0, 0, 0, 90);
}
QFrame#LoadingOverlayPanel {
    background-color: #ffffff;
    color: #102033;
    border: 2px solid #2f73b7;
    border-radius: 16px;
}
QLabel#LoadingOverlayMessage {
    background: transparent;
    color: #102033;
    font-size: 18px;
    font-weight: 900;
}
)";

} // namespace

LoadingOverlayWidget::LoadingOverlayWidget(QWidget* parent) : QWidget(parent) {
    if (!parent)
        raise_error("ValueError", QStringLiteral("LoadingOverlayWidget needs a parent widget"));
    setObjectName(QStringLiteral("LoadingOverlay"));
    // A plain QWidget subclass paints the background from its style sheet only with this
    // attribute; without it the dimming would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(OVERLAY_STYLE));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("LoadingOverlayPanel"));
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(28, 22, 28, 22);

    message_label_ = new QLabel(panel);
    message_label_->setObjectName(QStringLiteral("LoadingOverlayMessage"));
    // Shows any markup in a message as literal characters.
    message_label_->setTextFormat(Qt::PlainText);
    message_label_->setAlignment(Qt::AlignCenter);
    message_label_->setWordWrap(true);
    message_label_->setMinimumWidth(320);
    message_label_->setMaximumWidth(520);
    panel_layout->addWidget(message_label_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 0, Qt::AlignCenter);

    parent->installEventFilter(this);
    hide();
}

void LoadingOverlayWidget::show_loading(const QString& message) {
    message_label_->setText(message);
    // Sized before it is shown, so it does not first appear with an outdated geometry.
    cover_parent();
    show();
    // Siblings created after the overlay would otherwise lie on top of it.
    raise();
}

void LoadingOverlayWidget::hide_loading() {
    hide();
}

QString LoadingOverlayWidget::message() const {
    return message_label_->text();
}

bool LoadingOverlayWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        cover_parent();
    // The event is only observed: the base class result lets the parent go on to handle it.
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlayWidget::cover_parent() {
    if (QWidget* parent = parentWidget())
        setGeometry(parent->rect());
}

} // namespace vq
