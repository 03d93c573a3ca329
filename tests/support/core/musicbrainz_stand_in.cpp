/*
 * Runs a scripted HTTP server inside the test process, so that client code meets real sockets,
 * delays and broken answers. A StandInServer on its own thread collects a request head, parses it
 * and asks MusicBrainzStandIn::answer for a reply, which it writes in the way the reply's mode
 * demands. The test thread sets routes and reads the log while the server thread uses them, so one
 * mutex guards both. The remaining helpers provide the TLS trust and the database settings that
 * lead a client here.
 */
#include "musicbrainz_stand_in.h"

#include "app/database/database_manager.h"
#include "test_environment.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace vq::test {

namespace {

QByteArray read_test_file(const QString& relative_path) {
    QFile file(QStringLiteral(VQ_TEST_DATA_DIR "/") + relative_path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test data " << relative_path.toStdString();
    return file.readAll();
}

QSslConfiguration server_tls_configuration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(
        QSslCertificate(read_test_file(QStringLiteral("tls/stand_in_cert.pem")), QSsl::Pem));
    configuration.setPrivateKey(
        QSslKey(read_test_file(QStringLiteral("tls/stand_in_key.pem")), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    return configuration;
}

// Parses the head of one request ("\r\n\r\n" already found).
StandInRequest parse_head(const QByteArray& head, std::chrono::steady_clock::time_point arrival) {
    StandInRequest request;
    request.arrival = arrival;
    // Splitting at the line feed leaves the carriage return behind, which trimmed() removes.
    // value() yields an empty array for an absent index, so a malformed request line gives empty
    // fields instead of an out-of-range access.
    const QList<QByteArray> lines = head.split('\n');
    request.request_line = lines.value(0).trimmed();
    const QList<QByteArray> parts = request.request_line.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    // The first question mark divides the target: "/ws/2/artist/?query=a" gives the path
    // "/ws/2/artist/" and the query "query=a".
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

// A negative content_length leaves the Content-Length header out, which the until-close and
// chunked answers rely on; zero is still written, as for an empty body. A Content-Type among the
// reply's own headers suppresses the JSON default.
QByteArray response_head(const StandInReply& reply, qint64 content_length) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool has_type = false;
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        has_type = has_type || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!has_type)
        head += "Content-Type: application/json; charset=utf-8\r\n";
    if (content_length >= 0)
        head += "Content-Length: " + QByteArray::number(content_length) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

// The server object on the stand-in's thread: one request per connection.
class StandInServer : public QObject {
public:
    using Handler = std::function<StandInReply(const StandInRequest&)>;

    StandInServer(bool tls, Handler handler) : handler_(std::move(handler)) {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(server_tls_configuration());
            server_ = server;
        } else {
            server_ = new QTcpServer(this);
        }
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                serve(socket);
        });
        if (!server_->listen(QHostAddress::LocalHost, 0))
            ADD_FAILURE() << "stand-in cannot listen: " << server_->errorString().toStdString();
    }

