#pragma once

#include "app/core/json_text.h"
#include "app/gui/shell/page_widget.h"

class QTabWidget;

namespace vq {

class DatabaseManager;
class MaintenanceWidget;
class SettingsWidget;

// The page under the key "settings": the settings form and the maintenance tab. It is busy
// while a maintenance action runs.
class SettingsMaintenanceWidget : public PageWidget {
    Q_OBJECT

public:
    SettingsMaintenanceWidget(const Json& settings, DatabaseManager& database,
                              QWidget* parent = nullptr);

    // Keeps a copy and hands it to both tabs.
    void update_settings(const Json& settings) override;
    void retranslate_ui() override;
    bool is_busy() const override;

    SettingsWidget* settings_form() const { return settings_form_; }
    MaintenanceWidget* maintenance() const { return maintenance_; }

private:
    QTabWidget* tabs_;
    SettingsWidget* settings_form_;
    MaintenanceWidget* maintenance_;
};

} // namespace vq
