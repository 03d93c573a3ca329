/*
 * Turns copied files that still verify into rows of linked MusicBrainz ids and genres, then sums
 * those rows up or writes them to the genre cache. The rebuild calls the report, and the report
 * makes one row per copy: the action row gives the detected artist and title, the link maps give
 * the ids, and the tag table gives the genres of those ids. The link maps are read once per report
 * and shared by its rows, while action rows and genres are queried per copy. The genre tags have
 * to be prepared before the rows are built.
 */
#include "app/library/organized_library_genre_coverage.h"

#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/library/organized_library_genre_cache.h"
#include "app/library/organized_library_genre_map.h"
#include "app/musicbrainz/genre_tag_rules.h"
#include "app/musicbrainz/musicbrainz_genre_tag_cache.h"
#include "app/organizer/copy_guard.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

constexpr std::size_t TOP_GENRE_COUNT = 50;
constexpr std::size_t SAMPLE_WITHOUT_GENRES_COUNT = 20;

// An id or name copied from a cache row can be present and still empty, so a link counts only when
// there is text in it.
bool has_text(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

// Counts rows per genre, not tags, because all_genres() names a genre once per row. Rows with
// {Rock, Pop} and {Rock} give Rock 2 and Pop 1. Between rows the exact spelling is the key.
std::vector<std::pair<QString, qint64>>
top_genres_of(const std::vector<OrganizedLibraryGenreCoverageRow>& rows) {
    std::vector<std::pair<QString, qint64>> counts;
    // Holds the index of each genre in counts; an index stays valid when the vector grows and
    // moves its elements.
    QHash<QString, std::size_t> position;
    for (const OrganizedLibraryGenreCoverageRow& row : rows) {
        for (const QString& genre : row.all_genres()) {
            const auto found = position.constFind(genre);
            if (found == position.cend()) {
                // The size is taken before the append, so it is the index the new entry is about
                // to get.
                position.insert(genre, counts.size());
                counts.emplace_back(genre, 1);
            } else {
                ++counts[*found].second;
            }
        }
    }
    // Stable, so genres with equal counts stay in the order they were first met, which also
    // settles which of them survive the cut below.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (counts.size() > TOP_GENRE_COUNT)
        counts.resize(TOP_GENRE_COUNT);
    return counts;
}

} // namespace

// The recording genres go first, so their spelling and place win: recording {Rock} with artist
// {rock, Pop} gives {Rock, Pop}. The list is worked out anew at each call.
QStringList OrganizedLibraryGenreCoverageRow::all_genres() const {
    return normalize_genres(recording_genres + artist_genres);
}

std::optional<LibraryOrganizerActionRow> get_action_row_by_id(DatabaseManager& database,
                                                              const QString& action_id) {
    const std::optional<SqlRow> row = database.session_scope([&](Session& session) {
        return session.fetch_one(
            u"SELECT id, file_id, source_path, source_hash, source_filename, detected_artist, "
            "detected_title, detection_source, target_path, target_size_bytes, target_hash, "
            "status, action_mode, executed_at FROM library_organizer_actions WHERE id = :id"_s,
            {{u"id"_s, action_id}});
    });
    if (!row)
        return std::nullopt;
    return LibraryOrganizerActionRow{
        copy_action_row_of(*row), row->value(u"source_filename"_s).toString(),
        row->value(u"detected_artist"_s).toString(), row->value(u"detected_title"_s).toString(),
        row->value(u"detection_source"_s).toString()};
}

// The schema is ensured before the id is looked at, so a call with an empty id still prepares the
// tag table.
QStringList get_genres_for_musicbrainz_id(DatabaseManager& database, const QString& source_type,
                                          const QString& musicbrainz_id) {
    MusicBrainzGenreTagCache(database).ensure_musicbrainz_genre_tag_schema();
    if (musicbrainz_id.isEmpty())
        return {};
    QStringList tags;
    database.session_scope([&](Session& session) {
        session.for_each_row(
            // "+tag_type" keeps the planner on the (source_type, musicbrainz_id) index: the
            // tag_type index would visit every genre tag of the table.
            u"SELECT display_tag FROM musicbrainz_genre_tag_cache WHERE source_type = "
            ":source_type AND musicbrainz_id = :musicbrainz_id AND +tag_type = :tag_type ORDER BY "
            "confidence_weight DESC, COALESCE(tag_count, 0) DESC, display_tag COLLATE NOCASE"_s,
            {{u"source_type"_s, source_type},
             {u"musicbrainz_id"_s, musicbrainz_id},
             {u"tag_type"_s, TAG_TYPE_GENRE}},
            [&](const SqlRow& row) { tags.append(row.at(0).toString()); });
    });
    // Of spellings that fold alike the first one stays, so the sort order of the query decides
    // which spelling is kept.
    return normalize_genres(tags);
}

