/*
 * Picks the per-user folder by trying sources in a fixed order: the override variable, then the
 * platform's own location, then the XDG rule as the last resort. Values are trimmed, so a variable
 * holding only spaces counts as unset.
 */
#include "app/database/app_data_root.h"

#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"

namespace vq {

namespace {

QString env_text(const char* name) {
    return strip(qEnvironmentVariable(name));
}

QString vendor_folder(const QString& base) {
    return path_join(base, QStringLiteral("Kestrowyn/Vorlaquinte"));
}

} // namespace

QString user_data_root(DataRootUse use) {
    const QString configured = env_text("VORLAQUINTE_APP_DATA_ROOT");
    // The override is the final folder: no vendor subfolder is added to it.
    if (!configured.isEmpty())
        return path_text_form(expand_user(configured));
    const Platform platform = current_platform();
    if (platform == Platform::Windows) {
        const QString local = env_text("LOCALAPPDATA");
        if (!local.isEmpty())
            return vendor_folder(local);
        const QString roaming = env_text("APPDATA");
        if (use == DataRootUse::Database && !roaming.isEmpty())
            return vendor_folder(roaming);
    }
    if (platform == Platform::MacOS)
        return vendor_folder(
            path_join(home_folder(), QStringLiteral("Library/Application Support")));
    const QString xdg = env_text("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return vendor_folder(use == DataRootUse::Database ? expand_user(xdg) : xdg);
    // Windows also ends up here when none of the variables it may use is set.
    return vendor_folder(path_join(home_folder(), QStringLiteral(".local/share")));
}

} // namespace vq
