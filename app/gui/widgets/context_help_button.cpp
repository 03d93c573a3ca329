/*
 * Sets up a fixed-size question mark button whose look comes from its own style sheet and whose
 * help text is shown as a wrapped tooltip, rebuilt whenever the texts are replaced.
 */
#include "app/gui/widgets/context_help_button.h"

#include "app/gui/widgets/wrapped_tooltip.h"

namespace vq {

namespace {

// Fixed look, the same in both themes.
constexpr const char* HELP_BUTTON_STYLE = R"(
QPushButton#ContextHelpButton {
    background: transparent;
    color: #2f73b7;
    border: 1px solid #2f73b7;
    border-radius: 11px;
    padding: 0px;
    margin: 0px;
    min-width: 22px;
    max-width: 22px;
    min-height: 22px;
    max-height: 22px;
    font-size: 13px;
    font-weight: 900;
}
QPushButton#ContextHelpButton:hover {
    background: #d8eafc;
    color: #102033;
    border-color: #1f5f9e;
}
QPushButton#ContextHelpButton:pressed {
    background: transparent;
    color: #2f73b7;
    border-color: #2f73b7;
}
)";

constexpr int HELP_TOOLTIP_WIDTH = 420;
constexpr int HELP_TOOLTIP_COLUMNS = 76;

} // namespace

ContextHelpButton::ContextHelpButton(const QString& title, const QString& message, QWidget* parent)
    : QPushButton(QStringLiteral("?"), parent) {
    // The selectors in HELP_BUTTON_STYLE match on this name; with another name none of its rules
    // would apply.
    setObjectName(QStringLiteral("ContextHelpButton"));
    setFixedSize(22, 22);
    setFlat(true);
    setCursor(Qt::WhatsThisCursor);
    // Keeps the button out of the tab order and leaves the focus in the current field when it is
    // clicked.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromLatin1(HELP_BUTTON_STYLE));
    set_help_text(title, message);
}

void ContextHelpButton::set_help_text(const QString& title, const QString& message) {
    help_title_ = title;
    help_message_ = message;
    // The message goes first here and the title second, the reverse of this method's own
    // parameters.
    setToolTip(build_wrapped_tooltip(help_message_, help_title_, HELP_TOOLTIP_WIDTH,
                                     HELP_TOOLTIP_COLUMNS));
}

} // namespace vq
