#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class QObject;
class QSslConfiguration;

namespace vq::test {

// One request as it reached the stand-in.
struct StandInRequest {
    QByteArray request_line; // "GET /ws/2/artist/?query=... HTTP/1.1"
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QByteArray path;
    QByteArray query; // after "?", still encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::steady_clock::time_point arrival; // first byte of the request

    // The value of a header (name without regard to case); null when absent.
    QByteArray header(const QByteArray& name) const;
};

// What the stand-in sends back.
struct StandInReply {
    enum class Mode {
        Complete,   // status line, headers with Content-Length, the whole body
        Stall,      // nothing at all for `stall_ms`, then the connection is dropped
        Truncated,  // Content-Length of `declared_length`, the body, then the connection closes
        UntilClose, // no Content-Length: the body ends when the connection closes
        Chunked,    // chunked encoding: `stream_bytes` of "x", sent as the client reads them
    };
    Mode mode = Mode::Complete;
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int stall_ms = 0;
    qint64 declared_length = -1;
    qint64 stream_bytes = 0;

    static StandInReply json(QByteArray body);
    // A recorded answer from tests/data/musicbrainz/.
    static StandInReply fixture(const QString& file_name);
    static StandInReply error(int status, QByteArray reason);
    static StandInReply redirect(QByteArray location, int status = 301);
    static StandInReply stall(int stall_ms);
    static StandInReply truncated(QByteArray body, qint64 declared_length);
    static StandInReply until_close(QByteArray body);
    static StandInReply chunked(qint64 stream_bytes);
};

// A local stand-in of the MusicBrainz search interface for tests: an HTTP/1.1 server on
// 127.0.0.1 (port chosen at run time, plain or TLS) on its own thread. It logs every request
// with its headers and arrival time and answers from routes set by the test; anything else gets
// an empty search answer (404 outside /ws/2/artist/ and /ws/2/recording/).
class MusicBrainzStandIn {
public:
    enum class Scheme { Http, Https };
    using Responder = std::function<StandInReply(const StandInRequest&)>;

    explicit MusicBrainzStandIn(Scheme scheme = Scheme::Http);
    ~MusicBrainzStandIn();
    MusicBrainzStandIn(const MusicBrainzStandIn&) = delete;
    MusicBrainzStandIn& operator=(const MusicBrainzStandIn&) = delete;

    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT" (the certificate names the address, so
    // no test depends on name resolution).
    QString root() const;
    quint16 port() const { return port_; }

    // Answers requests whose target (path, "?", query) is exactly `target`.
    void route(const QByteArray& target, StandInReply reply);
    // Answers the requests no route takes.
    void set_responder(Responder responder);

    // Body bytes of chunked answers handed to the network so far.
    qint64 streamed_bytes() const;

    std::vector<StandInRequest> requests() const;
    void clear_requests();

private:
    // Logs the request and picks its answer (runs on the server thread).
    StandInReply answer(const StandInRequest& request);

    Scheme scheme_;
    quint16 port_ = 0;
    std::unique_ptr<QThread> thread_;
    QObject* server_ = nullptr; // lives on thread_
    mutable std::mutex mutex_;
    std::vector<std::pair<QByteArray, StandInReply>> routes_;
    Responder responder_;
    std::vector<StandInRequest> requests_;
};

// While it lives, this process trusts the stand-in's TLS certificate: the default TLS
// configuration gains the test authority. Certificate checks stay on.
class TrustedTestAuthority {
public:
    TrustedTestAuthority();
    ~TrustedTestAuthority();

private:
    std::unique_ptr<QSslConfiguration> saved_;
};

class TestEnvironment;
// Installs a fresh database manager whose INI files point the MusicBrainz client at
// `service_root`, with the schema created.
void install_database_with_musicbrainz_root(TestEnvironment& environment,
                                            const QString& service_root);

// Checks the logged arrival times: each request came at least `min_seconds` after the one
// before.
void expect_spaced(const std::vector<StandInRequest>& requests, double min_seconds);

// The empty answer of a search path: no candidates.
QByteArray empty_search_answer(const QByteArray& path);

} // namespace vq::test
