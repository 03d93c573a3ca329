/*
 * Screens artist and title texts before a lookup touches the cache or the network. Both functions
 * build the normalized forms the lookup itself uses; an empty optional means the lookup may go on,
 * and a filled one is a finished INVALID result to hand back.
 */
#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

namespace vq {

std::optional<MusicBrainzArtistLookupResult> invalid_artist_lookup(const QString& artist_name) {
    const QString query_artist = normalize_artist_for_lookup(artist_name);
    const QString key = normalize_artist_for_compare(query_artist);
    if (!query_artist.isEmpty() && !key.isEmpty())
        return std::nullopt;
    MusicBrainzArtistLookupResult result;
    result.query_artist = artist_name;
    result.normalized_query_artist = key;
    result.status = LOOKUP_INVALID;
    result.match_status = NO_MATCH;
    result.confidence_reason = QStringLiteral("Artist name is empty after normalization.");
    return result;
}

std::optional<MusicBrainzRecordingLookupResult>
invalid_recording_lookup(const QString& artist_name, const QString& title,
                         const std::optional<QString>& musicbrainz_artist_id,
                         const std::optional<QString>& matched_artist_name) {
    const QString query_title = normalize_recording_title_for_lookup(title);
    if (!query_title.isEmpty() && !normalize_recording_title_for_compare(query_title).isEmpty())
        return std::nullopt;
    // An empty matched name counts as absent, so the artist text is used instead of giving an
    // empty query artist.
    const bool has_matched_name = matched_artist_name && !matched_artist_name->isEmpty();
    MusicBrainzRecordingLookupResult result;
    result.query_artist =
        normalize_artist_for_lookup(has_matched_name ? *matched_artist_name : artist_name);
    result.query_title = query_title;
    // The title half is empty here, so artist "Abba" without an id gives "abba::".
    result.normalized_lookup_key =
        build_recording_lookup_key(result.query_artist, query_title, musicbrainz_artist_id);
    result.status = LOOKUP_INVALID;
    result.match_status = NO_MATCH;
    result.confidence_reason = QStringLiteral("Title is empty after normalization.");
    result.musicbrainz_artist_id = musicbrainz_artist_id;
    result.matched_artist_name = matched_artist_name;
    return result;
}

} // namespace vq
