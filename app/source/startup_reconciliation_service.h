/*
 * Declares a bounded check of four configured folders, its comparison with the index and the texts
 * made from both. A probe stops at a number of files or of entries, so its counts can be lower
 * bounds, and the limited flags tell when. The summary holds the probes with the words derived
 * from them and flattens itself for the dashboard.
 */
#pragma once

#include "app/core/json_text.h"

#include <QString>

namespace vq {

class DatabaseManager;

constexpr qint64 DEFAULT_MIDI_COUNT_LIMIT = 5000;
constexpr qint64 DEFAULT_ENTRY_SCAN_LIMIT = 25000;
constexpr qint64 SECONDARY_MIDI_COUNT_LIMIT = 100;
constexpr qint64 SECONDARY_ENTRY_SCAN_LIMIT = 1000;

// A quick, bounded look at one configured folder.
struct StartupFolderProbe {
    QString configured_path;
    // Empty for the folder "/" as well as when nothing is configured.
    QString normalized_path;
    bool configured = false;
    bool exists = false;
    bool is_directory = false;
    qint64 midi_file_count = 0;
    bool midi_count_limited = false;
    // Counts every entry the walk reports, supported or not.
    qint64 entries_seen = 0;
    bool entry_scan_limited = false;
    // The first failure met. It can be set although files were found; status is then
    // has_midi_files.
    QString first_error;
    // One of not_configured, missing, unreadable, not_directory, has_midi_files,
    // scan_limited_no_midi_found_yet or empty.
    QString status;

    bool has_midi_files() const { return midi_file_count > 0; }
    bool needs_attention() const;
};

// What the dashboard shows of the folder check; the flags and counts of the source folder, the
// index comparison and the status word of each folder.
struct DashboardSourceState {
    bool source_root_configured = false;
    bool source_root_exists = false;
    qint64 source_physical_midi_files_detected = 0;
    bool source_physical_count_limited = false;
    bool source_entries_scan_limited = false;
    qint64 source_indexed_files = 0;
    QString source_index_status;
    QString source_index_display;
    QString source_physical_display;
    QString organized_reconciliation_status;
    QString organized_physical_display;
    QString startup_reconciliation_status;
    QString startup_source_folder_status;
    QString startup_organized_folder_status;
    QString startup_generated_files_folder_status;
    QString startup_midi_archive_folder_status;
};

struct StartupReconciliationSummary {
    StartupFolderProbe source_folder;
    StartupFolderProbe organized_folder;
    StartupFolderProbe generated_files_folder;
    StartupFolderProbe midi_archive_folder;
    // Stays 0 without a query when the source folder is not an existing directory.
    qint64 source_indexed_count = 0;
    QString source_index_status;
    QString source_index_display;
    QString source_physical_display;
    QString organized_status;
    QString organized_physical_display;
    QString overall_status;

    DashboardSourceState to_dashboard_dict() const;
};

StartupFolderProbe probe_midi_folder(const QString& folder_text,
                                     qint64 midi_count_limit = DEFAULT_MIDI_COUNT_LIMIT,
                                     qint64 entry_scan_limit = DEFAULT_ENTRY_SCAN_LIMIT);
QString format_folder_probe_for_user(const StartupFolderProbe& probe);
// The index count is read from `database`; a failure there counts 0.
StartupReconciliationSummary get_startup_reconciliation_summary(DatabaseManager& database,
                                                                const Json& settings);
QString summarize_startup_check_for_splash(const StartupReconciliationSummary& summary);

} // namespace vq
