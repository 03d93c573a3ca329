// Any bytes in the settings file: loading never fails, and what it returns saves and reads back
// with every known key first, in order, and path keys as texts.
#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/shell/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborting makes the fuzzer keep the input that broke the rule.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// Walks both objects in step: unknown keys may follow the known ones but not stand before or
// between them. Running out of settings early also fails.
void require_known_keys_first(const vq::Json& settings) {
    require(settings.is_object());
    auto it = settings.begin();
    for (auto known = vq::DEFAULT_SETTINGS.begin(); known != vq::DEFAULT_SETTINGS.end();
         ++known, ++it) {
        require(it != settings.end() && it.key() == known.key());
    }
    for (const char* key : vq::PATH_SETTINGS_KEYS)
        require(settings[key].is_string());
    require(settings["setup_completed"].is_boolean());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir root;
    // Runs once, before the first settings path is asked for, so the user's own settings are left
    // alone. `root` has to be declared first.
    static const bool ready = [] {
        qputenv("VORLAQUINTE_APP_DATA_ROOT", root.path().toUtf8());
        vq::set_program_folder(root.path() + QStringLiteral("/program"));
        return root.isValid();
    }();
    require(ready);

    QFile file(vq::get_settings_path());
    // Opening fails while the settings folder does not exist yet, as on the first input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        vq::save_settings(vq::DEFAULT_SETTINGS); // creates the folder
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    // Flushes the bytes, so that load_settings reads the whole input.
    file.close();

    const vq::Json loaded = vq::load_settings();
    require_known_keys_first(loaded);
    require(loaded["first_run_setup_required"].is_boolean());

    const vq::Json saved = vq::save_settings(loaded);
    require_known_keys_first(saved);
    // This key is present after loading but is not written to the file, hence the difference of
    // one in the last check.
    require(!saved.contains("first_run_setup_required"));
    QFile written(vq::get_settings_path());
    require(written.open(QIODevice::ReadOnly));
    require(written.readAll().toStdString() == vq::json_pretty(saved));
    require(vq::load_settings().size() == saved.size() + 1);
    return 0;
}
