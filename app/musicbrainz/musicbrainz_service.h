#pragma once

#include "app/musicbrainz/http_transport.h"
#include "app/musicbrainz/musicbrainz_cache.h"
#include "app/musicbrainz/musicbrainz_client.h"
#include "app/musicbrainz/musicbrainz_judging.h"
#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include <memory>

// The cached MusicBrainz lookups: a key found in its cache table costs no request; otherwise the
// service is asked once and the judged answer, or the failure as an ERROR row, is stored.
// Database failures (a locked or full database) are never MusicBrainz failures: they are
// thrown to the caller and nothing is cached for them.
namespace vq {

class DatabaseManager;

class MusicBrainzService final : public MusicBrainzLookups {
public:
    // Reads the service root and contact from the manager's INI files (ConfigurationError when
    // refused) and sends through Qt Network.
    explicit MusicBrainzService(DatabaseManager& database);
    // Sends through `transport`, which must outlive the service.
    MusicBrainzService(DatabaseManager& database, HttpTransport& transport);

    MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name, bool force_refresh,
                                                const std::stop_token& stop = {}) override;
    MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& musicbrainz_artist_id,
                           const std::optional<QString>& matched_artist_name, bool force_refresh,
                           const std::stop_token& stop = {}) override;

    // One artist search per variant until one is judged EXACT or STRONG; the best attempt wins.
    // A failed request ends the whole search.
    ArtistSearchOutcome search_artist_with_variants(const QString& query_artist,
                                                    const std::stop_token& stop = {});

    MusicBrainzClient& client() { return client_; }
    MusicBrainzCache& cache() { return cache_; }

private:
    std::unique_ptr<HttpTransport> owned_transport_;
    MusicBrainzClient client_;
    MusicBrainzCache cache_;
};

} // namespace vq
