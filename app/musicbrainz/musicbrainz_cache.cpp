/*
 * Turns judged MusicBrainz lookups into rows of the two lookup caches and turns stored rows back
 * into results. On the way in, a make_..._cache_entry function builds the entry, store turns it
 * into named SQL parameters, and write_row inserts or updates the row of its key. On the way out,
 * a get_cached_... method selects one row by its normalized key and rebuilds the same kind of
 * entry from it. The artist and recording paths share templates for their common columns and add
 * their own columns on top. The column lists, the update lists and the parameter names must agree,
 * because the SQL text is assembled from them.
 */
#include "app/musicbrainz/musicbrainz_cache.h"

#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_judging.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Used both for the SELECT and, through write_row, for the INSERT, so each name here needs a
// parameter of the same name: ten come from shared_cache_params, five from the artist store, and
// id, created_at and updated_at from write_row. The separator must stay a comma and one blank,
// since write_row derives the placeholders from it.
const QString ARTIST_COLUMNS =
    u"id, query_artist, normalized_query_artist, status, match_status, musicbrainz_artist_id, "
    u"matched_artist_name, matched_artist_sort_name, matched_artist_type, matched_country, "
    u"matched_disambiguation, score, confidence_score, confidence_reason, response_json, "
    u"error_message, created_at, updated_at"_s;
// Works like ARTIST_COLUMNS, with six parameters from the recording store instead of five. A new
// column has to be added here, in RECORDING_UPDATE, in the parameters and in the code that reads
// the row back.
const QString RECORDING_COLUMNS =
    u"id, query_artist, query_title, normalized_lookup_key, status, match_status, "
    u"musicbrainz_artist_id, matched_artist_name, musicbrainz_recording_id, "
    u"matched_recording_title, matched_recording_disambiguation, matched_artist_credit_name, "
    u"score, confidence_score, confidence_reason, response_json, error_message, created_at, "
    u"updated_at"_s;

// The columns a store writes besides id, the key and the time stamps, as "name = :name".
const QString ARTIST_UPDATE =
    u"query_artist = :query_artist, status = :status, match_status = :match_status, "
    u"musicbrainz_artist_id = :musicbrainz_artist_id, matched_artist_name = :matched_artist_name, "
    u"matched_artist_sort_name = :matched_artist_sort_name, "
    u"matched_artist_type = :matched_artist_type, matched_country = :matched_country, "
    u"matched_disambiguation = :matched_disambiguation, score = :score, "
    u"confidence_score = :confidence_score, confidence_reason = :confidence_reason, "
    u"response_json = :response_json, error_message = :error_message, updated_at = :updated_at"_s;
// The key normalized_lookup_key is left out because it selects the row in the WHERE clause. A
// column missing here would be written on insert but keep its old value on every later store.
const QString RECORDING_UPDATE =
    u"query_artist = :query_artist, query_title = :query_title, status = :status, "
    u"match_status = :match_status, musicbrainz_artist_id = :musicbrainz_artist_id, "
    u"matched_artist_name = :matched_artist_name, "
    u"musicbrainz_recording_id = :musicbrainz_recording_id, "
    u"matched_recording_title = :matched_recording_title, "
    u"matched_recording_disambiguation = :matched_recording_disambiguation, "
    u"matched_artist_credit_name = :matched_artist_credit_name, score = :score, "
    u"confidence_score = :confidence_score, confidence_reason = :confidence_reason, "
    u"response_json = :response_json, error_message = :error_message, updated_at = :updated_at"_s;

