/*
 * Loads and saves the settings map as a JSON file below the user's data root. Loading takes the
 * user's file, else the one in the program data folder, else an empty map. Both loading and saving
 * lay the stored values over the defaults, derive the generated-files folders from one root and
 * then normalize the path texts. Setup counts as complete only while the source and
 * organized-library folders exist on disk, so that flag is worked out again on each load and save.
 */
#include "app/shell/settings_store.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"
#include "app/database/app_data_root.h"
#include "app/shell/path_normalization_service.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace vq {

// The base copied for each loaded or saved map, so a key missing from the input gets its value
// here. It is built during static initialization; initializers in other source files must not rely
// on it.
const Json DEFAULT_SETTINGS = Json::object({
    {THEME_KEY, "dark"},
    {LANGUAGE_KEY, "en"},
    {STARTUP_PAGE_KEY, "dashboard"},
    {SHOW_SPLASH_KEY, true},
    {SETUP_COMPLETED_KEY, false},
    {SEARCH_RESULT_LIMIT_KEY, 100},
    {HARDWARE_RESULT_LIMIT_KEY, 200},
    {FAILED_RESULT_LIMIT_KEY, 200},
    {ANALYSIS_BATCH_SIZE_KEY, 50},
    {MIDI_SOURCE_ROOT_KEY, ""},
    {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, ""},
    {MIDI_ARCHIVE_ROOT_KEY, ""},
    {GENERATED_FILES_ROOT_KEY, ""},
    {FLOPPY_IMG_OUTPUT_ROOT_KEY, ""},
    {MAINTENANCE_EXPORT_ROOT_KEY, ""},
    {SOUNDFONT_PATH_KEY, ""},
});

namespace {

const QString SETTINGS_FILE_NAME = QStringLiteral("gui_settings.json");
const QString FLOPPY_IMAGES_FOLDER = QStringLiteral("floppy_images");

// A stored folder text as the user meant it: trimmed, without surrounding quotes.
QString stored_folder_text(const Json& settings, const char* key) {
    return clean_user_path_text(setting_text(settings, key));
}

// Windows texts may use either separator; the POSIX path helpers read them with slashes, and
// normalization turns them back.
QString with_uniform_separators(const QString& text) {
    // Elsewhere a backslash is an ordinary file name character, so the text stays as it is.
    return current_platform() == Platform::Windows ? QString(text).replace(u'\\', u'/') : text;
}

// Separators are unified first, so on Windows "~\Music" reaches the home expansion as "~/Music".
QString expanded_folder(const QString& text) {
    return expand_user(with_uniform_separators(text));
}

// A text inside the program's own files: below a folder named _internal, in any case and with
// either separator. Such texts never name a folder of the user's.
bool is_inside_bundle(const QString& text) {
    // The slash before the name makes it match as a whole folder name: "C:\App\_Internal\x" folds
    // to "c:/app/_internal/x" and matches, while "/my_internal/x" does not.
    const QString folded = to_lower(QString(text).replace(u'\\', u'/'));
    return folded.contains(QStringLiteral("/_internal/")) ||
           folded.endsWith(QStringLiteral("/_internal"));
}

// Never a default of any key: a stored generated_files_root equal to it only ranks lower.
QString default_generated_files_root_text() {
    // Compared as plain text with the stored value, so on Windows it needs the backslashes that
    // normalized texts have.
    QString text = path_join(home_folder(), QStringLiteral("Kestrowyn Vorlaquinte/exports"));
    if (current_platform() == Platform::Windows)
        text.replace(u'/', u'\\');
    return text;
}

// An images folder names the generated-files folder above it.
QString generated_root_from_floppy_root(const QString& floppy_root) {
    QString folder = path_text_form(expanded_folder(floppy_root));
    const QString name = path_name(folder);
    if (name != FLOPPY_IMAGES_FOLDER && name != QStringLiteral("disk_images"))
        return folder;
    folder = path_parent(folder);
    static const QRegularExpression bare_drive(QStringLiteral("^[A-Za-z]:$"));
    // On Windows "C:" alone means the current folder of that drive; the added slash makes it the
    // root again, as for "C:/floppy_images".
    if (current_platform() == Platform::Windows && bare_drive.match(folder).hasMatch())
        folder += u'/';
    return folder;
}

void normalize_path_keys(Json& settings) {
    auto normalize = [&](const char* key) {
        set_setting_text(settings, key, normalize_user_path_text(setting_text(settings, key)));
    };
    for (const char* key : PATH_SETTINGS_KEYS)
        normalize(key);
    normalize(SOUNDFONT_PATH_KEY);
}

// Expects an object. Stored keys without a default are kept, but the first-run flag is dropped,
// which keeps it out of the saved file. The compatibility step must precede normalization, because
// it joins the images folder with a slash that Windows texts still need turned round.
Json with_defaults(const Json& stored) {
    Json settings = DEFAULT_SETTINGS;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key() != FIRST_RUN_SETUP_REQUIRED_KEY)
            settings[it.key()] = it.value();
    }
    apply_generated_files_compatibility(settings);
    normalize_path_keys(settings);
    return settings;
}

