#pragma once

#include <QString>
#include <optional>
#include <stop_token>

// What one artist or recording lookup returns, and the lookups the evaluation calls.
namespace vq {

struct MusicBrainzArtistLookupResult {
    QString query_artist;            // lookup form (for INVALID: the text as passed)
    QString normalized_query_artist; // artist compare key, the cache key
    QString status;                  // OK, ERROR, INVALID
    QString match_status;            // EXACT, STRONG, POSSIBLE, WEAK, NO_MATCH
    double confidence_score = 0.0;
    QString confidence_reason;
    std::optional<QString> musicbrainz_artist_id;
    std::optional<QString> matched_artist_name;
    std::optional<QString> matched_artist_sort_name;
    std::optional<QString> matched_artist_type;
    std::optional<QString> matched_country;
    std::optional<QString> matched_disambiguation;
    std::optional<int> score;
    bool from_cache = false;
    std::optional<QString> error_message; // "Kind: message" for ERROR

    bool operator==(const MusicBrainzArtistLookupResult&) const = default;
};

struct MusicBrainzRecordingLookupResult {
    QString query_artist;          // lookup form of the matched artist name, else of the artist
    QString query_title;           // title lookup form
    QString normalized_lookup_key; // recording lookup key, the cache key
    QString status;                // OK, ERROR, INVALID
    QString match_status;          // EXACT, POSSIBLE, NO_MATCH
    double confidence_score = 0.0;
    QString confidence_reason;
    std::optional<QString> musicbrainz_artist_id;
    std::optional<QString> matched_artist_name;
    std::optional<QString> musicbrainz_recording_id;
    std::optional<QString> matched_recording_title;
    std::optional<QString> matched_recording_disambiguation;
    std::optional<QString> matched_artist_credit_name;
    std::optional<int> score;
    bool from_cache = false;
    std::optional<QString> error_message;

    bool operator==(const MusicBrainzRecordingLookupResult&) const = default;
};

// The two cached lookups of the MusicBrainz client. Failures of a request come back as ERROR
// results; only database failures of the cache, and a stop of `stop` (InterruptedError, nothing
// stored), are thrown.
class MusicBrainzLookups {
public:
    virtual ~MusicBrainzLookups() = default;
    virtual MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name,
                                                        bool force_refresh,
                                                        const std::stop_token& stop = {}) = 0;
    virtual MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& musicbrainz_artist_id,
                           const std::optional<QString>& matched_artist_name, bool force_refresh,
                           const std::stop_token& stop = {}) = 0;
};

// The INVALID result of an artist text whose lookup form or compare key is empty; nullopt when
// the text can be looked up.
std::optional<MusicBrainzArtistLookupResult> invalid_artist_lookup(const QString& artist_name);
// The INVALID result of a title whose lookup form or compare key is empty (a title made only of
// characters the key drops could otherwise match any such title); nullopt when it can be looked
// up. An empty artist is allowed.
std::optional<MusicBrainzRecordingLookupResult>
invalid_recording_lookup(const QString& artist_name, const QString& title,
                         const std::optional<QString>& musicbrainz_artist_id,
                         const std::optional<QString>& matched_artist_name);

} // namespace vq