// An empty optional becomes an invalid QVariant, which stands for SQL NULL, so "no value" stays
// distinct from an empty text.
QVariant nullable(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// Keeps a missing score apart from a score of 0: the first becomes an invalid QVariant, the second
// a QVariant holding 0.
QVariant nullable(const std::optional<int>& number) {
    return number ? QVariant(*number) : QVariant();
}

// The counterpart of nullable when reading: a NULL column gives none, where a plain toString()
// would turn it into an empty text.
std::optional<QString> optional_text(const SqlRow& row, const QString& column) {
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Without the null test, toInt() would report a row without a score as having a score of 0.
std::optional<int> optional_score(const SqlRow& row) {
    const QVariant value = row.value(u"score"_s);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toInt();
}

// The candidate's search score when the answer gives one.
std::optional<int> candidate_score(const Json& candidate) {
    // Both a missing "score" key and an explicit JSON null count as no score, so answer_score is
    // asked only when there is a value to read.
    const auto found = candidate.find("score");
    if (found == candidate.end() || found->is_null())
        return std::nullopt;
    return answer_score(candidate);
}

// Without a candidate every field is none, so the entry builders can call this for each field
// without testing for a match first.
std::optional<QString> candidate_text(const std::optional<Json>& candidate, const char* key) {
    return candidate ? answer_text(*candidate, key) : std::nullopt;
}

// Without an answer the column stays NULL; otherwise the JSON goes through json_stored and is kept
// as text.
std::optional<QString> stored_answer(const std::optional<Json>& response_json) {
    return response_json ? std::optional<QString>(qs(json_stored(*response_json))) : std::nullopt;
}

// Reads the row's id in one unit of work, then inserts or updates in a second one.
void write_row(DatabaseManager& database, const QString& table, const QString& key_column,
               const QString& insert_columns, const QString& update_columns, SqlParams params) {
    // The parameter has the column's own name, for example " WHERE normalized_lookup_key =
    // :normalized_lookup_key", so params must already hold the key under that name. Table and
    // column names are joined into the SQL as plain text and therefore have to be fixed names;
    // only values are bound.
    const QString key_param = u':' + key_column;
    const QString where = u" WHERE "_s + key_column + u" = "_s + key_param;
    // Only the presence of a row matters here; its id is not kept, because the update finds the
    // row again by its key.
    const bool exists = database.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT id FROM "_s + table + where, params).has_value();
    });
    // One time stamp serves both columns, so a new row starts with created_at equal to updated_at.
    const QString now = iso_utc_stamp(now_utc());
    params.insert(u"updated_at"_s, now);
    database.session_scope([&](Session& session) {
        // The update leaves id and created_at alone, so a row keeps its identity and the time of
        // its first store. All other columns but the key are overwritten, including with NULL: a
        // later entry without a candidate clears the matched fields of an earlier one.
        if (exists) {
            session.run(u"UPDATE "_s + table + u" SET "_s + update_columns + where, params);
            return;
        }
        params.insert(u"id"_s, new_uuid());
        params.insert(u"created_at"_s, now);
        // Every column is bound from the parameter of the same name.
        const QString placeholders = u':' + QString(insert_columns).replace(u", "_s, u", :"_s);
        // The placeholders come from the column list: "id, query_artist" becomes ":id,
        // :query_artist". Names and values therefore stay in the same order without a second list
        // to maintain.
        session.run(u"INSERT INTO "_s + table + u" ("_s + insert_columns + u") VALUES ("_s +
                        placeholders + u')',
                    params);
    });
}

// The columns both caches share, read back from a stored row.
template <class LookupResult> CacheEntry<LookupResult> cached_entry_from_row(const SqlRow& row) {
    // Works for both result types because they name these members alike. Columns that may be NULL
    // go through the optional readers, the others are read directly. from_cache is not a column
    // and is not set here; as_cached_result does that.
    LookupResult result;
    result.query_artist = row.value(u"query_artist"_s).toString();
    result.status = row.value(u"status"_s).toString();
    result.match_status = row.value(u"match_status"_s).toString();
    result.confidence_score = row.value(u"confidence_score"_s).toDouble();
    result.confidence_reason = row.value(u"confidence_reason"_s).toString();
    result.musicbrainz_artist_id = optional_text(row, u"musicbrainz_artist_id"_s);
    result.matched_artist_name = optional_text(row, u"matched_artist_name"_s);
    result.score = optional_score(row);
    result.error_message = optional_text(row, u"error_message"_s);
    // The answer text sits beside the result, not in it, and is returned as stored without being
    // parsed.
    return {std::move(result), optional_text(row, u"response_json"_s)};
}

