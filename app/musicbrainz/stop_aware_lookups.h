#pragma once

#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include <stop_token>

// The lookups of a run that may be stopped: a stop request ends the run with InterruptedError
// before the next lookup instead of after it.
namespace vq {

class StopAwareLookups final : public MusicBrainzLookups {
public:
    StopAwareLookups(MusicBrainzLookups& lookups, std::stop_token stop)
        : lookups_(lookups), stop_(std::move(stop)) {}

    MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name,
                                                bool force_refresh) override;
    MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& musicbrainz_artist_id,
                           const std::optional<QString>& matched_artist_name,
                           bool force_refresh) override;

private:
    MusicBrainzLookups& lookups_;
    std::stop_token stop_;
};

} // namespace vq
