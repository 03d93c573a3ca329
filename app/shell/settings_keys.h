#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <array>
#include <cstdint>

// Every key of the settings map, and the one way to read and write its values. Values are kept
// as the file holds them; a reader converts them here and falls back to its default.
namespace vq {

inline constexpr const char* THEME_KEY = "theme";
inline constexpr const char* LANGUAGE_KEY = "language";
inline constexpr const char* STARTUP_PAGE_KEY = "startup_page";
inline constexpr const char* SHOW_SPLASH_KEY = "show_splash";
inline constexpr const char* SETUP_COMPLETED_KEY = "setup_completed";
inline constexpr const char* SEARCH_RESULT_LIMIT_KEY = "search_result_limit";
inline constexpr const char* HARDWARE_RESULT_LIMIT_KEY = "hardware_result_limit";
inline constexpr const char* FAILED_RESULT_LIMIT_KEY = "failed_result_limit";
inline constexpr const char* ANALYSIS_BATCH_SIZE_KEY = "library_organizer_analysis_batch_size";
inline constexpr const char* MIDI_SOURCE_ROOT_KEY = "midi_source_root";
inline constexpr const char* ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY = "organized_library_output_root";
inline constexpr const char* MIDI_ARCHIVE_ROOT_KEY = "midi_archive_root";
inline constexpr const char* GENERATED_FILES_ROOT_KEY = "generated_files_root";
inline constexpr const char* FLOPPY_IMG_OUTPUT_ROOT_KEY = "floppy_img_output_root";
inline constexpr const char* MAINTENANCE_EXPORT_ROOT_KEY = "maintenance_export_root";
inline constexpr const char* SOUNDFONT_PATH_KEY = "soundfont_path";
// Set in loaded maps only; never written to the file.
inline constexpr const char* FIRST_RUN_SETUP_REQUIRED_KEY = "first_run_setup_required";

// The folder keys whose texts are normalized as paths on every load and save.
inline constexpr std::array<const char*, 6> PATH_SETTINGS_KEYS = {
    MIDI_SOURCE_ROOT_KEY,       MIDI_ARCHIVE_ROOT_KEY,       GENERATED_FILES_ROOT_KEY,
    FLOPPY_IMG_OUTPUT_ROOT_KEY, MAINTENANCE_EXPORT_ROOT_KEY, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY,
};

// True when the map holds the key.
bool has_setting(const Json& settings, const char* key);
// The value as text: a string as it is, anything else in its stored form; empty when absent.
QString setting_text(const Json& settings, const char* key);
// The value's truthiness (false, 0, "", null, [] and {} are false; the text "false" is true);
// `fallback` when absent.
bool setting_bool(const Json& settings, const char* key, bool fallback);
// The value as a whole number: an integer, or a number without a fractional part (50.0); beyond
// the 64-bit range, the nearest end. `fallback` when absent or not a whole number (12.5, texts
// and flags included).
std::int64_t setting_int(const Json& settings, const char* key, std::int64_t fallback);

void set_setting_text(Json& settings, const char* key, const QString& text);
void set_setting_bool(Json& settings, const char* key, bool value);
void set_setting_int(Json& settings, const char* key, std::int64_t value);

} // namespace vq
