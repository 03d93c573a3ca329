#pragma once

#include "app/library/musicbrainz_cache_links.h"
#include "app/organizer/copy_guard.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Which verified copies of the Organized Library the MusicBrainz caches link to an artist and a
// recording, with the genres derived for those ids; and the rebuild of the genre cache from it.
namespace vq {

class DatabaseManager;

struct OrganizedLibraryGenreCoverageRow {
    QString action_id;
    QString file_id;
    QString filename;
    QString source_path;
    QString target_path;
    QString detected_artist;
    QString detected_title;
    QString detection_source;
    bool verified_copy = false;
    std::optional<QString> musicbrainz_artist_id;
    std::optional<QString> matched_artist_name;
    std::optional<QString> musicbrainz_recording_id;
    std::optional<QString> matched_recording_title;
    QStringList artist_genres;
    QStringList recording_genres;

    // The recording genres, then the artist genres, normalized (a case-folded repeat left out).
    QStringList all_genres() const;
    bool has_any_genre() const { return !all_genres().isEmpty(); }
};

struct OrganizedLibraryGenreCoverageReport {
    qint64 verified_copy_count = 0;
    qint64 action_rows_found = 0;
    qint64 artist_cache_link_count = 0;
    qint64 recording_cache_link_count = 0;
    qint64 files_with_artist_genres = 0;
    qint64 files_with_recording_genres = 0;
    qint64 files_with_any_genre = 0;
    qint64 files_without_genre = 0;
    std::vector<std::pair<QString, qint64>> top_genres;                  // at most 50
    std::vector<OrganizedLibraryGenreCoverageRow> sample_without_genres; // at most 20
    std::vector<OrganizedLibraryGenreCoverageRow> rows;
};

struct OrganizedLibraryGenreCacheRebuildResult {
    qint64 processed_count = 0;
    qint64 cached_count = 0;
    qint64 files_with_genres_count = 0;
};

// A library_organizer_actions row: the columns of its copy record and what the analysis detected,
// texts as stored (null texts empty).
struct LibraryOrganizerActionRow {
    CopyActionRow copy;
    QString source_filename;
    QString detected_artist;
    QString detected_title;
    QString detection_source;
};

// None for an unknown id.
std::optional<LibraryOrganizerActionRow> get_action_row_by_id(DatabaseManager& database,
                                                              const QString& action_id);

// The "GENRE" display tags of one id by weight, count (null as 0) and name ignoring ASCII case,
// trimmed, case-folded repeats left out; none for an empty id.
QStringList get_genres_for_musicbrainz_id(DatabaseManager& database, const QString& source_type,
                                          const QString& musicbrainz_id);

// The coverage row of a verified copy from its action row.
OrganizedLibraryGenreCoverageRow
coverage_row_from_action(DatabaseManager& database, const OrganizedCopyRecord& copy_record,
                         const LibraryOrganizerActionRow& action_row,
                         const MusicBrainzCacheLinks& links);
// None when the copy is not verified or its action row is gone.
std::optional<OrganizedLibraryGenreCoverageRow>
row_from_copy_record(DatabaseManager& database, const OrganizedCopyRecord& copy_record,
                     const MusicBrainzCacheLinks& links);

// Over the newest `max_records` successful copies that still verify; rebuilds the MusicBrainz
// genre tags first when asked.
OrganizedLibraryGenreCoverageReport
build_organized_library_genre_coverage_report(DatabaseManager& database, int max_records = 5000,
                                              bool rebuild_genre_cache = true);

// The coverage is built first; then the cache is emptied and refilled in one unit of work, so a
// failure anywhere leaves the previous cache as it was.
OrganizedLibraryGenreCacheRebuildResult
rebuild_organized_library_genre_cache_from_coverage(DatabaseManager& database,
                                                    int max_records = 100000,
                                                    bool rebuild_musicbrainz_tag_cache = false);

} // namespace vq
