#include "app/gui/assembly/page_registry.h"

#include "app/gui/shell/placeholder_page.h"
#include "app/gui/settings/settings_maintenance_widget.h"

#include <algorithm>

namespace vq {

bool is_page_key(const QString& key) {
    return std::find(PAGE_KEYS.begin(), PAGE_KEYS.end(), QStringView(key)) != PAGE_KEYS.end();
}

PageWidget* create_page(const PageSpec& spec, const Json& settings) {
    if (spec.key == u"settings")
        return new SettingsMaintenanceWidget(settings);
    std::optional<Json> own_settings;
    if (spec.built_with_settings)
        own_settings = settings;
    return new PlaceholderPage(spec.title_key, std::move(own_settings));
}

} // namespace vq
