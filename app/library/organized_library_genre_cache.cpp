/*
 * Stores the genres of organized files in a database table, one row per normalized path, and
 * counts the rows that have any. The hook starts from a copy action: it loads the action, accepts
 * it only when its copy is verified, builds a coverage row and turns that into a cache record. The
 * public upserts all end in the one write function, which derives the key and fills in absent
 * names. That function expects the table to exist, so its callers ensure the schema before they
 * open a session.
 */
#include "app/library/organized_library_genre_cache.h"

#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "app/library/organized_library_genre_coverage.h"
#include "app/library/organized_library_genre_map.h"
#include "app/organizer/copy_guard.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// A conflict on file_path replaces all other columns, so the latest write wins: a record without
// ids or genres also clears those stored earlier.
const QString UPSERT_SQL =
    u"INSERT INTO organized_library_genre_cache (file_path, target_path, relative_path, "
    "filename, action_id, file_id, genres_json, source, updated_at) VALUES (:file_path, "
    ":target_path, :relative_path, :filename, :action_id, :file_id, :genres_json, :source, "
    ":updated_at) ON CONFLICT(file_path) DO UPDATE SET target_path = excluded.target_path, "
    "relative_path = excluded.relative_path, filename = excluded.filename, action_id = "
    "excluded.action_id, file_id = excluded.file_id, genres_json = excluded.genres_json, "
    "source = excluded.source, updated_at = excluded.updated_at"_s;

// Absent and empty ids both become an empty QVariant, so the row has one form for "no id".
QVariant null_when_empty(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return {};
    return *value;
}

// The summary recognizes an entry without genres by the exact text '[]', so a new written form for
// an empty list would have to be matched there.
QString genres_json(const QStringList& genres) {
    Json list = Json::array();
    for (const QString& genre : normalize_genres(genres))
        list.push_back(ss(genre));
    return qs(json_stored(list));
}

} // namespace

QString normalize_file_path_for_cache(const QString& path) {
    return strip_blanks(normalize_file_path(path));
}

void ensure_organized_library_genre_cache_schema(DatabaseManager& database) {
    ensure_runtime_table(database, u"organized_library_genre_cache"_s);
}

// Runs in the caller's session, so the write can share a unit of work with other changes. A path
// that normalizes to nothing returns false and writes no row.
bool write_organized_library_genre_cache_record(Session& session, const GenreCacheRecord& record) {
    const QString key = normalize_file_path_for_cache(record.target_path);
    if (key.isEmpty())
        return false;
    // The fallbacks apply only to absent values; a name that is present but empty stays empty. For
    // the key "/lib/Abba/Song.mid" with neither value given, both filename and relative_path
    // become "Song.mid".
    const QString filename = strip(record.filename.value_or(path_name(key)));
    const QString relative_path = strip(record.relative_path.value_or(filename));
    session.run(UPSERT_SQL, {{u"file_path"_s, key},
                             {u"target_path"_s, key},
                             {u"relative_path"_s, relative_path},
                             {u"filename"_s, filename},
                             {u"action_id"_s, null_when_empty(record.action_id)},
                             {u"file_id"_s, null_when_empty(record.file_id)},
                             {u"genres_json"_s, genres_json(record.genres)},
                             {u"source"_s, record.source},
                             {u"updated_at"_s, utc_seconds_stamp(now_utc())}});
    return true;
}

bool upsert_organized_library_genre_cache_record(DatabaseManager& database,
                                                 const GenreCacheRecord& record) {
    ensure_organized_library_genre_cache_schema(database);
    return database.session_scope([&](Session& session) {
        return write_organized_library_genre_cache_record(session, record);
    });
}

// The initializer goes by position, so it depends on the field order of GenreCacheRecord. The
// row's file name fills both of the last two fields, so relative_path holds no folder for these
// records.
GenreCacheRecord genre_cache_record_from_coverage_row(const OrganizedLibraryGenreCoverageRow& row,
                                                      const QString& source) {
    return {row.target_path, row.all_genres(), source,      row.action_id,
            row.file_id,     row.filename,     row.filename};
}

bool upsert_organized_library_genre_cache_from_coverage_row(
    DatabaseManager& database, const OrganizedLibraryGenreCoverageRow& row, const QString& source) {
    return upsert_organized_library_genre_cache_record(
        database, genre_cache_record_from_coverage_row(row, source));
}

OrganizedLibraryGenreCacheSummary
get_organized_library_genre_cache_summary(DatabaseManager& database) {
    ensure_organized_library_genre_cache_schema(database);
    return database.session_scope([](Session& session) {
        // SUM over an empty table is NULL, which COALESCE turns into 0. Rows holding '["Jazz"]',
        // '[]' and NULL give 3 entries, 1 of them with genres.
        const std::optional<SqlRow> row = session.fetch_one(
            u"SELECT COUNT(*), COALESCE(SUM(CASE WHEN genres_json IS NOT NULL AND genres_json "
            "NOT IN ('', '[]') THEN 1 ELSE 0 END), 0) FROM organized_library_genre_cache"_s);
        return OrganizedLibraryGenreCacheSummary{row->at(0).toLongLong(), row->at(1).toLongLong()};
    });
}

// The links are read on first use and kept for the life of the hook, so many actions cost one
// read; changes made to them in the database afterwards are not picked up. The reference stays
// owned by the hook.
const MusicBrainzCacheLinks& OrganizedLibraryGenreCacheHook::links() {
    if (!links_)
        links_ = std::make_unique<MusicBrainzCacheLinks>(MusicBrainzCacheLinks::read(database_));
    return *links_;
}

bool OrganizedLibraryGenreCacheHook::upsert_organized_library_genre_cache_for_action(
    const QString& action_id) {
    ensure_organized_library_genre_cache_schema(database_);
    const QString id = strip(action_id);
    if (id.isEmpty())
        return false;
    // A blank id, an unknown action and an unverified copy each return false before links() is
    // called, so the costlier read happens only for a copy that can be cached.
    const std::optional<LibraryOrganizerActionRow> action = get_action_row_by_id(database_, id);
    if (!action)
        return false;
    const OrganizedCopyRecord record = row_to_copy_record(action->copy);
    if (!record.is_verified())
        return false;
    const OrganizedLibraryGenreCoverageRow row =
        coverage_row_from_action(database_, record, *action, links());
    return upsert_organized_library_genre_cache_from_coverage_row(database_, row,
                                                                  CACHE_SOURCE_COPY_ACTION);
}

} // namespace vq