// Fills the shared columns first, then adds those only an artist row has, through a reference into
// the same entry.
ArtistCacheEntry artist_entry_from_row(const SqlRow& row) {
    auto entry = cached_entry_from_row<MusicBrainzArtistLookupResult>(row);
    MusicBrainzArtistLookupResult& result = entry.result;
    result.normalized_query_artist = row.value(u"normalized_query_artist"_s).toString();
    result.matched_artist_sort_name = optional_text(row, u"matched_artist_sort_name"_s);
    result.matched_artist_type = optional_text(row, u"matched_artist_type"_s);
    result.matched_country = optional_text(row, u"matched_country"_s);
    result.matched_disambiguation = optional_text(row, u"matched_disambiguation"_s);
    return entry;
}

// The recording's title and lookup key are read as plain texts, while the matched recording's
// fields may be none, as in a row stored without a best recording.
RecordingCacheEntry recording_entry_from_row(const SqlRow& row) {
    auto entry = cached_entry_from_row<MusicBrainzRecordingLookupResult>(row);
    MusicBrainzRecordingLookupResult& result = entry.result;
    result.query_title = row.value(u"query_title"_s).toString();
    result.normalized_lookup_key = row.value(u"normalized_lookup_key"_s).toString();
    result.musicbrainz_recording_id = optional_text(row, u"musicbrainz_recording_id"_s);
    result.matched_recording_title = optional_text(row, u"matched_recording_title"_s);
    result.matched_recording_disambiguation =
        optional_text(row, u"matched_recording_disambiguation"_s);
    result.matched_artist_credit_name = optional_text(row, u"matched_artist_credit_name"_s);
    return entry;
}

// Marks a copy, so the entry passed in keeps its own from_cache value.
template <class Result> Result as_cached_result(const CacheEntry<Result>& row) {
    Result result = row.result;
    result.from_cache = true;
    return result;
}

// The parameters of the columns both caches share.
template <class LookupResult> SqlParams shared_cache_params(const CacheEntry<LookupResult>& entry) {
    // response_json is taken from the entry and everything else from its result. The names must
    // equal the column names, since both the INSERT and the UPDATE refer to them. The caller still
    // has to add the key and the columns of its own table.
    const LookupResult& r = entry.result;
    return {{u"query_artist"_s, r.query_artist},
            {u"status"_s, r.status},
            {u"match_status"_s, r.match_status},
            {u"musicbrainz_artist_id"_s, nullable(r.musicbrainz_artist_id)},
            {u"matched_artist_name"_s, nullable(r.matched_artist_name)},
            {u"score"_s, nullable(r.score)},
            {u"confidence_score"_s, r.confidence_score},
            {u"confidence_reason"_s, r.confidence_reason},
            {u"response_json"_s, nullable(entry.response_json)},
            {u"error_message"_s, nullable(r.error_message)}};
}

} // namespace

// The verdict (status, match status, confidence and reason) is taken over unchanged from the
// caller; only the matched fields and the score are read from best_artist. With no best_artist
// they are all none, while response_json can still hold the answer that led to that verdict.
ArtistCacheEntry make_artist_cache_entry(const QString& query_artist,
                                         const QString& normalized_query_artist,
                                         const QString& status, const QString& match_status,
                                         double confidence_score, const QString& confidence_reason,
                                         const std::optional<Json>& response_json,
                                         const std::optional<Json>& best_artist,
                                         const std::optional<QString>& error_message) {
    MusicBrainzArtistLookupResult result;
    result.query_artist = query_artist;
    result.normalized_query_artist = normalized_query_artist;
    result.status = status;
    result.match_status = match_status;
    result.confidence_score = confidence_score;
    result.confidence_reason = confidence_reason;
    result.musicbrainz_artist_id = candidate_text(best_artist, "id");
    result.matched_artist_name = candidate_text(best_artist, "name");
    result.matched_artist_sort_name = candidate_text(best_artist, "sort-name");
    result.matched_artist_type = candidate_text(best_artist, "type");
    result.matched_country = candidate_text(best_artist, "country");
    result.matched_disambiguation = candidate_text(best_artist, "disambiguation");
    result.score = best_artist ? candidate_score(*best_artist) : std::nullopt;
    result.error_message = error_message;
    return {std::move(result), stored_answer(response_json)};
}

