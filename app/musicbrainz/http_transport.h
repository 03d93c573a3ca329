#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <stop_token>

// One blocking HTTPS GET behind a small interface, so tests can wrap or replace the transport.
namespace vq {

struct HttpRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeout_ms = 15000;
    // A stop ends the wait for the answer at once (InterruptedError); the default never stops.
    std::stop_token stop;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

class HttpTransport {
public:
    // Answers larger than this are failures.
    static constexpr qint64 MAX_BODY_BYTES = 8 * 1024 * 1024;
    // Redirects followed at most, each from https to https.
    static constexpr int MAX_REDIRECTS = 3;
    // Bytes Qt reads ahead of us; bounds the memory an answer without Content-Length takes
    // before MAX_BODY_BYTES stops it.
    static constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;

    virtual ~HttpTransport() = default;
    // Returns a 2xx answer with its whole body. Everything else throws vq::Error: TimeoutError,
    // HTTPError (an error status), ConnectionError (network and TLS failures, refused
    // redirects), ValueError (an answer larger than MAX_BODY_BYTES), InterruptedError (the
    // request's stop token was stopped).
    virtual HttpResponse get(const HttpRequest& request) = 0;
};

// Qt Network on the calling thread: a QNetworkAccessManager per request, a local event loop and
// a precise timer for the time-out over the whole exchange (it never fires before its time).
// Redirects are followed here, not by Qt, so each one is checked before it is sent.
// Certificates are always verified.
class QtHttpTransport final : public HttpTransport {
public:
    HttpResponse get(const HttpRequest& request) override;
};

} // namespace vq
