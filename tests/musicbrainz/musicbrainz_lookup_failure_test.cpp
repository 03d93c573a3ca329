#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_rate_limit.h"
#include "app/musicbrainz/musicbrainz_service.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/musicbrainz_service_fixture.h"
#include "support/core/qt_print.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

using test::StandInReply;

// Artist reasons carry the algorithm marker even for a failure, and a cached artist row without it
// would be asked again. The recording failure further down is compared without a marker.
const QString ARTIST_FAILURE = QString(LOOKUP_ALGORITHM_MARKER) + u": MusicBrainz lookup failed."_s;

// The time-outs are shortened, so a stall costs half a second.
class MusicBrainzLookupFailureTest : public test::MusicBrainzServiceFixture {
protected:
    // The cap cuts the real wait only: requested_timeouts_ms still shows what the service asked
    // for, hence the 15000 and 20000 expected below. A stall of 5000 ms is far beyond the cap and
    // so ends in a time-out.
    MusicBrainzLookupFailureTest() { transport_.timeout_cap_ms = 500; }

    // Passes only when the lookup throws an Error of kind InterruptedError. A lookup that returns
    // normally, even with an ERROR result, counts as not stopped.
    void expect_interrupted(const std::function<void()>& lookup) {
        try {
            lookup();
            ADD_FAILURE() << "the lookup was not stopped";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), "InterruptedError") << e.message().toStdString();
        }
    }
};

TEST_F(MusicBrainzLookupFailureTest, EachFailureIsStoredOnceAsErrorAndNeverRetried) {
    struct Case {
        QString artist;
        StandInReply reply;
        QString error_message;
    };
    // One case for each way an answer can fail: HTTP status, time-out, encoding, JSON syntax and
    // JSON shape. The byte F6 is a Latin-1 letter and cannot occur in UTF-8. For broken JSON only
    // the kind of error is pinned, not the parser's wording.
    const std::vector<Case> cases{
        {u"Unavailable"_s, StandInReply::error(503, "Service Unavailable"),
         u"HTTPError: HTTP Error 503: Service Unavailable"_s},
        {u"Stalling"_s, StandInReply::stall(5000), u"TimeoutError: no complete answer"_s},
        {u"Latin One"_s, StandInReply::json("{\"artists\": [{\"name\": \"Bj\xF6rk\"}]}"),
         u"ValueError: invalid UTF-8 in MusicBrainz answer"_s},
        {u"Malformed"_s, StandInReply::json(R"({"artists": [{"name": )"), u"ValueError: "_s},
        {u"Odd Shape"_s, StandInReply::json(R"({"artists": {"name": "Odd Shape"}})"),
         u"TypeError: 'artists' is not a list"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artist.toStdString());
        stand_in_.route(artist_target(c.artist), c.reply);
        const size_t before = stand_in_.requests().size();
        const MusicBrainzArtistLookupResult failed = service_->lookup_artist(c.artist, false);
        EXPECT_EQ(stand_in_.requests().size(), before + 1) << "retried or went on to variants";
        EXPECT_EQ(failed.status, LOOKUP_ERROR);
        EXPECT_EQ(failed.match_status, NO_MATCH);
        EXPECT_EQ(failed.confidence_score, 0.0);
        EXPECT_EQ(failed.confidence_reason, ARTIST_FAILURE);
        EXPECT_EQ(failed.musicbrainz_artist_id, std::nullopt);
        // Has to be an ASSERT: the next check dereferences the optional.
        ASSERT_TRUE(failed.error_message);
        // Only the beginning is compared, as the message can go on, for example with the requested
        // URL in parentheses.
        EXPECT_TRUE(failed.error_message->startsWith(c.error_message))
            << failed.error_message->toStdString();

        // The repeated lookup must be answered from the ERROR row and equal the first result in
        // everything but from_cache.
        const MusicBrainzArtistLookupResult cached = service_->lookup_artist(c.artist, false);
        EXPECT_EQ(stand_in_.requests().size(), before + 1);
        MusicBrainzArtistLookupResult expected = failed;
        expected.from_cache = true;
        EXPECT_EQ(cached, expected);
    }
    // Five cases leave five rows. None holds a response, not even where a complete but unusable
    // body had arrived.
    EXPECT_EQ(
        count_rows(u"musicbrainz_artist_cache WHERE status = 'ERROR' AND response_json IS NULL"_s),
        static_cast<int>(cases.size()));
    EXPECT_EQ(transport_.requested_timeouts_ms[0], 15000);
    // Failed requests count for the spacing too, so a series of errors does not speed up the
    // requests.
    test::expect_spaced(stand_in_.requests(), MIN_SECONDS_BETWEEN_REQUESTS);
}

