#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <optional>
#include <vector>

// The user's column widths per table key, in gui_table_layouts.json in the user configuration
// folder: {"<table key>": {"column_count": n, "column_widths": [...]}, ...}. Entries of tables
// that this program does not show are kept as read.
namespace vq {

// VORLAQUINTE_USER_CONFIG_DIR ("~" expanded), else the platform's configuration folder
// (APPDATA, LOCALAPPDATA or ~/AppData/Roaming on Windows; ~/Library/Application Support on
// macOS; XDG_CONFIG_HOME or ~/.config elsewhere), followed by Kestrowyn/Vorlaquinte. A variable
// counts only when it is not blank. Worked out at each call.
QString get_user_config_dir();
QString get_table_layouts_path();

// The stored map; an empty object when the file is missing, unreadable, not strict UTF-8 JSON or
// not an object. Nothing is reported.
Json load_layouts();
// Replaces the file atomically with the whole map. A file-system failure prints one warning line
// per run of the program and is otherwise ignored.
void save_layouts(const Json& layouts);

// Sets the entry of `table_key` to these widths, keeping every other entry (and the position of
// this one) as read.
void save_column_widths(const QString& table_key, const std::vector<int>& widths);

// The stored widths of `table_key` when its entry fits a table of `column_count` columns (its
// count and its widths both match), read as `column_widths_to_apply` reads them; else nullopt.
std::optional<std::vector<std::optional<int>>> stored_column_widths(const QString& table_key,
                                                                    int column_count);

// The widths for a table of `column_count` columns, one element per column to set, from column 0
// on: the stored entry when its count and its widths both match `column_count`, else the defaults
// (cut to the table's columns). A stored value that is no whole number (a fraction is cut toward
// zero, a number written as text is read) is nullopt: that column is left as it is.
std::vector<std::optional<int>> column_widths_to_apply(const QString& table_key, int column_count,
                                                       const std::vector<int>& default_widths);

// The save warning is printed once per process; tests that provoke it again reset the flag.
void reset_layout_save_warning_for_tests();

} // namespace vq