    quint16 port() const { return server_->serverPort(); }
    qint64 streamed() const { return streamed_; }

private:
    void serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The head may arrive in several pieces, so the buffer and the time of the first piece
        // must outlive a single readyRead call; the shared pointers keep them with the connection.
        auto buffer = std::make_shared<QByteArray>();
        auto arrival = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, arrival] {
            if (!*arrival)
                *arrival = std::chrono::steady_clock::now();
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Without this, bytes that arrive later would find the same head in the buffer again
            // and trigger a second reply.
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            send(socket, handler_(parse_head(buffer->left(end), **arrival)));
        });
    }

    void send(QTcpSocket* socket, const StandInReply& reply) {
        switch (reply.mode) {
        case StandInReply::Mode::Stall:
            // The socket is the timer's context, so when the client hangs up first and the socket
            // is deleted, the abort is dropped with it.
            QTimer::singleShot(reply.stall_ms, socket, [socket] { socket->abort(); });
            return;
        case StandInReply::Mode::Complete:
            socket->write(response_head(reply, reply.body.size()) + reply.body);
            break;
        case StandInReply::Mode::Truncated:
            // With a body of 5 bytes and a declared_length of 100, the client still waits for 95
            // bytes when the connection closes.
            socket->write(response_head(reply, reply.declared_length) + reply.body);
            break;
        case StandInReply::Mode::UntilClose:
            socket->write(response_head(reply, -1) + reply.body);
            break;
        case StandInReply::Mode::Chunked:
            stream_chunks(socket, reply);
            return;
        }
        socket->disconnectFromHost(); // after the buffered bytes are written
    }

    // Writes the next chunk whenever the socket has passed on what it holds, so the bytes sent
    // follow what the client reads; a client that stops reading holds the stream back.
    static constexpr qint64 CHUNK = 64 * 1024;

    // A stream of 100000 bytes goes out as one chunk of 65536 (size line "10000") and one of 34464
    // ("86a0"), then the zero-sized chunk that ends the encoding. The second chunk waits until
    // fewer than 65536 bytes are buffered.
    void stream_chunks(QTcpSocket* socket, const StandInReply& reply) {
        StandInReply head = reply;
        head.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        socket->write(response_head(head, -1));
        // The count is shared because write_more is copied into the connection below and runs on
        // after this call has returned, when `reply` may be gone.
        auto left = std::make_shared<qint64>(reply.stream_bytes);
        auto write_more = [this, socket, left] {
            while (socket->bytesToWrite() < CHUNK && *left > 0) {
                const qint64 size = std::min(CHUNK, *left);
                *left -= size;
                socket->write(QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'x') +
                              "\r\n");
                streamed_ += size;
            }
            // The -1 marks the end as sent: bytesWritten fires again for the closing chunk, and a
            // negative count meets neither condition, so the terminator is not written twice.
            if (*left == 0) {
                *left = -1;
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, write_more);
        write_more();
    }

    Handler handler_;
    QTcpServer* server_ = nullptr;
    // Written on the server thread and read from the test thread through streamed_bytes(), hence
    // atomic.
    std::atomic<qint64> streamed_{0};
};

} // namespace

QByteArray StandInRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

StandInReply StandInReply::json(QByteArray body) {
    StandInReply reply;
    reply.body = std::move(body);
    return reply;
}

StandInReply StandInReply::fixture(const QString& file_name) {
    return json(read_test_file(QStringLiteral("musicbrainz/") + file_name));
}

StandInReply StandInReply::error(int status, QByteArray reason) {
    StandInReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = R"({"error": "stand-in error"})";
    return reply;
}

// The body stays empty, so the client gets the Location header with a Content-Length of 0.
StandInReply StandInReply::redirect(QByteArray location, int status) {
    StandInReply reply;
    reply.status = status;
    reply.reason = "Moved";
    reply.headers = {{"Location", std::move(location)}};
    return reply;
}

StandInReply StandInReply::stall(int stall_ms) {
    StandInReply reply;
    reply.mode = Mode::Stall;
    reply.stall_ms = stall_ms;
    return reply;
}

StandInReply StandInReply::truncated(QByteArray body, qint64 declared_length) {
    StandInReply reply = json(std::move(body));
    reply.mode = Mode::Truncated;
    reply.declared_length = declared_length;
    return reply;
}

StandInReply StandInReply::chunked(qint64 stream_bytes) {
    StandInReply reply;
    reply.mode = Mode::Chunked;
    reply.stream_bytes = stream_bytes;
    return reply;
}

StandInReply StandInReply::until_close(QByteArray body) {
    StandInReply reply = json(std::move(body));
    reply.mode = Mode::UntilClose;
    return reply;
}

void expect_spaced(const std::vector<StandInRequest>& requests, double min_seconds) {
    for (size_t i = 1; i < requests.size(); ++i) {
        const std::chrono::duration<double> gap = requests[i].arrival - requests[i - 1].arrival;
        EXPECT_GE(gap.count(), min_seconds)
            << "request " << i << ": " << requests[i].request_line.toStdString();
    }
}

