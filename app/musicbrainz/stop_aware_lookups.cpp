/*
 * Passes each lookup on to the wrapped lookups with the stop token held here, after first checking
 * that token. Only a reference to the wrapped object is kept, so it must outlive this one.
 */
#include "app/musicbrainz/stop_aware_lookups.h"

#include "app/core/stop_token.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {
const QString STOPPED = u"The MusicBrainz lookups were stopped."_s;
} // namespace

MusicBrainzArtistLookupResult StopAwareLookups::lookup_artist(const QString& artist_name,
                                                              bool force_refresh,
                                                              const std::stop_token&) {
    // Checking before forwarding means that a stopped run begins no further lookup, whether or not
    // the wrapped one would have had to wait.
    throw_if_stop_requested(stop_, STOPPED);
    return lookups_.lookup_artist(artist_name, force_refresh, stop_);
}

MusicBrainzRecordingLookupResult
StopAwareLookups::lookup_recording_title(const QString& artist_name, const QString& title,
                                         const std::optional<QString>& musicbrainz_artist_id,
                                         const std::optional<QString>& matched_artist_name,
                                         bool force_refresh, const std::stop_token&) {
    // A stop requested between a file's artist lookup and its recording lookup is noticed here.
    throw_if_stop_requested(stop_, STOPPED);
    return lookups_.lookup_recording_title(artist_name, title, musicbrainz_artist_id,
                                           matched_artist_name, force_refresh, stop_);
}

} // namespace vq