// A stop is no answer of the service: it reaches the caller and leaves no ERROR row that later
// runs would reuse.
TEST_F(MusicBrainzLookupFailureTest, AStoppedLookupThrowsAndStoresNothing) {
    using namespace std::chrono_literals;
    stand_in_.route(artist_target(u"Held Back"_s), StandInReply::stall(5000));
    // Declared outside the block so that it outlives the thread, which is joined when the block
    // ends.
    std::stop_source during_request;
    {
        // Waiting for the recorded request makes the stop arrive while the answer is outstanding.
        // The 10 second limit ends the loop if no request ever comes, so the join cannot hang.
        const std::jthread stopper([&] {
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            while (stand_in_.requests().empty() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(5ms);
            during_request.request_stop();
        });
        // Unstopped, the stall would end in a time-out, stored as ERROR.
        expect_interrupted(
            [&] { service_->lookup_artist(u"Held Back"_s, false, during_request.get_token()); });
    }
    // The next request first waits the spacing after the last one; the stop comes in that wait.
    std::stop_source during_wait;
    {
        // The 100 ms must end before the spacing does. Otherwise the recording request would go
        // out and the count below would be 2.
        const std::jthread stopper([&] {
            std::this_thread::sleep_for(100ms);
            during_wait.request_stop();
        });
        expect_interrupted([&] {
            service_->lookup_recording_title(u"Held Back"_s, u"Blue Harbour"_s, std::nullopt,
                                             std::nullopt, false, during_wait.get_token());
        });
    }
    EXPECT_EQ(stand_in_.requests().size(), 1u) << "the stopped wait went on to send";
    // Both tables are checked because the first stop hit an artist lookup and the second a
    // recording lookup.
    EXPECT_EQ(count_rows(u"musicbrainz_artist_cache"_s), 0);
    EXPECT_EQ(count_rows(u"musicbrainz_recording_cache"_s), 0);
}

TEST_F(MusicBrainzLookupFailureTest, RecordingFailureIsStoredWithTheCallersArtist) {
    const QByteArray target =
        "/ws/2/recording/?" + recording_search_query(u"Queen"_s, u"We Will Rock You"_s, u"q-1"_s);
    // The target is built with "Queen" while the lookup passes "queen". The stall is therefore met
    // only if the query uses the known artist name, the fourth argument, and the artist id.
    stand_in_.route(target, StandInReply::stall(5000));
    const auto failed = service_->lookup_recording_title(u"queen"_s, u"We Will Rock You"_s,
                                                         u"q-1"_s, u"Queen"_s, false);
    EXPECT_EQ(failed.status, LOOKUP_ERROR);
    EXPECT_EQ(failed.match_status, NO_MATCH);
    EXPECT_EQ(failed.confidence_reason, "MusicBrainz recording lookup failed.");
    // No answer arrived, so the artist id and name can only be the ones the caller passed in. The
    // recording id stays empty.
    EXPECT_EQ(failed.musicbrainz_artist_id, u"q-1"_s);
    EXPECT_EQ(failed.matched_artist_name, u"Queen"_s);
    EXPECT_EQ(failed.musicbrainz_recording_id, std::nullopt);
    EXPECT_TRUE(failed.error_message.value_or(QString()).startsWith(u"TimeoutError: "_s));
    // Comparing the whole vector also proves that a single request was made.
    EXPECT_EQ(transport_.requested_timeouts_ms, std::vector<int>{20000});

    // Other letter case in the title and the id, and no known artist name, must still lead to the
    // stored row.
    const auto cached = service_->lookup_recording_title(u"Queen"_s, u"we will rock you"_s,
                                                         u"Q-1"_s, std::nullopt, false);
    EXPECT_TRUE(cached.from_cache);
    EXPECT_EQ(cached.status, LOOKUP_ERROR);
    EXPECT_EQ(stand_in_.requests().size(), 1u);
}

TEST_F(MusicBrainzLookupFailureTest, AFailedLaterVariantDiscardsEarlierAnswers) {
    // FLEETWOODMAC finds nothing (a usable NO_MATCH), then the next variant fails.
    stand_in_.route(artist_target(u"Fleetwood Mac"_s), StandInReply::error(502, "Bad Gateway"));
    const auto failed = service_->lookup_artist(u"FLEETWOODMAC"_s, false);
    EXPECT_EQ(stand_in_.requests().size(), 2u);
    // The NO_MATCH of the first variant must not be returned, since it would hide that the search
    // was never completed.
    EXPECT_EQ(failed.status, LOOKUP_ERROR);
    // The URL in the message is that of the variant that failed, not of the text the caller gave.
    EXPECT_EQ(failed.error_message,
              u"HTTPError: HTTP Error 502: Bad Gateway ("_s + stand_in_.root() +
                  u"/ws/2/artist/?"_s +
                  QString::fromLatin1(artist_search_query(u"Fleetwood Mac"_s)) + u')');
}

// A database that cannot take the result (here: locked by another writer, as by an ingest) is
// no MusicBrainz failure: the error reaches the caller and no ERROR row is left to be reused.
TEST_F(MusicBrainzLookupFailureTest, StoreFailuresReachTheCallerAndCacheNothing) {
    stand_in_.route(artist_target(u"Bob Dylan"_s),
                    StandInReply::fixture(u"hqub_artist_bob-dylan_2025.json"_s));
    {
        Connection writer(database_manager().database_path());
        writer.begin_immediate();
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0)
                    service_->lookup_artist(u"Bob Dylan"_s, false);
                else
                    service_->lookup_recording_title(u"Bob Dylan"_s, u"Hurricane"_s, std::nullopt,
                                                     std::nullopt, false);
                ADD_FAILURE() << "the store did not fail";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), "OperationalError");
                EXPECT_TRUE(e.message().contains(u"locked"_s)) << e.message().toStdString();
            }
        }
        // Gives up the write lock, which the last lookup needs to store its row.
        writer.rollback();
    }
    EXPECT_EQ(count_rows(u"musicbrainz_artist_cache"_s), 0);
    EXPECT_EQ(count_rows(u"musicbrainz_recording_cache"_s), 0);

    // The same lookup now succeeds. Three requests are the two whose results were lost and this
    // one; a leftover ERROR row would have answered it without a request.
    const auto stored = service_->lookup_artist(u"Bob Dylan"_s, false);
    EXPECT_EQ(stored.status, LOOKUP_OK);
    EXPECT_EQ(stored.match_status, MATCH_EXACT);
    EXPECT_EQ(stand_in_.requests().size(), 3u);
}

} // namespace
} // namespace vq
