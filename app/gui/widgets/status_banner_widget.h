#pragma once

#include <QLabel>
#include <QString>

namespace vq {

// Each page's status line: a bold prefix and the message, which is always shown as plain text
// (escaped) however it came about, so file names and error messages never become markup.
class StatusBannerWidget : public QLabel {
    Q_OBJECT

public:
    explicit StatusBannerWidget(QWidget* parent = nullptr);

    // An empty prefix means the interface text "status_banner.prefix", read at each call.
    void set_status(const QString& message, const QString& prefix = {});
};

} // namespace vq
