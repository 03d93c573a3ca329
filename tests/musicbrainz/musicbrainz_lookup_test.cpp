#include "app/core/json_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/musicbrainz_service.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/musicbrainz_service_fixture.h"
#include "support/core/qt_print.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

using test::StandInReply;

// Starts the reason of each artist result of the current search. A stored artist row is reused
// only if its reason carries it, as the test with inserted rows shows.
const QString MARKER = QString(LOOKUP_ALGORITHM_MARKER) + u": "_s;
const QString CALEXICO_ID = u"5e372a49-5672-4fb8-ba14-18c90780c4f9"_s;

class MusicBrainzLookupTest : public test::MusicBrainzServiceFixture {};

TEST_F(MusicBrainzLookupTest, ArtistIsStoredOnceAndThenAnsweredFromItsKey) {
    stand_in_.route(artist_target(u"Bob Dylan"_s),
                    StandInReply::fixture(u"hqub_artist_bob-dylan_2025.json"_s));
    // The double space is reduced to one before the query is built, otherwise the route would not
    // match. The key goes further and drops spaces and letter case: "Bob  Dylan" is asked as "Bob
    // Dylan" and stored under "bobdylan".
    const MusicBrainzArtistLookupResult first = service_->lookup_artist(u"Bob  Dylan"_s, false);

    EXPECT_EQ(first.query_artist, "Bob Dylan");
    EXPECT_EQ(first.normalized_query_artist, "bobdylan");
    EXPECT_EQ(first.status, LOOKUP_OK);
    EXPECT_EQ(first.match_status, MATCH_EXACT);
    EXPECT_EQ(first.confidence_score, 1.0);
    EXPECT_EQ(first.confidence_reason,
              MARKER + u"Exact normalized artist match from MusicBrainz using original artist "_s
                       u"text. Original artist text: 'Bob Dylan'. Selected query variant: "_s
                       u"'Bob Dylan'."_s);
    EXPECT_EQ(first.musicbrainz_artist_id, u"72c536dc-7137-4477-a521-567eeb840fa8"_s);
    EXPECT_EQ(first.matched_artist_sort_name, u"Dylan, Bob"_s);
    EXPECT_EQ(first.matched_artist_type, u"Person"_s);
    EXPECT_EQ(first.matched_country, u"US"_s);
    // This is the number MusicBrainz put in its answer, separate from confidence_score, which is
    // the service's own judgement and is 1.0 here.
    EXPECT_EQ(first.score, 100);
    EXPECT_FALSE(first.from_cache);
    EXPECT_EQ(first.error_message, std::nullopt);

    const auto stored =
        row(u"SELECT * FROM musicbrainz_artist_cache WHERE normalized_query_artist = :key"_s,
            u"bobdylan"_s);
    ASSERT_TRUE(stored);
    // The fixture is parsed and passed through json_stored before comparing, so the column is held
    // to the stored JSON form and not to the bytes of the file.
    EXPECT_EQ((*stored)[u"response_json"_s].toString().toStdString(),
              json_stored(read_json_file(u"" VQ_TEST_DATA_DIR
                                         "/musicbrainz/hqub_artist_bob-dylan_2025.json"_s)));
    // Times are stored as text in UTC, in whole seconds and with the offset written as +00:00, not
    // as Z.
    const QRegularExpression iso(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+00:00$"_s);
    EXPECT_TRUE(iso.match((*stored)[u"created_at"_s].toString()).hasMatch());
    // Equal on a first insert only: a later refresh of the row moves updated_at and leaves
    // created_at.
    EXPECT_EQ((*stored)[u"created_at"_s], (*stored)[u"updated_at"_s]);
    EXPECT_EQ((*stored)[u"id"_s].toString().size(), 36);

    // Another spelling of the same key: no request, the stored result.
    const MusicBrainzArtistLookupResult again = service_->lookup_artist(u"bob_dylan"_s, false);
    // Comparing the whole result shows that the row gives back every compared field; only
    // from_cache may differ. The underscore in "bob_dylan" is dropped from the key just as the
    // space was.
    MusicBrainzArtistLookupResult expected = first;
    expected.from_cache = true;
    EXPECT_EQ(again, expected);
    EXPECT_EQ(stand_in_.requests().size(), 1u);
}

TEST_F(MusicBrainzLookupTest, ArtistVariantsStopAtTheFirstExactAnswer) {
    // FLEETWOODMAC: the text itself finds nothing, the known written form finds the group.
    stand_in_.route(artist_target(u"Fleetwood Mac"_s),
                    StandInReply::fixture(u"revsrev_artist_fleetwood_2025.json"_s));
    const MusicBrainzArtistLookupResult result = service_->lookup_artist(u"FLEETWOODMAC"_s, false);

    const auto requests = stand_in_.requests();
    // Has to be an ASSERT, since both requests are indexed next. Their order matters: the caller's
    // own text is tried before the known written form.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, artist_target(u"FLEETWOODMAC"_s));
    EXPECT_EQ(requests[1].target, artist_target(u"Fleetwood Mac"_s));
    EXPECT_EQ(result.match_status, MATCH_EXACT);
    EXPECT_EQ(result.matched_artist_name, u"Fleetwood Mac"_s);
    // The reason names both the original text and the variant that matched, so a match found
    // through another spelling can be recognized from the stored row.
    EXPECT_TRUE(result.confidence_reason.endsWith(
        u"Original artist text: 'FLEETWOODMAC'. Selected query variant: 'Fleetwood Mac'."_s))
        << result.confidence_reason.toStdString();
}

TEST_F(MusicBrainzLookupTest, RecordingsAreKeyedByArtistIdAndNeverAskedAgain) {
    // This is the query after cleaning: the "[2]" is gone from the title, and the known artist
    // name "Calexico" replaces the caller's "calexico".
    stand_in_.route("/ws/2/recording/?" +
                        recording_search_query(u"Calexico"_s, u"Alone Again Or"_s, CALEXICO_ID),
                    StandInReply::fixture(u"hqub_recording_calexico-alone-again-or_2025.json"_s));
    const MusicBrainzRecordingLookupResult found = service_->lookup_recording_title(
        u"calexico"_s, u"Alone Again Or [2]"_s, CALEXICO_ID, u"Calexico"_s, false);

    EXPECT_EQ(found.query_artist, "Calexico");
    EXPECT_EQ(found.query_title, "Alone Again Or");
    // The key joins the artist id and the lower-case title with "::". Unlike an artist key, the
    // title part keeps its spaces.
    EXPECT_EQ(found.normalized_lookup_key, CALEXICO_ID + u"::alone again or"_s);
    EXPECT_EQ(found.status, LOOKUP_OK);
    EXPECT_EQ(found.match_status, MATCH_EXACT);
    EXPECT_EQ(found.musicbrainz_artist_id, CALEXICO_ID);
    EXPECT_EQ(found.matched_artist_name, u"Calexico"_s);
    EXPECT_EQ(found.musicbrainz_recording_id, u"89d8f933-7c31-47c6-8f80-4927e93e7896"_s);
    EXPECT_EQ(found.matched_recording_title, u"Alone Again Or"_s);
    EXPECT_EQ(found.matched_artist_credit_name, u"Calexico"_s);
    EXPECT_EQ(found.score, 100);

    // Title only: the stand-in knows nothing; NO_MATCH is stored and reused all the same.
    const MusicBrainzRecordingLookupResult title_only =
        service_->lookup_recording_title({}, u"x"_s, std::nullopt, std::nullopt, false);
    // With neither an id nor an artist text, the part before the separator is empty.
    EXPECT_EQ(title_only.normalized_lookup_key, "::x");
    EXPECT_EQ(title_only.match_status, NO_MATCH);
    EXPECT_EQ(title_only.confidence_reason, "MusicBrainz returned no recording candidates.");
    // Decoded, the query is recording:"x" alone: without an artist no artist condition is sent,
    // not even an empty one.
    EXPECT_EQ(stand_in_.requests().back().target,
              "/ws/2/recording/?query=recording%3A%22x%22&fmt=json&limit=10");

    // The identifier's letter case and the title's noise do not change the keys.
    const auto cached_found = service_->lookup_recording_title(
        u"Someone Else"_s, u"alone again or"_s, CALEXICO_ID.toUpper(), std::nullopt, false);
    // A blank artist text gives the same empty first part as no text at all, and "- x -" is
    // cleaned to "x", so the key is "::x" again.
    const auto cached_title_only =
        service_->lookup_recording_title(u" "_s, u"- x -"_s, std::nullopt, std::nullopt, false);
    // The artist text "Someone Else" has no effect here: once an id is given, the key is built
    // from the id and the title.
    EXPECT_TRUE(cached_found.from_cache);
    EXPECT_EQ(cached_found.musicbrainz_recording_id, found.musicbrainz_recording_id);
    EXPECT_TRUE(cached_title_only.from_cache);
    EXPECT_EQ(cached_title_only.match_status, NO_MATCH);
    // Four lookups, two requests: the found recording and the NO_MATCH were each asked once.
    EXPECT_EQ(stand_in_.requests().size(), 2u);
}

TEST_F(MusicBrainzLookupTest, EvaluationGoesThroughTheCachedLookups) {
    // The artist query keeps the hypothesis's lower-case spelling, so the route must have it too.
    stand_in_.route(
        artist_target(u"calexico"_s),
        StandInReply::json(R"({"artists": [{"id": "5e372a49-5672-4fb8-ba14-18c90780c4f9", )"
                           R"("name": "Calexico", "score": 100}]})"));
    // The recording query uses the name and id from the artist answer together with the
    // hypothesis's own title. The artist lookup therefore has to come first.
    stand_in_.route("/ws/2/recording/?" +
                        recording_search_query(u"Calexico"_s, u"alone again or"_s, CALEXICO_ID),
                    StandInReply::fixture(u"hqub_recording_calexico-alone-again-or_2025.json"_s));
    const HypothesisEvaluation from_name = evaluate_hypothesis(
        *service_, {ARTIST_TITLE, u"calexico"_s, u"alone again or"_s, u"name"_s});
    EXPECT_EQ(from_name.hypothesis_status, AUTO_SAFE);
    EXPECT_EQ(from_name.confidence_score, 1.0);
    EXPECT_EQ(from_name.title_candidate, "Alone Again Or"); // MusicBrainz's spelling
    EXPECT_FALSE(from_name.from_cache);

    // Another kind of hypothesis in another spelling leads to the same two keys, so the request
    // count stays at 2.
    const HypothesisEvaluation from_folder = evaluate_hypothesis(
        *service_, {FOLDER_ARTIST_TITLE, u"Calexico"_s, u"Alone Again Or"_s, u"folder"_s});
    EXPECT_EQ(from_folder.hypothesis_status, AUTO_SAFE);
    EXPECT_TRUE(from_folder.from_cache);
    EXPECT_EQ(stand_in_.requests().size(), 2u);
}

TEST_F(MusicBrainzLookupTest, OnlyRowsOfAnOlderSearchAndForcedLookupsAreAskedAgain) {
    // Writes a row past the service, with a fixed old date and the key itself as query_artist, so
    // that a later refresh shows in each of these columns.
    auto insert = [](const QString& key, const QString& reason) {
        database_manager().session_scope([&](Session& session) {
            session.run(u"INSERT INTO musicbrainz_artist_cache (id, query_artist, "
                        u"normalized_query_artist, status, match_status, confidence_score, "
                        u"confidence_reason, created_at, updated_at) VALUES (:id, :key, :key, "
                        u"'OK', 'WEAK', 0.45, :reason, :at, :at)"_s,
                        {{u"id"_s, u"old-"_s + key},
                         {u"key"_s, key},
                         {u"reason"_s, reason},
                         {u"at"_s, u"2020-01-01T00:00:00+00:00"_s}});
        });
    };
    insert(u"gloomypines"_s, u"Weak match from an older search."_s);
    // The two rows differ in what decides about reuse: this reason has the marker of the current
    // search, the one before does not.
    insert(u"ventanaroja"_s, MARKER + u"MusicBrainz returned a candidate."_s);
    const StandInReply gloomy_pines = StandInReply::json(
        R"({"artists": [{"id": "gp-1", "name": "Gloomy Pines", "score": 100}]})");
    // Both spellings need a route: the refresh asks for the first, the forced lookup for the
    // second.
    stand_in_.route(artist_target(u"Gloomy Pines"_s), gloomy_pines);
    stand_in_.route(artist_target(u"The Gloomy Pines"_s), gloomy_pines);

    // Neither the date of 2020 nor the weak match makes the row outdated. The marker alone is
    // enough for reuse.
    EXPECT_TRUE(service_->lookup_artist(u"Ventana Roja"_s, false).from_cache);
    EXPECT_EQ(service_->lookup_artist(u"Ventana Roja"_s, false).match_status, MATCH_WEAK);
    EXPECT_TRUE(stand_in_.requests().empty());

    const auto refreshed = service_->lookup_artist(u"Gloomy_Pines"_s, false);
    EXPECT_FALSE(refreshed.from_cache);
    EXPECT_EQ(refreshed.match_status, MATCH_EXACT);
    const QString select =
        u"SELECT * FROM musicbrainz_artist_cache WHERE normalized_query_artist = :key"_s;
    const auto updated = row(select, u"gloomypines"_s);
    ASSERT_TRUE(updated);
    // The refresh updates the row in place: id and created_at survive, while the query text, the
    // match and updated_at are replaced.
    EXPECT_EQ((*updated)[u"id"_s].toString(), "old-gloomypines");
    EXPECT_EQ((*updated)[u"created_at"_s].toString(), "2020-01-01T00:00:00+00:00");
    EXPECT_NE((*updated)[u"updated_at"_s].toString(), "2020-01-01T00:00:00+00:00");
    EXPECT_EQ((*updated)[u"query_artist"_s].toString(), "Gloomy Pines");
    EXPECT_EQ((*updated)[u"musicbrainz_artist_id"_s].toString(), "gp-1");

    // A forced lookup asks even for a good row.
    service_->lookup_artist(u"The Gloomy Pines"_s, true);
    // One request for the outdated row and one for the forced lookup; the two lookups of "Ventana
    // Roja" added none.
    EXPECT_EQ(stand_in_.requests().size(), 2u);
    // "The Gloomy Pines" has the key "gloomypines" as well, because the leading article is
    // dropped. The forced lookup thus overwrites the same row instead of adding a second.
    EXPECT_EQ(row(select, u"gloomypines"_s).value()[u"query_artist"_s].toString(),
              "The Gloomy Pines");
}

TEST_F(MusicBrainzLookupTest, TextsWithoutAKeySendAndStoreNothing) {
    // Spaces, punctuation and underscores all vanish in normalization, so these texts would share
    // one empty key.
    for (const QString& text : {u"   "_s, u"!!!"_s, u"___"_s}) {
        const auto result = service_->lookup_artist(text, false);
        EXPECT_EQ(result.status, LOOKUP_INVALID) << text.toStdString();
        // The refused text is returned as it was given, blanks included.
        EXPECT_EQ(result.query_artist, text);
        EXPECT_EQ(result.confidence_reason, "Artist name is empty after normalization.");
    }
    // The bracketed number is removed as noise and nothing remains. A valid artist does not make
    // up for the missing title.
    const auto title = service_->lookup_recording_title(u"Bob Dylan"_s, u" [3] "_s, std::nullopt,
                                                        std::nullopt, false);
    EXPECT_EQ(title.status, LOOKUP_INVALID);
    EXPECT_EQ(title.confidence_reason, "Title is empty after normalization.");
    EXPECT_TRUE(stand_in_.requests().empty());
    // The sum of both counts is zero only if both tables are empty, so one value covers the artist
    // and the recording lookups.
    EXPECT_EQ(database_manager()
                  .session_scope([](Session& session) {
                      return session.scalar(
                          u"SELECT (SELECT COUNT(*) FROM musicbrainz_artist_cache) + "
                          u"(SELECT COUNT(*) FROM musicbrainz_recording_cache)"_s);
                  })
                  .toInt(),
              0);
}

} // namespace
} // namespace vq
