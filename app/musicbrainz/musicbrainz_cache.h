#pragma once

#include "app/core/json_text.h"
#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include <QString>
#include <optional>

// The two lookup caches, musicbrainz_artist_cache and musicbrainz_recording_cache: one row per
// key, inserted on the first lookup and overwritten by later stores; never deleted.
namespace vq {

class DatabaseManager;

// One row of a lookup cache: a judged lookup ready to be stored (the record the store returns)
// or a stored row read back, with the answer text as stored.
template <class Result> struct CacheEntry {
    Result result;
    std::optional<QString> response_json; // stored JSON form; none for ERROR
};
using ArtistCacheEntry = CacheEntry<MusicBrainzArtistLookupResult>;
using RecordingCacheEntry = CacheEntry<MusicBrainzRecordingLookupResult>;

// Builds the entry from a judged answer; reading the candidate's fields throws TypeError for an
// answer of an unexpected shape. Touches no database.
ArtistCacheEntry make_artist_cache_entry(const QString& query_artist,
                                         const QString& normalized_query_artist,
                                         const QString& status, const QString& match_status,
                                         double confidence_score, const QString& confidence_reason,
                                         const std::optional<Json>& response_json = {},
                                         const std::optional<Json>& best_artist = {},
                                         const std::optional<QString>& error_message = {});
RecordingCacheEntry make_recording_cache_entry(
    const QString& query_artist, const QString& query_title, const QString& normalized_lookup_key,
    const QString& status, const QString& match_status, double confidence_score,
    const QString& confidence_reason, const std::optional<Json>& response_json = {},
    const std::optional<Json>& best_recording = {},
    const std::optional<QString>& musicbrainz_artist_id = {},
    const std::optional<QString>& matched_artist_name = {},
    const std::optional<QString>& error_message = {});

// An artist row of an older search (WEAK or NO_MATCH without this version's marker) is asked
// again; every other row is reused.
bool cached_row_needs_variant_refresh(const ArtistCacheEntry& row);
// Rows as the results of a lookup: from_cache true.
MusicBrainzArtistLookupResult cache_row_to_result(const ArtistCacheEntry& row);
MusicBrainzRecordingLookupResult recording_cache_row_to_result(const RecordingCacheEntry& row);

class MusicBrainzCache {
public:
    explicit MusicBrainzCache(DatabaseManager& database) : database_(database) {}

    // The stored row of the key (score an integer, confidence_score a real), or none.
    std::optional<ArtistCacheEntry>
    get_cached_artist_lookup(const QString& normalized_query_artist);
    std::optional<RecordingCacheEntry>
    get_cached_recording_lookup(const QString& normalized_lookup_key);

    // Inserts the row of the entry's key or updates every column but id, key and created_at;
    // returns the stored result (from_cache false). Database failures are thrown.
    MusicBrainzArtistLookupResult store(const ArtistCacheEntry& entry);
    MusicBrainzRecordingLookupResult store(const RecordingCacheEntry& entry);

    MusicBrainzArtistLookupResult upsert_artist_cache(
        const QString& query_artist, const QString& normalized_query_artist, const QString& status,
        const QString& match_status, double confidence_score, const QString& confidence_reason,
        const std::optional<Json>& response_json = {}, const std::optional<Json>& best_artist = {},
        const std::optional<QString>& error_message = {});
    MusicBrainzRecordingLookupResult
    upsert_recording_cache(const QString& query_artist, const QString& query_title,
                           const QString& normalized_lookup_key, const QString& status,
                           const QString& match_status, double confidence_score,
                           const QString& confidence_reason,
                           const std::optional<Json>& response_json = {},
                           const std::optional<Json>& best_recording = {},
                           const std::optional<QString>& musicbrainz_artist_id = {},
                           const std::optional<QString>& matched_artist_name = {},
                           const std::optional<QString>& error_message = {});

private:
    DatabaseManager& database_;
};

} // namespace vq
