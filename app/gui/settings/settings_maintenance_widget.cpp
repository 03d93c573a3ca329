/*
 * Puts the settings form and the maintenance tab into one tabbed page and keeps both on the same
 * settings map. When the form has applied its fields, the saved map comes in through its signal,
 * is copied to the page and to both tabs, and then goes out as the page's own signal. The page's
 * busy answer comes from the maintenance tab alone.
 */
#include "app/gui/settings/settings_maintenance_widget.h"

#include "app/core/guard.h"
#include "app/gui/settings/maintenance_widget.h"
#include "app/gui/settings/settings_widget.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vq {

SettingsMaintenanceWidget::SettingsMaintenanceWidget(const Json& settings,
                                                     DatabaseManager& database, QWidget* parent)
    : PageWidget(Offer::Busy, settings, parent), tabs_(new QTabWidget(this)),
      settings_form_(new SettingsWidget(settings, tabs_)),
      maintenance_(new MaintenanceWidget(settings, database, tabs_)) {
    // What the main window does with applied settings shows its failures on the form.
    show_action_failures_on(settings_form_->status_banner());
    // The order of these two calls fixes the tab indexes 0 and 1 that retranslate_ui() uses. The
    // titles stay empty until it runs.
    tabs_->addTab(settings_form_, QString());
    tabs_->addTab(maintenance_, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    // Both tabs take the applied map first; then the window hears of it.
    connect(settings_form_, &SettingsWidget::settings_changed, this,
            guard("route applied settings", [this](const Json& applied) {
                update_settings(applied);
                emit settings_changed(this->settings());
            }));
    retranslate_ui();
}

// Both tabs only replace their copy of the map here and announce nothing; the form's fields keep
// what they show, so typed text that is not yet applied survives.
void SettingsMaintenanceWidget::update_settings(const Json& settings) {
    replace_widget_settings(settings);
    maintenance_->update_settings(settings);
    settings_form_->replace_settings(settings);
}

bool SettingsMaintenanceWidget::is_busy() const {
    return maintenance_->is_running();
}

void SettingsMaintenanceWidget::retranslate_ui() {
    tabs_->setTabText(0, t(QStringLiteral("settings.tab.settings")));
    tabs_->setTabText(1, t(QStringLiteral("settings.tab.maintenance")));
    settings_form_->retranslate_ui();
    maintenance_->retranslate_ui();
}

} // namespace vq