// Unlike the artist entry, the artist id and artist name come from the caller and not from the
// candidate, so they can be present even when best_recording is none.
RecordingCacheEntry make_recording_cache_entry(
    const QString& query_artist, const QString& query_title, const QString& normalized_lookup_key,
    const QString& status, const QString& match_status, double confidence_score,
    const QString& confidence_reason, const std::optional<Json>& response_json,
    const std::optional<Json>& best_recording, const std::optional<QString>& musicbrainz_artist_id,
    const std::optional<QString>& matched_artist_name,
    const std::optional<QString>& error_message) {
    MusicBrainzRecordingLookupResult result;
    result.query_artist = query_artist;
    result.query_title = query_title;
    result.normalized_lookup_key = normalized_lookup_key;
    result.status = status;
    result.match_status = match_status;
    result.confidence_score = confidence_score;
    result.confidence_reason = confidence_reason;
    result.musicbrainz_artist_id = musicbrainz_artist_id;
    result.matched_artist_name = matched_artist_name;
    result.musicbrainz_recording_id = candidate_text(best_recording, "id");
    result.matched_recording_title = candidate_text(best_recording, "title");
    result.matched_recording_disambiguation = candidate_text(best_recording, "disambiguation");
    // Gets the optional itself, so the case without a recording is left to that function, unlike
    // the score below, which is tested here.
    result.matched_artist_credit_name = get_recording_artist_credit_name(best_recording);
    result.score = best_recording ? candidate_score(*best_recording) : std::nullopt;
    result.error_message = error_message;
    return {std::move(result), stored_answer(response_json)};
}

// Only the two weak outcomes can be outdated. A NO_MATCH row whose reason lacks the marker gives
// true; the same row with the marker gives false, as does a row with any other match status. The
// marker is looked for in confidence_reason, so the text stored for a weak or missing match must
// contain it, or the row will count as outdated each time it is read.
bool cached_row_needs_variant_refresh(const ArtistCacheEntry& row) {
    const QString& match_status = row.result.match_status;
    return (match_status == MATCH_WEAK || match_status == NO_MATCH) &&
           !row.result.confidence_reason.contains(LOOKUP_ALGORITHM_MARKER);
}

MusicBrainzArtistLookupResult cache_row_to_result(const ArtistCacheEntry& row) {
    return as_cached_result(row);
}

MusicBrainzRecordingLookupResult recording_cache_row_to_result(const RecordingCacheEntry& row) {
    return as_cached_result(row);
}

// The key is compared as given, so the caller must normalize the name exactly as it was normalized
// for the store. No row gives none, which differs from a stored row that records NO_MATCH.
std::optional<ArtistCacheEntry>
MusicBrainzCache::get_cached_artist_lookup(const QString& normalized_query_artist) {
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT "_s + ARTIST_COLUMNS +
                                     u" FROM musicbrainz_artist_cache WHERE "
                                     u"normalized_query_artist = :key"_s,
                                 {{u"key"_s, normalized_query_artist}});
    });
    // Conversion happens after the unit of work has ended and needs only the fetched row.
    return row ? std::optional(artist_entry_from_row(*row)) : std::nullopt;
}

// Same path as the artist lookup, but the key stands for the whole lookup and not for an artist
// name alone. Nothing here judges whether the row is outdated.
std::optional<RecordingCacheEntry>
MusicBrainzCache::get_cached_recording_lookup(const QString& normalized_lookup_key) {
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT "_s + RECORDING_COLUMNS +
                                     u" FROM musicbrainz_recording_cache WHERE "
                                     u"normalized_lookup_key = :key"_s,
                                 {{u"key"_s, normalized_lookup_key}});
    });
    return row ? std::optional(recording_entry_from_row(*row)) : std::nullopt;
}

