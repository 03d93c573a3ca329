#pragma once

#include "app/library/organized_library_file.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// organized_library_file_index: one row per file a scan of the Organized Library ever found,
// "ACTIVE" while the last scan of its root found it and "MISSING" once a later one did not.
namespace vq {

class DatabaseManager;

inline const QString ORGANIZED_LIBRARY_INDEX_STATUS_ACTIVE = QStringLiteral("ACTIVE");
inline const QString ORGANIZED_LIBRARY_INDEX_STATUS_MISSING = QStringLiteral("MISSING");

struct OrganizedLibraryIndexResult {
    QString root_path;
    qint64 scanned_count = 0;
    qint64 active_count = 0;
    qint64 missing_marked_count = 0;
    qint64 artist_count = 0;
    QString indexed_at;
};

struct OrganizedLibraryIndexSummary {
    QString root_path;
    qint64 active_file_count = 0;
    qint64 missing_file_count = 0;
    qint64 artist_count = 0;
    QString last_indexed_at;
    QString status;
    QString display;
};

// The root as rows store it: "~" expanded, written form.
QString normalize_index_root(const QString& organized_root);

// The status word and display text of an index summary held against the number of files on
// disk (the dashboard's view).
std::pair<QString, QString>
build_organized_library_index_display_against_physical(qint64 physical_file_count,
                                                       const OrganizedLibraryIndexSummary& summary);

class OrganizedLibraryFileIndex {
public:
    explicit OrganizedLibraryFileIndex(DatabaseManager& database) : database_(database) {}

    void ensure_organized_library_index_schema();
    // Upserts every record as "ACTIVE" and marks the root's rows that were not among them
    // "MISSING", in one unit of work. Rows of other roots are never touched.
    OrganizedLibraryIndexResult
    index_organized_library_files(const QString& organized_root,
                                  const std::vector<OrganizedLibraryFile>& records);
    OrganizedLibraryIndexSummary
    get_organized_library_index_summary(const std::optional<QString>& organized_root);
    // The root's "ACTIVE" rows: what the last scan found.
    qint64 get_active_file_count(const QString& organized_root);

private:
    DatabaseManager& database_;
};

} // namespace vq
