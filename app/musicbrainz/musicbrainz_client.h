#pragma once

#include "app/core/json_text.h"
#include "app/musicbrainz/http_transport.h"
#include "app/musicbrainz/musicbrainz_config.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stop_token>

// The two searches of the MusicBrainz web service (version 2, JSON answers). Each request waits
// for the process-wide spacing first and is sent once: a failure throws and is never retried. A
// stop of the given token ends the wait or the request with InterruptedError.
namespace vq {

inline constexpr int ARTIST_SEARCH_LIMIT = 5;
inline constexpr int ARTIST_SEARCH_TIMEOUT_SECONDS = 15;
inline constexpr int RECORDING_SEARCH_LIMIT = 10;
inline constexpr int RECORDING_SEARCH_TIMEOUT_SECONDS = 20;

// The query part (after "?") of an artist search: form encoding, blanks as "+".
QByteArray artist_search_query(const QString& artist_name, int limit = ARTIST_SEARCH_LIMIT);
// The query part of a recording search: the title in title lookup form, the artist in artist
// lookup form; percent-encoding that keeps "/" and writes a blank as %20.
QByteArray recording_search_query(const QString& artist_name, const QString& title,
                                  const std::optional<QString>& musicbrainz_artist_id = {});
// A whole answer body as a JSON object: strict UTF-8 and JSON, else ValueError (TypeError when
// it is JSON but not an object).
Json decode_search_answer(const QByteArray& body);

class MusicBrainzClient {
public:
    MusicBrainzClient(MusicBrainzConfig config, HttpTransport& transport);

    Json musicbrainz_artist_search(const QString& artist_name, int limit = ARTIST_SEARCH_LIMIT,
                                   int timeout = ARTIST_SEARCH_TIMEOUT_SECONDS,
                                   const std::stop_token& stop = {});
    Json musicbrainz_recording_search(const QString& artist_name, const QString& title,
                                      const std::optional<QString>& musicbrainz_artist_id = {},
                                      const std::stop_token& stop = {});

    const MusicBrainzConfig& config() const { return config_; }

private:
    Json search(const char* path, const QByteArray& query, int timeout_seconds,
                const std::stop_token& stop);

    MusicBrainzConfig config_;
    HttpTransport& transport_;
};

} // namespace vq
