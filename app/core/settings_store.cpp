#include "app/core/settings_store.h"

#include "app/core/path_text.h"
#include "app/core/text_rules.h"

namespace vq {

// Stand-in until the settings store lands here: the stored file below the data root, as is.
Json load_settings() {
    const QString root = strip(qEnvironmentVariable("VORLAQUINTE_APP_DATA_ROOT"));
    if (root.isEmpty())
        return Json::object();
    try {
        return read_json_file(expand_user(root) + QStringLiteral("/settings/gui_settings.json"));
    } catch (const std::exception&) {
        return Json::object();
    }
}

} // namespace vq
