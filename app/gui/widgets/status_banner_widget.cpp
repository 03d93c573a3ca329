/*
 * Shows a page's status messages and failed actions as rich text in a label. The text is composed
 * when set_status() runs and no key is stored with it, so a later language change leaves a shown
 * message as it is.
 */
#include "app/gui/widgets/status_banner_widget.h"

#include "app/core/html_text.h"
#include "app/gui/widgets/translated_text.h"
#include "app/shell/language_service.h"

namespace vq {

namespace {

// Fixed look, the same in both themes.
constexpr const char* STATUS_BANNER_STYLE = R"(
QLabel#PlayerStatusBanner {
    background-color: #155e9f;
    color: #ffffff;
    padding: 8px;
    border-radius: 6px;
    font-weight: 700;
}
)";

} // namespace

QString action_failure_text(const QString& error_text) {
    return t(ACTION_FAILED_KEY, {{QStringLiteral("message"), error_text}});
}

// Unlike action_failure_text(), which returns finished text, this leaves the key and the error on
// the label for retranslate_labels().
void show_action_failure(QLabel* label, const QString& error_text) {
    set_translated_text(label, ACTION_FAILED_KEY, {{QStringLiteral("message"), error_text}});
}

StatusBannerWidget::StatusBannerWidget(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("PlayerStatusBanner"));
    setStyleSheet(QString::fromLatin1(STATUS_BANNER_STYLE));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void StatusBannerWidget::set_status(const QString& message, const QString& prefix) {
    const QString shown_prefix =
        prefix.isEmpty() ? t(QStringLiteral("status_banner.prefix")) : prefix;
    // Escaping comes before the line breaks are put in; the other way round, the <br> tags would
    // be escaped and shown as text.
    setText(QStringLiteral("<b>") + html_escape(shown_prefix + label_colon()) +
            QStringLiteral("</b> <span>") +
            html_escape(message).replace(u'\n', QStringLiteral("<br>")) +
            QStringLiteral("</span>"));
}

FailureReporter StatusBannerWidget::action_failure_reporter() {
    // The reporter holds a bare pointer to this banner and must not be called after the banner is
    // gone.
    return [this](const QString& error_text) { set_status(action_failure_text(error_text)); };
}

} // namespace vq