QByteArray empty_search_answer(const QByteArray& path) {
    const QByteArray list = path == "/ws/2/recording/" ? "recordings" : "artists";
    return R"({"created": "2026-01-01T00:00:00.000Z", "count": 0, "offset": 0, ")" + list +
           R"(": []})";
}

// The server is built by a call that runs on the new thread, so its sockets belong there. The call
// blocks until port_ and server_ are set, so root() and port() can be used as soon as the
// constructor returns.
MusicBrainzStandIn::MusicBrainzStandIn(Scheme scheme)
    : scheme_(scheme), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("musicbrainz-stand-in"));
    thread_->start();
    auto* context = new QObject;
    context->moveToThread(thread_.get());
    QMetaObject::invokeMethod(
        context,
        [this, context] {
            auto* server = new StandInServer(scheme_ == Scheme::Https,
                                             [this](const StandInRequest& r) { return answer(r); });
            port_ = server->port();
            server_ = server;
            delete context;
        },
        Qt::BlockingQueuedConnection);
}

MusicBrainzStandIn::~MusicBrainzStandIn() {
    // Deferred deletions run when the thread finishes, on that thread.
    server_->deleteLater();
    thread_->quit();
    // Waiting here keeps the mutex, the routes and the log alive until the server thread can no
    // longer call answer().
    thread_->wait();
}

QString MusicBrainzStandIn::root() const {
    return (scheme_ == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http")) +
           QStringLiteral("://127.0.0.1:") + QString::number(port_);
}

// Routes are tried in the order they were added and the first match wins, so a second route for
// the same target has no effect.
void MusicBrainzStandIn::route(const QByteArray& target, StandInReply reply) {
    const std::lock_guard lock(mutex_);
    routes_.emplace_back(target, std::move(reply));
}

void MusicBrainzStandIn::set_responder(Responder responder) {
    const std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

qint64 MusicBrainzStandIn::streamed_bytes() const {
    return static_cast<StandInServer*>(server_)->streamed();
}

std::vector<StandInRequest> MusicBrainzStandIn::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void MusicBrainzStandIn::clear_requests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

// The default configuration is shared by the whole process. The destructor puts the saved copy
// back, so objects whose lifetimes overlap must end in reverse order of creation.
TrustedTestAuthority::TrustedTestAuthority()
    : saved_(std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration())) {
    QSslConfiguration configuration = *saved_;
    configuration.addCaCertificates(QSslCertificate::fromData(
        read_test_file(QStringLiteral("tls/stand_in_ca.pem")), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TrustedTestAuthority::~TrustedTestAuthority() {
    QSslConfiguration::setDefaultConfiguration(*saved_);
}

void install_database_with_musicbrainz_root(TestEnvironment& environment,
                                            const QString& service_root) {
    const QString program = environment.make_program_folder();
    write_file(program + QStringLiteral("/config/local.ini"),
               "[MUSICBRAINZ]\nSERVICE_ROOT = " + service_root.toUtf8() +
                   "\nCONTACT = tests@users.invalid\n");
    set_database_manager_for_tests(std::make_unique<DatabaseManager>(program));
    database_manager().initialize_database();
}

StandInReply MusicBrainzStandIn::answer(const StandInRequest& request) {
    Responder responder;
    {
        const std::lock_guard lock(mutex_);
        // Logged before a reply is chosen, so once the client has its answer the request is
        // already in requests().
        requests_.push_back(request);
        for (const auto& [target, reply] : routes_) {
            if (target == request.target)
                return reply;
        }
        // Copied so that it can run after the lock is released: the mutex is not recursive, and a
        // responder that calls requests() or route() would deadlock under it.
        responder = responder_;
    }
    if (responder)
        return responder(request);
    if (request.path == "/ws/2/artist/" || request.path == "/ws/2/recording/")
        return StandInReply::json(empty_search_answer(request.path));
    return StandInReply::error(404, "Not Found");
}

} // namespace vq::test
