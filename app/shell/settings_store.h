#pragma once

#include "app/core/json_text.h"
#include "app/shell/settings_keys.h"

#include <QString>

// The user's settings: one JSON object in gui_settings.json below the settings data root. Every
// reader loads a fresh copy; only the settings form saves. Derived keys are recomputed on every
// load and save, so the file never disagrees with itself for long.
namespace vq {

// Every known key with its default, in the order the file is written.
extern const Json DEFAULT_SETTINGS;

// VORLAQUINTE_APP_DATA_ROOT, else the platform's user data folder (without the INI files, the
// APPDATA fallback or "~" expansion of XDG_DATA_HOME that the database's rule has).
QString get_user_app_data_root();
// <settings data root>/settings/gui_settings.json
QString get_settings_path();

// The user's file, else the read-only copy in the program's data folder, else the defaults;
// with the derived keys and first_run_setup_required. Never fails.
Json load_settings();
// Re-derives the given map, writes it atomically and returns what was written. Throws the
// file-system error when the folder or the file cannot be written.
Json save_settings(const Json& settings);

// Both midi_source_root and organized_library_output_root name existing folders.
bool has_minimum_required_setup_paths(const Json& settings);
// first_run_setup_required is set and setup is not complete (setup_completed and both folders).
bool is_first_run_setup_required(const Json& settings);

// The generated-files folder chosen from stored generated_files_root, maintenance_export_root
// and floppy_img_output_root (a folder inside the program's own files is never chosen).
QString resolve_generated_files_root_from_raw_settings(const Json& raw);
// Sets generated_files_root and the two folders derived from it, and empties a
// midi_archive_root that lies inside the program's own files.
void apply_generated_files_compatibility(Json& settings);

} // namespace vq
