#include "app/core/errors.h"
#include "app/musicbrainz/http_transport.h"
#include "support/core/musicbrainz_stand_in.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace vq {
namespace {

using test::MusicBrainzStandIn;
using test::StandInReply;

constexpr qint64 LIMIT = HttpTransport::MAX_BODY_BYTES;

// Builds a new transport for each call, so no connection or other transport state passes from one
// request to the next.
HttpResponse fetch(const QString& url, int timeout_ms = 5000, std::stop_token stop = {}) {
    QtHttpTransport transport;
    return transport.get({QUrl(url), {{"Accept", "application/json"}}, timeout_ms, stop});
}

// The kind and message of the failure of a fetch.
std::pair<std::string, QString> failure_of(const QString& url, int timeout_ms = 5000,
                                           std::stop_token stop = {}) {
    try {
        fetch(url, timeout_ms, stop);
    } catch (const Error& e) {
        return {e.kind(), e.message()};
    }
    // Returned when nothing was thrown; a test that expects a failure then reports "none" against
    // the kind it wanted.
    return {"none", {}};
}

TEST(HttpTransport, ReturnsWholeBodiesUpToTheLimit) {
    MusicBrainzStandIn stand_in;
    // Exactly the limit must still pass; the next test sends one byte more and must fail. Both
    // ways of ending a body are tried, a declared length and a closed connection, since in the
    // second the size is unknown until the end.
    const QByteArray at_limit(LIMIT, 'x');
    stand_in.route("/small", StandInReply::json(R"({"artists": []})"));
    stand_in.route("/at-limit", StandInReply::json(at_limit));
    stand_in.route("/at-limit-until-close", StandInReply::until_close(at_limit));

    const HttpResponse small = fetch(stand_in.root() + "/small");
    EXPECT_EQ(small.status, 200);
    EXPECT_EQ(small.body, R"({"artists": []})");
    EXPECT_EQ(fetch(stand_in.root() + "/at-limit").body.size(), LIMIT);
    EXPECT_EQ(fetch(stand_in.root() + "/at-limit-until-close").body.size(), LIMIT);
    // Asserted because the next line indexes the first request.
    ASSERT_EQ(stand_in.requests().size(), 3u);
    EXPECT_EQ(stand_in.requests()[0].header("Accept"), "application/json");
}

TEST(HttpTransport, EachFailureIsOneRequestWithItsReason) {
    MusicBrainzStandIn stand_in;
    MusicBrainzStandIn other; // a second host for redirects
    const QByteArray over_limit(LIMIT + 1, 'x');
    const QByteArray other_http = other.root().toUtf8() + "/target";
    const QByteArray other_https =
        "https://127.0.0.1:" + QByteArray::number(other.port()) + "/target";
    struct Case {
        QByteArray path;
        StandInReply reply;
        std::string kind;
        QString message_part;
    };
    // The stall of 3000 ms is well beyond the 500 ms time-out used below, which the message gives
    // as 0.5 s. The two too-large rows differ in whether the length is known up front. The last
    // two rows show that a request begun over plain HTTP follows no redirect, not even to https.
    const std::vector<Case> cases{
        {"/unavailable", StandInReply::error(503, "Service Unavailable"), "HTTPError",
         "HTTP Error 503: Service Unavailable"},
        {"/missing", StandInReply::error(404, "Not Found"), "HTTPError", "HTTP Error 404"},
        {"/stall", StandInReply::stall(3000), "TimeoutError", "within 0.5 s"},
        {"/truncated", StandInReply::truncated(R"({"artists": [)", 4000), "ConnectionError", ""},
        {"/declared-too-large", StandInReply::json(over_limit), "ValueError",
         "larger than 8388608"},
        {"/too-large", StandInReply::until_close(over_limit), "ValueError", "larger than 8388608"},
        {"/to-http", StandInReply::redirect(other_http), "ConnectionError", "refused"},
        {"/to-https", StandInReply::redirect(other_https, 302), "ConnectionError", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for every case, so the count of 1 below belongs to this path alone and proves
        // that no failure was retried.
        stand_in.clear_requests();
        stand_in.route(c.path, c.reply);
        const auto [kind, message] = failure_of(stand_in.root() + c.path, 500);
        EXPECT_EQ(kind, c.kind) << message.toStdString();
        EXPECT_TRUE(message.contains(c.message_part)) << message.toStdString();
        EXPECT_EQ(stand_in.requests().size(), 1u);
    }
    EXPECT_TRUE(other.requests().empty()) << "a plain-http redirect was followed";
}

TEST(HttpTransport, AnAnswerWithoutLengthStopsAtTheLimitWithoutReadingFarAhead) {
    MusicBrainzStandIn stand_in;
    // 8 times the limit of 8 MiB is 64 MiB. The bound below is 24 MiB, so a client that read
    // everything would miss it by far while normal buffering fits.
    constexpr qint64 STREAMED = 8 * LIMIT;
    stand_in.route("/endless", StandInReply::chunked(STREAMED));
    const auto [kind, message] = failure_of(stand_in.root() + "/endless");
    EXPECT_EQ(kind, "ValueError");
    EXPECT_TRUE(message.contains("larger than 8388608")) << message.toStdString();
    // Unbounded, Qt read the whole stream ahead; now only the read buffer and the sockets' own
    // buffers (a few MiB) pass the limit.
    EXPECT_LT(stand_in.streamed_bytes(), 3 * LIMIT) << "read far beyond the limit";
}

TEST(HttpTransport, ATimeOutNeverComesBeforeItsTime) {
    MusicBrainzStandIn stand_in;
    stand_in.route("/stall", StandInReply::stall(5000));
    // The stall of 5000 ms outlasts all three values, so the time-out is what ends the wait. Just
    // the lower bound is checked, because a busy machine may be late but must never be early.
    for (const int timeout_ms : {230, 470, 610}) {
        SCOPED_TRACE(timeout_ms);
        const auto start = std::chrono::steady_clock::now();
        const auto [kind, message] = failure_of(stand_in.root() + "/stall", timeout_ms);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(kind, "TimeoutError") << message.toStdString();
        EXPECT_GE(waited, std::chrono::milliseconds(timeout_ms));
    }
}

TEST(HttpTransport, AStopEndsTheWaitForAnAnswer) {
    MusicBrainzStandIn stand_in;
    // Held for longer than the 20 s time-out, so neither an answer nor a closed stall can end the
    // wait before the stop does.
    stand_in.route("/held", StandInReply::stall(30000));

    std::stop_source stopped_before;
    stopped_before.request_stop();
    EXPECT_EQ(failure_of(stand_in.root() + "/held", 20000, stopped_before.get_token()).first,
              "InterruptedError");
    EXPECT_TRUE(stand_in.requests().empty()) << "a stopped request was sent";

    // Declared before the thread that uses it by reference. The jthread is destroyed first and
    // joins then, so source and stand_in outlive its loop.
    std::stop_source source;
    std::jthread stopper([&] {
        // Stops once the request is waiting for its answer (or after 10 s, so a failing
        // request cannot hold the test).
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (stand_in.requests().empty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        source.request_stop();
    });
    // Without the stop this would end only with the 20 s time-out, as TimeoutError.
    const auto [kind, message] = failure_of(stand_in.root() + "/held", 20000, source.get_token());
    EXPECT_EQ(kind, "InterruptedError") << message.toStdString();
    EXPECT_TRUE(message.contains("/held")) << message.toStdString();
}

TEST(HttpTransport, FollowsAtMostThreeRedirectsWithinHttps) {
    // Must live as long as the HTTPS requests below; the certificate test further down creates
    // none and is refused.
    const test::TrustedTestAuthority trusted;
    MusicBrainzStandIn stand_in(MusicBrainzStandIn::Scheme::Https);
    MusicBrainzStandIn plain;
    const QByteArray https = stand_in.root().toUtf8();
    stand_in.route("/answer", StandInReply::json(R"({"ok": true})"));
    // hop1 to hop2 to hop3 to answer makes three redirects, so 4 requests arrive. The hops mix
    // several redirect codes and one relative address, which is resolved against the current host.
    stand_in.route("/hop1", StandInReply::redirect(https + "/hop2"));
    stand_in.route("/hop2", StandInReply::redirect("/hop3", 307)); // relative
    stand_in.route("/hop3", StandInReply::redirect(https + "/answer", 308));
    stand_in.route("/loop", StandInReply::redirect(https + "/loop", 302));
    stand_in.route("/down", StandInReply::redirect(plain.root().toUtf8() + "/answer"));

    EXPECT_EQ(fetch(stand_in.root() + "/answer").body, R"({"ok": true})");
    stand_in.clear_requests();
    EXPECT_EQ(fetch(stand_in.root() + "/hop1").body, R"({"ok": true})");
    EXPECT_EQ(stand_in.requests().size(), 4u);

    stand_in.clear_requests();
    const auto [loop_kind, loop_message] = failure_of(stand_in.root() + "/loop");
    EXPECT_EQ(loop_kind, "ConnectionError") << loop_message.toStdString();
    EXPECT_EQ(stand_in.requests().size(), 4u); // the request and three redirects

    const auto [down_kind, down_message] = failure_of(stand_in.root() + "/down");
    EXPECT_EQ(down_kind, "ConnectionError");
    EXPECT_TRUE(down_message.contains("refused")) << down_message.toStdString();
    EXPECT_TRUE(plain.requests().empty());
}

TEST(HttpTransport, RefusesAnUntrustedCertificate) {
    MusicBrainzStandIn stand_in(MusicBrainzStandIn::Scheme::Https);
    const auto [kind, message] = failure_of(stand_in.root() + "/answer");
    EXPECT_EQ(kind, "ConnectionError");
    EXPECT_FALSE(message.isEmpty());
    // The handshake fails before any HTTP is exchanged, which is why the path needs no route.
    EXPECT_TRUE(stand_in.requests().empty());
}

} // namespace
} // namespace vq