// Overload resolution on the entry type picks the table. The entry's normalized_query_artist
// decides which row is written, so two spellings with the same normalized form share one row, and
// query_artist shows the spelling stored last.
MusicBrainzArtistLookupResult MusicBrainzCache::store(const ArtistCacheEntry& entry) {
    const MusicBrainzArtistLookupResult& r = entry.result;
    SqlParams params = shared_cache_params(entry);
    // Adds the artist-only columns to the shared ones; the key is among them because write_row
    // needs it for its WHERE clause as well as for the INSERT.
    params.insert({{u"normalized_query_artist"_s, r.normalized_query_artist},
                   {u"matched_artist_sort_name"_s, nullable(r.matched_artist_sort_name)},
                   {u"matched_artist_type"_s, nullable(r.matched_artist_type)},
                   {u"matched_country"_s, nullable(r.matched_country)},
                   {u"matched_disambiguation"_s, nullable(r.matched_disambiguation)}});
    write_row(database_, u"musicbrainz_artist_cache"_s, u"normalized_query_artist"_s,
              ARTIST_COLUMNS, ARTIST_UPDATE, std::move(params));
    // Returns a copy of what was passed in, not a row read back, and only once the write has
    // succeeded, since a failure leaves by exception.
    return r;
}

// Differs from the artist store only in its extra columns, its table and its key,
// normalized_lookup_key.
MusicBrainzRecordingLookupResult MusicBrainzCache::store(const RecordingCacheEntry& entry) {
    const MusicBrainzRecordingLookupResult& r = entry.result;
    SqlParams params = shared_cache_params(entry);
    params.insert(
        {{u"query_title"_s, r.query_title},
         {u"normalized_lookup_key"_s, r.normalized_lookup_key},
         {u"musicbrainz_recording_id"_s, nullable(r.musicbrainz_recording_id)},
         {u"matched_recording_title"_s, nullable(r.matched_recording_title)},
         {u"matched_recording_disambiguation"_s, nullable(r.matched_recording_disambiguation)},
         {u"matched_artist_credit_name"_s, nullable(r.matched_artist_credit_name)}});
    write_row(database_, u"musicbrainz_recording_cache"_s, u"normalized_lookup_key"_s,
              RECORDING_COLUMNS, RECORDING_UPDATE, std::move(params));
    return r;
}

// Builds and stores in one call. The entry is complete before the database is touched, so an
// answer of an unexpected shape throws without changing the row.
MusicBrainzArtistLookupResult MusicBrainzCache::upsert_artist_cache(
    const QString& query_artist, const QString& normalized_query_artist, const QString& status,
    const QString& match_status, double confidence_score, const QString& confidence_reason,
    const std::optional<Json>& response_json, const std::optional<Json>& best_artist,
    const std::optional<QString>& error_message) {
    return store(make_artist_cache_entry(query_artist, normalized_query_artist, status,
                                         match_status, confidence_score, confidence_reason,
                                         response_json, best_artist, error_message));
}

// The arguments are passed on by position, and many neighbours share a type, so a swapped pair
// would still compile; keep the order equal to that of make_recording_cache_entry.
MusicBrainzRecordingLookupResult MusicBrainzCache::upsert_recording_cache(
    const QString& query_artist, const QString& query_title, const QString& normalized_lookup_key,
    const QString& status, const QString& match_status, double confidence_score,
    const QString& confidence_reason, const std::optional<Json>& response_json,
    const std::optional<Json>& best_recording, const std::optional<QString>& musicbrainz_artist_id,
    const std::optional<QString>& matched_artist_name,
    const std::optional<QString>& error_message) {
    return store(make_recording_cache_entry(
        query_artist, query_title, normalized_lookup_key, status, match_status, confidence_score,
        confidence_reason, response_json, best_recording, musicbrainz_artist_id,
        matched_artist_name, error_message));
}

} // namespace vq
