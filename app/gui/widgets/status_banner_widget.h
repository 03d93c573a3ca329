#pragma once

#include "app/core/guard.h"

#include <QLabel>
#include <QString>

namespace vq {

// The interface text of a failed user action, with the error as its `message`.
inline const QString ACTION_FAILED_KEY = QStringLiteral("status_banner.action_failed");
// The text shown for a failed user action: "The action failed: Kind: message".
QString action_failure_text(const QString& error_text);
// Shows a failed user action in `label` so that it follows a language change.
void show_action_failure(QLabel* label, const QString& error_text);

// Each page's status line: a bold prefix and the message, which is always shown as plain text
// (escaped) however it came about, so file names and error messages never become markup.
class StatusBannerWidget : public QLabel {
    Q_OBJECT

public:
    explicit StatusBannerWidget(QWidget* parent = nullptr);

    // An empty prefix means the interface text "status_banner.prefix", read at each call.
    void set_status(const QString& message, const QString& prefix = {});
    // A reporter for guard() that shows a failed user action here (action_failure_text).
    FailureReporter action_failure_reporter();
};

} // namespace vq
