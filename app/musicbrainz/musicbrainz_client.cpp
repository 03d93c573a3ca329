/*
 * Builds the two MusicBrainz search queries, sends them through the given transport and turns the
 * answer body into a JSON object. Both public searches differ only in path, query and timeout and
 * meet in search(), which completes the request before it takes its turn in the spacing. The query
 * builders and the decoder are free functions without state, so they work without a client or a
 * transport.
 */
#include "app/musicbrainz/musicbrainz_client.h"

#include "app/core/errors.h"
#include "app/musicbrainz/musicbrainz_rate_limit.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

QString quoted(const QString& text) {
    // Quotes and other search syntax inside the text go out as they stand.
    return u'"' + text + u'"';
}

// UTF-8; A-Z, a-z, 0-9 and "_.-~" kept, a blank as "+", every other byte as %XX.
QByteArray form_encoded(const QString& text) {
    // The blank is exempt from the escaping and swapped afterwards. A plus sign of the text is
    // already %2B by then, so "A+B C" becomes "A%2BB+C".
    return text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
}

} // namespace

QByteArray artist_search_query(const QString& artist_name, int limit) {
    return "query=" + form_encoded(u"artist:"_s + quoted(artist_name)) +
           "&fmt=json&limit=" + QByteArray::number(limit);
}

QByteArray recording_search_query(const QString& artist_name, const QString& title,
                                  const std::optional<QString>& musicbrainz_artist_id) {
    const QString query_title = normalize_recording_title_for_lookup(title);
    const QString query_artist = normalize_artist_for_lookup(artist_name);
    QStringList clauses{u"recording:"_s + quoted(query_title)};
    // A non-empty artist id takes the place of the name clause; with neither id nor name the title
    // is searched alone.
    if (musicbrainz_artist_id && !musicbrainz_artist_id->isEmpty())
        clauses << u"arid:"_s + *musicbrainz_artist_id;
    else if (!query_artist.isEmpty())
        clauses << u"artist:"_s + quoted(query_artist);
    // The clauses are encoded as one text and the "&" separators added afterwards, so an "&"
    // inside a title becomes %26 and cannot start another parameter.
    return "query=" + clauses.join(u" AND "_s).toUtf8().toPercentEncoding("/") +
           "&fmt=json&limit=" + QByteArray::number(RECORDING_SEARCH_LIMIT);
}

Json decode_search_answer(const QByteArray& body) {
    Json answer = parse_json(body, QStringLiteral("MusicBrainz answer"));
    if (!answer.is_object())
        raise_error("TypeError", QStringLiteral("MusicBrainz answer is not a JSON object"));
    return answer;
}

// The transport is held by reference and must outlive the client.
MusicBrainzClient::MusicBrainzClient(MusicBrainzConfig config, HttpTransport& transport)
    : config_(std::move(config)), transport_(transport) {}

Json MusicBrainzClient::musicbrainz_artist_search(const QString& artist_name, int limit,
                                                  int timeout, const std::stop_token& stop) {
    return search("/ws/2/artist/", artist_search_query(artist_name, limit), timeout, stop);
}

Json MusicBrainzClient::musicbrainz_recording_search(
    const QString& artist_name, const QString& title,
    const std::optional<QString>& musicbrainz_artist_id, const std::stop_token& stop) {
    return search("/ws/2/recording/",
                  recording_search_query(artist_name, title, musicbrainz_artist_id),
                  RECORDING_SEARCH_TIMEOUT_SECONDS, stop);
}

Json MusicBrainzClient::search(const char* path, const QByteArray& query, int timeout_seconds,
                               const std::stop_token& stop) {
    HttpRequest request;
    // The query is already percent-encoded, so the address is joined as bytes and parsed from its
    // encoded form. The path brings the "/" that the service root lacks.
    request.url =
        QUrl::fromEncoded(config_.service_root.toEncoded() + path + '?' + query, QUrl::StrictMode);
    request.headers = {{"User-Agent", config_.user_agent()}, {"Accept", "application/json"}};
    request.timeout_ms = timeout_seconds * 1000;
    request.stop = stop;
    // A named local, so it lives until the request has ended and the answer is decoded.
    const SpacedRequest spaced(stop);
    return decode_search_answer(transport_.get(request).body);
}

} // namespace vq
