#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// A read-only comparison of what lies in the MIDI Archive folder, the ARCHIVED records of the
// source archive and the indexed files rows that still point to archived source paths.
namespace vq {

class DatabaseManager;

inline constexpr int MAX_ARCHIVE_PREVIEW_EXAMPLES = 25;

struct ArchiveManagementPreviewResult {
    QString archive_root;
    bool archive_root_configured = false;
    bool archive_root_exists = false;
    std::int64_t archive_file_count = 0;
    std::int64_t archive_total_size_bytes = 0;
    std::int64_t archived_action_count = 0;
    std::int64_t archived_actions_with_existing_file_count = 0;
    std::int64_t archived_actions_with_missing_file_count = 0;
    std::int64_t archived_actions_without_archive_path_count = 0;
    std::int64_t original_source_still_exists_count = 0;
    std::int64_t indexed_rows_pointing_to_archived_sources_count = 0;
    // Empty when the files table has none of the known path columns.
    QString indexed_source_path_column;
    std::int64_t cleanup_safe_indexed_rows_count = 0;
    std::int64_t cleanup_blocked_indexed_rows_count = 0;
    std::int64_t cleanup_missing_archive_action_records_count = 0;
    std::int64_t cleanup_present_archive_files_count = 0;
    QStringList missing_archive_examples;
    QStringList indexed_source_examples;
    QStringList cleanup_safe_indexed_row_examples;
    QStringList cleanup_blocked_indexed_row_examples;
    QStringList cleanup_missing_archive_action_examples;
    QStringList cleanup_present_archive_file_examples;

    bool operator==(const ArchiveManagementPreviewResult&) const = default;
};

// Changes nothing but the creation of the archive record table when it is missing. Any database
// or file-system error ends the preview with that error.
ArchiveManagementPreviewResult
preview_archive_management(DatabaseManager& database, const QString& archive_root,
                           int max_examples = MAX_ARCHIVE_PREVIEW_EXAMPLES);

} // namespace vq
