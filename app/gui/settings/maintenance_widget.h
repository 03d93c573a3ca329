#pragma once

#include "app/core/json_text.h"

#include <QWidget>

class QLabel;

namespace vq {

// The maintenance tab of the settings page: its title and its own copy of the settings.
class MaintenanceWidget : public QWidget {
    Q_OBJECT

public:
    explicit MaintenanceWidget(const Json& settings, QWidget* parent = nullptr);

    void update_settings(const Json& settings) { settings_ = settings; }
    const Json& settings() const { return settings_; }
    void retranslate_ui();

private:
    Json settings_;
    QLabel* title_;
};

} // namespace vq
