/*
 * Runs a blocking GET by waiting in a local event loop for Qt's asynchronous reply.
 * QtHttpTransport::get() sets one deadline and calls run_exchange() once per hop; that sends a
 * single request and hands back status, Location and body. A time-out, a stop or too large a body
 * aborts the reply from within the loop and is thrown after it ends. Redirects and error statuses
 * are judged in get().
 */
#include "app/musicbrainz/http_transport.h"

#include "app/core/errors.h"
#include "app/core/stop_token.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <optional>

namespace vq {

namespace {

QString shown(const QUrl& url) {
    // toDisplayString() leaves out a password, so none gets into an error message.
    return url.toDisplayString();
}

bool is_https(const QUrl& url) {
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its answer; redirects are not followed here.
struct Exchange {
    int status = 0;
    QByteArray reason;
    QByteArray location;
    QByteArray body;
};

Exchange run_exchange(QNetworkAccessManager& manager, const HttpRequest& request, const QUrl& url,
                      const QDeadlineTimer& deadline) {
    QNetworkRequest network_request(url);
    for (const auto& [name, value] : request.headers)
        network_request.setRawHeader(name, value);
    // With the manual policy Qt hands back a redirect as an ordinary answer, so that get() can
    // check its target first.
    network_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(network_request);
    // With a bounded buffer Qt stops reading once it is full, so the readyRead handler has to
    // empty it for the download to go on.
    reply->setReadBufferSize(HttpTransport::READ_BUFFER_BYTES);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    Exchange exchange;
    std::optional<Error> abort;
    auto end_with = [&](const char* kind, const QString& message) {
        // The first cause is kept: a stop that arrives after the time-out doesn't change the
        // error.
        if (!abort)
            abort = Error(kind, message);
        reply->abort();
    };
    const QString too_large = QStringLiteral("answer of %1 is larger than %2 bytes")
                                  .arg(shown(url))
                                  .arg(HttpTransport::MAX_BODY_BYTES);

    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        end_with("TimeoutError", QStringLiteral("no complete answer from %1 within %2 s")
                                     .arg(shown(request.url))
                                     .arg(request.timeout_ms / 1000.0));
    });
    // A declared length over the limit ends the request before the body is read. An answer without
    // one is caught by the count in the readyRead handler.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > HttpTransport::MAX_BODY_BYTES)
            end_with("ValueError", too_large);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        exchange.body += reply->readAll();
        if (exchange.body.size() > HttpTransport::MAX_BODY_BYTES)
            end_with("ValueError", too_large);
    });
    // The loop is the context of these connections, so they end with it, although the reply lives
    // on until its manager is destroyed.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The stop may come from any thread; the loop's own thread aborts the reply. Declared after
    // the loop, so no stop reaches a loop that is gone.
    const std::stop_callback stop_watch(request.stop, [&] {
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                end_with("InterruptedError",
                         QStringLiteral("the request to %1 was stopped").arg(shown(url)));
            },
            Qt::QueuedConnection);
    });

    // Rounded up, so the time-out never comes before the deadline.
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    // quit() has no effect on a loop that isn't running, so entering it after the reply has
    // finished could wait for good. User input is left for later, while timers and network events
    // are still handled.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    if (abort)
        throw *abort;

    // Takes what came in after the last readyRead, so the size has to be checked once more.
    exchange.body += reply->readAll();
    if (exchange.body.size() > HttpTransport::MAX_BODY_BYTES)
        raise_error("ValueError", too_large);
    // Without any HTTP answer the attribute is missing and the status becomes 0, which the check
    // below treats as a network failure.
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    exchange.location = reply->rawHeader("Location");
    // Error statuses are judged by the caller; anything else Qt reports is a network failure.
    if (reply->error() != QNetworkReply::NoError && exchange.status < 300)
        raise_error("ConnectionError",
                    QStringLiteral("%1 (%2)").arg(reply->errorString(), shown(url)));
    return exchange;
}

} // namespace

HttpResponse QtHttpTransport::get(const HttpRequest& request) {
    throw_if_stop_requested(
        request.stop,
        QStringLiteral("the request to %1 was stopped").arg(request.url.toDisplayString()));
    QNetworkAccessManager manager;
    // The time-out covers the whole exchange, redirects included.
    const QDeadlineTimer deadline(request.timeout_ms, Qt::PreciseTimer);
    QUrl url = request.url;
    for (int redirects = 0;; ++redirects) {
        const Exchange exchange = run_exchange(manager, request, url, deadline);
        if (is_redirect(exchange.status) && !exchange.location.isEmpty()) {
            // Location may be relative, so it is resolved against the URL of this hop, not the
            // first one.
            const QUrl target = url.resolved(QUrl::fromEncoded(exchange.location));
            // Only a move within https keeps the answer as protected as the request was.
            if (!is_https(url) || !is_https(target))
                raise_error("ConnectionError",
                            QStringLiteral("redirect from %1 to %2 refused: only https to https "
                                           "is followed")
                                .arg(shown(url), shown(target)));
            // Checked before following: with a limit of 3, up to four requests are sent and the
            // fourth redirect fails.
            if (redirects == MAX_REDIRECTS)
                raise_error("ConnectionError", QStringLiteral("more than %1 redirects from %2")
                                                   .arg(MAX_REDIRECTS)
                                                   .arg(shown(request.url)));
            url = target;
            continue;
        }
        // A redirect status without a Location also ends here, as an HTTPError.
        if (exchange.status < 200 || exchange.status >= 300)
            raise_error("HTTPError", QStringLiteral("HTTP Error %1: %2 (%3)")
                                         .arg(exchange.status)
                                         .arg(QString::fromLatin1(exchange.reason), shown(url)));
        return {exchange.status, exchange.body};
    }
}

} // namespace vq