// Links in two steps: the detected artist leads to a cached artist, whose name and id then narrow
// the search for the recording. A step that finds nothing leaves its ids unset and its genres
// empty, but the row is still returned. The row is marked verified without a check here, so the
// caller must have checked the copy, as row_from_copy_record does.
OrganizedLibraryGenreCoverageRow
coverage_row_from_action(DatabaseManager& database, const OrganizedCopyRecord& copy_record,
                         const LibraryOrganizerActionRow& action_row,
                         const MusicBrainzCacheLinks& links) {
    OrganizedLibraryGenreCoverageRow row;
    row.action_id = copy_record.action_id;
    row.file_id = copy_record.file_id;
    row.source_path = copy_record.source_path;
    row.target_path = copy_record.target_path;
    row.filename = path_name(copy_record.target_path);
    row.detected_artist = strip(action_row.detected_artist);
    row.detected_title = strip(action_row.detected_title);
    row.detection_source = strip(action_row.detection_source);
    row.verified_copy = true;

    if (const ArtistCacheRow* artist = links.find_artist_cache_row(row.detected_artist)) {
        row.musicbrainz_artist_id = strip(artist->musicbrainz_artist_id);
        row.matched_artist_name = strip(artist->matched_artist_name);
    }
    // The recording is looked up under the cached artist's name when there is one; the detected
    // name is used when the artist is not linked or its matched name is empty.
    const QString artist_name =
        has_text(row.matched_artist_name) ? *row.matched_artist_name : row.detected_artist;
    const RecordingCacheRow* recording = links.find_recording_cache_row(
        artist_name, row.detected_title, row.musicbrainz_artist_id.value_or(QString()));
    if (recording) {
        row.musicbrainz_recording_id = strip(recording->musicbrainz_recording_id);
        row.matched_recording_title = strip(recording->matched_recording_title);
    }
    // An unlinked artist or recording is passed on as an empty id, for which the lookup returns no
    // genres.
    row.artist_genres = get_genres_for_musicbrainz_id(
        database, SOURCE_TYPE_ARTIST, row.musicbrainz_artist_id.value_or(QString()));
    row.recording_genres = get_genres_for_musicbrainz_id(
        database, SOURCE_TYPE_RECORDING, row.musicbrainz_recording_id.value_or(QString()));
    return row;
}

std::optional<OrganizedLibraryGenreCoverageRow>
row_from_copy_record(DatabaseManager& database, const OrganizedCopyRecord& copy_record,
                     const MusicBrainzCacheLinks& links) {
    // Checked before the query, so a copy that does not verify costs no database read.
    if (!copy_record.is_verified())
        return std::nullopt;
    const std::optional<LibraryOrganizerActionRow> action =
        get_action_row_by_id(database, copy_record.action_id);
    if (!action)
        return std::nullopt;
    return coverage_row_from_action(database, copy_record, *action, links);
}

OrganizedLibraryGenreCoverageReport
build_organized_library_genre_coverage_report(DatabaseManager& database, int max_records,
                                              bool rebuild_genre_cache) {
    MusicBrainzGenreTagCache tag_cache(database);
    // The tag table has to exist, and be refilled when asked, before the first row reads its
    // genres.
    if (rebuild_genre_cache)
        tag_cache.build_musicbrainz_genre_tag_cache();
    else
        tag_cache.ensure_musicbrainz_genre_tag_schema();

    OrganizedLibraryGenreCoverageReport report;
    std::vector<OrganizedCopyRecord> verified;
    for (OrganizedCopyRecord& record :
         CopyGuard(database).get_all_successful_copy_records(max_records)) {
        if (record.is_verified())
            verified.push_back(std::move(record));
    }
    // Taken before the action rows are looked up, so it can exceed action_rows_found by the copies
    // whose action row is gone.
    report.verified_copy_count = static_cast<qint64>(verified.size());
    // One read serves the whole loop; reading the links per copy would repeat the same work for
    // each file.
    const MusicBrainzCacheLinks links = MusicBrainzCacheLinks::read(database);
    for (const OrganizedCopyRecord& record : verified) {
        std::optional<OrganizedLibraryGenreCoverageRow> row =
            row_from_copy_record(database, record, links);
        if (!row)
            continue;
        report.artist_cache_link_count += has_text(row->musicbrainz_artist_id) ? 1 : 0;
        report.recording_cache_link_count += has_text(row->musicbrainz_recording_id) ? 1 : 0;
        report.files_with_artist_genres += row->artist_genres.isEmpty() ? 0 : 1;
        report.files_with_recording_genres += row->recording_genres.isEmpty() ? 0 : 1;
        if (row->has_any_genre())
            ++report.files_with_any_genre;
        else if (report.sample_without_genres.size() < SAMPLE_WITHOUT_GENRES_COUNT)
            report.sample_without_genres.push_back(*row);
        // Moved only at the end, because the counters and the sample above still read the row.
        report.rows.push_back(std::move(*row));
    }
    report.action_rows_found = static_cast<qint64>(report.rows.size());
    // Derived from the full counts and not from the sample, which stops growing at 20: with 100
    // rows and 70 that have a genre this is 30.
    report.files_without_genre = report.action_rows_found - report.files_with_any_genre;
    report.top_genres = top_genres_of(report.rows);
    return report;
}

OrganizedLibraryGenreCacheRebuildResult
rebuild_organized_library_genre_cache_from_coverage(DatabaseManager& database, int max_records,
                                                    bool rebuild_musicbrainz_tag_cache) {
    ensure_organized_library_genre_cache_schema(database);
    const OrganizedLibraryGenreCoverageReport report =
        build_organized_library_genre_coverage_report(database, max_records,
                                                      rebuild_musicbrainz_tag_cache);
    OrganizedLibraryGenreCacheRebuildResult result;
    result.processed_count = report.action_rows_found;
    database.session_scope([&](Session& session) {
        // Empties the whole table, so files outside the coverage, such as older copies beyond
        // max_records, lose their cached row too.
        session.run(u"DELETE FROM organized_library_genre_cache"_s);
        for (const OrganizedLibraryGenreCoverageRow& row : report.rows) {
            // A row whose cache key is empty is not written and is left out of both counters, so
            // cached_count can be lower than processed_count.
            if (!write_organized_library_genre_cache_record(
                    session, genre_cache_record_from_coverage_row(row)))
                continue;
            ++result.cached_count;
            result.files_with_genres_count += row.has_any_genre() ? 1 : 0;
        }
    });
    return result;
}

} // namespace vq
