/*
 * Answers artist and recording lookups from a cache or, failing that, from the MusicBrainz search.
 * Both take the same path: an unusable text returns INVALID at once, a key is built from the
 * normalized text, the cache is read unless a refresh is forced, the client is asked and its
 * answer judged, and the judged entry or an ERROR row is stored and returned. An artist lookup may
 * ask for several spellings, a recording lookup asks once. Storing stays outside the try blocks,
 * so that a database error there is not recorded as a failed lookup.
 */
#include "app/musicbrainz/musicbrainz_service.h"

#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString ARTIST_FAILURE_REASON =
    QString(LOOKUP_ALGORITHM_MARKER) + u": MusicBrainz lookup failed."_s;
const QString RECORDING_FAILURE_REASON = u"MusicBrainz recording lookup failed."_s;

bool has_text(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// A stop is the caller's decision, not an answer of the service: it is never stored.
void rethrow_if_stopped(const std::exception& e) {
    // Any other exception falls through, and the calling handler goes on to record it as a
    // failure.
    if (const auto* error = dynamic_cast<const Error*>(&e);
        error && error->kind() == "InterruptedError")
        throw *error;
}

} // namespace

// The client is built from the owned transport, so owned_transport_ must stay declared before
// client_: members are initialized in declaration order and destroyed in reverse.
MusicBrainzService::MusicBrainzService(DatabaseManager& database)
    : owned_transport_(std::make_unique<QtHttpTransport>()),
      client_(load_musicbrainz_config(database.config()), *owned_transport_), cache_(database) {}

// Here owned_transport_ stays null and the client uses the caller's transport.
MusicBrainzService::MusicBrainzService(DatabaseManager& database, HttpTransport& transport)
    : client_(load_musicbrainz_config(database.config()), transport), cache_(database) {}

ArtistSearchOutcome MusicBrainzService::search_artist_with_variants(const QString& query_artist,
                                                                    const std::stop_token& stop) {
    std::vector<ArtistAttempt> attempts;
    // The order of the variants matters, since the loop ends at the first decisive one and later
    // spellings then cost no request.
    for (const QString& variant : generate_artist_query_variants(query_artist)) {
        Json answer = client_.musicbrainz_artist_search(variant, ARTIST_SEARCH_LIMIT,
                                                        ARTIST_SEARCH_TIMEOUT_SECONDS, stop);
        // Judged with the original query as well as the variant that was sent.
        ArtistMatch match = choose_best_artist_match(query_artist, variant, answer);
        // Must be read before the match is moved into the attempts on the next statement.
        const bool decisive =
            match.match_status == MATCH_EXACT || match.match_status == MATCH_STRONG;
        attempts.push_back({variant, std::move(answer), std::move(match)});
        if (decisive)
            break;
    }
    // Reached after a decisive match or when the variants run out, so weaker attempts compete here
    // too.
    return choose_best_overall_result(query_artist, attempts);
}

MusicBrainzArtistLookupResult MusicBrainzService::lookup_artist(const QString& artist_name,
                                                                bool force_refresh,
                                                                const std::stop_token& stop) {
    if (auto invalid = invalid_artist_lookup(artist_name))
        return *invalid;
    const QString query_artist = normalize_artist_for_lookup(artist_name);
    const QString key = normalize_artist_for_compare(query_artist);
    // A forced refresh skips only this read; the new result is still stored under the same key.
    if (!force_refresh) {
        const auto row = cache_.get_cached_artist_lookup(key);
        // A row that needs the variant refresh is treated like a missing one and the search runs
        // again.
        if (row && !cached_row_needs_variant_refresh(*row))
            return cache_row_to_result(*row);
    }

    // Only asking and judging are caught; the stores below throw their database errors.
    std::optional<ArtistCacheEntry> entry;
    QString failure;
    try {
        // An exception from a later variant also discards the answers already received, and the
        // lookup becomes an ERROR.
        const ArtistSearchOutcome outcome = search_artist_with_variants(query_artist, stop);
        entry =
            make_artist_cache_entry(query_artist, key, LOOKUP_OK, outcome.match.match_status,
                                    outcome.match.confidence_score, outcome.match.confidence_reason,
                                    outcome.answer, outcome.match.candidate);
    } catch (const std::exception& e) {
        // Has to come first in the handler, otherwise a stopped lookup would be stored as an ERROR
        // row.
        rethrow_if_stopped(e);
        failure = error_text(e);
    }
    // The entry is set only when asking, judging and building it all succeeded; without it,
    // failure holds the error text.
    if (entry)
        return cache_.store(*entry);
    return cache_.upsert_artist_cache(query_artist, key, LOOKUP_ERROR, NO_MATCH, 0.0,
                                      ARTIST_FAILURE_REASON, std::nullopt, std::nullopt, failure);
}

MusicBrainzRecordingLookupResult
MusicBrainzService::lookup_recording_title(const QString& artist_name, const QString& title,
                                           const std::optional<QString>& musicbrainz_artist_id,
                                           const std::optional<QString>& matched_artist_name,
                                           bool force_refresh, const std::stop_token& stop) {
    if (auto invalid = invalid_recording_lookup(artist_name, title, musicbrainz_artist_id,
                                                matched_artist_name))
        return *invalid;
    const QString query_artist = normalize_artist_for_lookup(
        has_text(matched_artist_name) ? *matched_artist_name : artist_name);
    const QString query_title = normalize_recording_title_for_lookup(title);
    // With an artist id the key leaves the artist name out, so different spellings of one artist
    // share a row for the same title.
    const QString key =
        build_recording_lookup_key(query_artist, query_title, musicbrainz_artist_id);
    if (!force_refresh) {
        // Unlike the artist lookup, a row found here is returned without a further check.
        if (const auto row = cache_.get_cached_recording_lookup(key))
            return recording_cache_row_to_result(*row);
    }

    // A matched name is stored as it was passed, while the query uses its lookup form; without
    // one, the lookup form of the artist text is stored.
    const QString stored_artist_name =
        has_text(matched_artist_name) ? *matched_artist_name : query_artist;
    std::optional<RecordingCacheEntry> entry;
    QString failure;
    try {
        const Json answer = client_.musicbrainz_recording_search(query_artist, query_title,
                                                                 musicbrainz_artist_id, stop);
        const RecordingMatch match =
            choose_best_recording_match(query_artist, query_title, musicbrainz_artist_id, answer);
        entry = make_recording_cache_entry(query_artist, query_title, key, LOOKUP_OK,
                                           match.match_status, match.confidence_score,
                                           match.confidence_reason, answer, match.recording,
                                           musicbrainz_artist_id, stored_artist_name);
    } catch (const std::exception& e) {
        rethrow_if_stopped(e);
        failure = error_text(e);
    }
    if (entry)
        return cache_.store(*entry);
    // The artist id and name are kept in the ERROR row too, with no answer and no recording.
    return cache_.upsert_recording_cache(query_artist, query_title, key, LOOKUP_ERROR, NO_MATCH,
                                         0.0, RECORDING_FAILURE_REASON, std::nullopt, std::nullopt,
                                         musicbrainz_artist_id, stored_artist_name, failure);
}

} // namespace vq