std::optional<Json> read_settings_file(const QString& path) {
    try {
        Json document = read_json_file(path);
        // A well-formed document of another kind, such as an array, also counts as no settings.
        if (document.is_object())
            return document;
    } catch (const std::exception&) {
        // Unreadable or malformed: the next source takes its place.
    }
    return std::nullopt;
}

// The first usable file is taken whole; keys missing from the user's file are not looked up in the
// program's copy.
Json read_raw_settings() {
    if (auto user = read_settings_file(get_settings_path()))
        return *std::move(user);
    if (auto fallback = read_settings_file(path_join(program_data_folder(), SETTINGS_FILE_NAME)))
        return *std::move(fallback);
    return Json::object();
}

bool is_existing_folder(const Json& settings, const char* key) {
    const QString text = strip(setting_text(settings, key));
    return !text.isEmpty() && QFileInfo(expanded_folder(text)).isDir();
}

} // namespace

QString get_user_app_data_root() {
    return user_data_root(DataRootUse::Settings);
}

QString get_settings_path() {
    return path_join(get_user_app_data_root(), QStringLiteral("settings/") + SETTINGS_FILE_NAME);
}

// The first usable text wins: a generated root other than the default, the maintenance folder, the
// default generated root, then the root implied by the images folder. With the default stored and
// "D:\Exports" as maintenance folder, "D:\Exports" is returned; with no maintenance folder, the
// default is.
QString resolve_generated_files_root_from_raw_settings(const Json& raw) {
    const QString generated = stored_folder_text(raw, GENERATED_FILES_ROOT_KEY);
    const QString maintenance = stored_folder_text(raw, MAINTENANCE_EXPORT_ROOT_KEY);
    const QString floppy = stored_folder_text(raw, FLOPPY_IMG_OUTPUT_ROOT_KEY);
    auto usable = [](const QString& text) { return !text.isEmpty() && !is_inside_bundle(text); };

    if (usable(generated) && generated != default_generated_files_root_text())
        return generated;
    if (usable(maintenance))
        return maintenance;
    if (usable(generated))
        return generated;
    if (usable(floppy))
        return generated_root_from_floppy_root(floppy);
    return {};
}

void apply_generated_files_compatibility(Json& settings) {
    // Derived from the text as it will be stored, so the three folders always agree.
    const QString generated =
        normalize_user_path_text(resolve_generated_files_root_from_raw_settings(settings));
    // The root is resolved before these writes because it is read from the same three keys.
    set_setting_text(settings, GENERATED_FILES_ROOT_KEY, generated);
    set_setting_text(settings, MAINTENANCE_EXPORT_ROOT_KEY, generated);
    // Only this key gets "~" expanded: a root of "~/out" stays so in the other two, while the
    // images folder is stored below the real home folder.
    set_setting_text(settings, FLOPPY_IMG_OUTPUT_ROOT_KEY,
                     generated.isEmpty()
                         ? QString()
                         : path_join(expanded_folder(generated), FLOPPY_IMAGES_FOLDER));

    const QString archive = stored_folder_text(settings, MIDI_ARCHIVE_ROOT_KEY);
    set_setting_text(settings, MIDI_ARCHIVE_ROOT_KEY,
                     is_inside_bundle(archive) ? QString() : archive);
}

Json load_settings() {
    // With no usable file the empty map gives the defaults, and setup is incomplete because
    // neither folder is set.
    const Json raw = read_raw_settings();
    Json settings = with_defaults(raw);
    // The flag is read from the raw map because the merged one already holds the default false. A
    // file without the flag therefore passes when both folders exist, while a stored false keeps
    // setup open even then.
    const bool complete =
        setting_bool(raw, SETUP_COMPLETED_KEY, true) && has_minimum_required_setup_paths(settings);
    set_setting_bool(settings, SETUP_COMPLETED_KEY, complete);
    set_setting_bool(settings, FIRST_RUN_SETUP_REQUIRED_KEY, !complete);
    return settings;
}

Json save_settings(const Json& settings) {
    if (!settings.is_object())
        raise_error("TypeError", QStringLiteral("settings must be a JSON object"));
    // Keys absent from the argument go back to their defaults, not to the values now in the file,
    // so callers should pass the whole map.
    Json saved = with_defaults(settings);
    // Replaces whatever flag the caller passed: existing folders alone decide it.
    set_setting_bool(saved, SETUP_COMPLETED_KEY, has_minimum_required_setup_paths(saved));
    write_file_atomically(get_settings_path(), QByteArray::fromStdString(json_pretty(saved)));
    return saved;
}

bool has_minimum_required_setup_paths(const Json& settings) {
    return is_existing_folder(settings, MIDI_SOURCE_ROOT_KEY) &&
           is_existing_folder(settings, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY);
}

// The folders are checked on disk again, so a loaded map stops asking once its completed flag is
// set and both exist. A map without the first-run flag, such as the one save_settings returns,
// gives false even when a folder is missing.
bool is_first_run_setup_required(const Json& settings) {
    const bool complete = setting_bool(settings, SETUP_COMPLETED_KEY, false) &&
                          has_minimum_required_setup_paths(settings);
    return setting_bool(settings, FIRST_RUN_SETUP_REQUIRED_KEY, false) && !complete;
}

} // namespace vq
