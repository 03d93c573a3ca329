#pragma once

#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include <stop_token>

// The lookups of a run that may be stopped: every lookup waits (for the spacing, for an answer)
// under the run's stop token, so a stop request ends the run with InterruptedError at once.
namespace vq {

class StopAwareLookups final : public MusicBrainzLookups {
public:
    StopAwareLookups(MusicBrainzLookups& lookups, std::stop_token stop)
        : lookups_(lookups), stop_(std::move(stop)) {}

    // The token passed in is replaced by the run's own.
    MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name, bool force_refresh,
                                                const std::stop_token& stop = {}) override;
    MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& musicbrainz_artist_id,
                           const std::optional<QString>& matched_artist_name, bool force_refresh,
                           const std::stop_token& stop = {}) override;

private:
    MusicBrainzLookups& lookups_;
    std::stop_token stop_;
};

} // namespace vq
