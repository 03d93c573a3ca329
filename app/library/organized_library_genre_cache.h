#pragma once

#include "app/library/musicbrainz_cache_links.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The write side of organized_library_genre_cache: one row per copied file's key with the genres
// found for it in the MusicBrainz caches. The read side is organized_library_genre_map.
namespace vq {

class DatabaseManager;
class Session;
struct OrganizedLibraryGenreCoverageRow;

inline const QString CACHE_SOURCE_COPY_ACTION = QStringLiteral("COPY_ACTION");
inline const QString CACHE_SOURCE_MUSICBRAINZ_COVERAGE = QStringLiteral("MUSICBRAINZ_COVERAGE");

// The file key of the path, trimmed of blanks.
QString normalize_file_path_for_cache(const QString& path);

// One row of the cache as written; empty ids are stored as null.
struct GenreCacheRecord {
    QString target_path;
    QStringList genres;
    QString source;
    std::optional<QString> action_id;
    std::optional<QString> file_id;
    std::optional<QString> relative_path;
    std::optional<QString> filename;
};

void ensure_organized_library_genre_cache_schema(DatabaseManager& database);

// Inserts or overwrites the row of the record's cache key inside the caller's unit of work;
// false (nothing written) when the key is empty.
bool write_organized_library_genre_cache_record(Session& session, const GenreCacheRecord& record);
// The same in a unit of work of its own.
bool upsert_organized_library_genre_cache_record(DatabaseManager& database,
                                                 const GenreCacheRecord& record);
// The row's target with its all_genres, ids and file name (also as relative path).
GenreCacheRecord
genre_cache_record_from_coverage_row(const OrganizedLibraryGenreCoverageRow& row,
                                     const QString& source = CACHE_SOURCE_MUSICBRAINZ_COVERAGE);
bool upsert_organized_library_genre_cache_from_coverage_row(
    DatabaseManager& database, const OrganizedLibraryGenreCoverageRow& row,
    const QString& source = CACHE_SOURCE_MUSICBRAINZ_COVERAGE);

struct OrganizedLibraryGenreCacheSummary {
    qint64 total_cached = 0;
    qint64 files_with_genres = 0; // rows whose list is neither null, empty nor []
};

OrganizedLibraryGenreCacheSummary
get_organized_library_genre_cache_summary(DatabaseManager& database);

// The hook after each copy of one run. The MusicBrainz caches are read and their link maps built
// at the first call, then reused by every later copy of the run; make one per run so that
// answers cached between runs are seen.
class OrganizedLibraryGenreCacheHook {
public:
    explicit OrganizedLibraryGenreCacheHook(DatabaseManager& database) : database_(database) {}

    // Links the action's verified copy and stores its genres with source "COPY_ACTION", also
    // when it has none. False for an empty or unknown id, a target that no longer verifies or an
    // action gone between the reads. Database and file errors are thrown.
    bool upsert_organized_library_genre_cache_for_action(const QString& action_id);

    // Builds the link maps now, when they are not built yet.
    const MusicBrainzCacheLinks& links();

private:
    DatabaseManager& database_;
    std::unique_ptr<MusicBrainzCacheLinks> links_;
};

} // namespace vq
