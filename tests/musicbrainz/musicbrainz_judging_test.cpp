/*
 * Checks how MusicBrainz answers become a match class, a confidence and a reason text, for artists
 * and for recordings. Small builders make JSON answers in the shape the judging functions read,
 * and tables of cases run through one loop per test, with the case name or input printed on
 * failure. Artist answers are judged one query variant at a time and the attempts are then
 * compared, while the recordings within one answer compete directly. Answers read from data files
 * cover differences between older and newer replies, and the last test covers lookups refused
 * because a name or title is empty after normalization.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/musicbrainz_judging.h"
#include "app/musicbrainz/musicbrainz_lookup_results.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/qt_print.h"

#include <gtest/gtest.h>

using namespace vq;
using namespace Qt::StringLiterals;

namespace {

// The directory is joined to the path at compile time, so VQ_TEST_DATA_DIR has to be defined as a
// string literal.
Json recorded(const char* name) {
    return read_json_file(QStringLiteral(VQ_TEST_DATA_DIR "/musicbrainz/") +
                          QLatin1StringView(name));
}

Json artists(Json candidates) {
    return Json{{"created", "2024-01-01T00:00:00.000Z"}, {"artists", std::move(candidates)}};
}

// The score is JSON rather than int so that cases can pass 94.9, "96", "high" or true and pin down
// how it is read. The identifier is fixed, so a test that tells candidates apart by identifier
// builds its own objects.
Json artist(const char* name, Json score) {
    return Json{{"id", "a-1"}, {"name", name}, {"score", std::move(score)}};
}

// Without the last argument the credit is an empty list, which stands for a recording credited to
// nobody.
Json recording(const char* id, const char* title, int score, Json credit = Json::array()) {
    return Json{
        {"id", id}, {"title", title}, {"score", score}, {"artist-credit", std::move(credit)}};
}

// The name is stored twice, as the credited name and as the artist's own name. The default
// identifier differs from the ones the cases search for, so such a credit can match by name only.
Json credit(const char* name, const char* artist_id = "x-0") {
    return Json{{"name", name}, {"artist", {{"id", artist_id}, {"name", name}}}};
}

// Artist reasons start with this prefix, once, even after the overall choice has extended the
// text. Recording reasons carry no prefix.
QString marked(const QString& text) {
    return u"variant_artist_search_v3: "_s + text;
}

} // namespace

TEST(ArtistJudging, ClassesByKeyScoreAndSimilarity) {
    struct Case {
        const char* name;
        QString artist_text, variant;
        Json answer;
        QLatin1StringView match;
        double confidence;
        QString reason;
    };
    // Equal keys need a score of 95 for an exact match: 94 gives strong, and 94.9 does too because
    // it is cut to 94, not rounded. The original text is compared before the variant, which
    // decides the wording of the reason. "The Gloomy Pines" and "Gloomy Pines" share a key, but
    // "XY" and "The XY" do not, so there the variant is named. With one letter wrong, a score of
    // 100 is merely possible, and 79 is weak. A missing score or name also ends as weak instead of
    // throwing.
    const Case cases[] = {
        {"no candidates", u"Gloomy Pines"_s, u"Gloomy Pines"_s, artists(Json::array()), NO_MATCH,
         0.0,
         marked(u"MusicBrainz returned no artist candidates for query variant 'Gloomy Pines'."_s)},
        {"missing list", u"Gloomy Pines"_s, u"Gloomy Pines"_s, Json::object(), NO_MATCH, 0.0,
         marked(u"MusicBrainz returned no artist candidates for query variant 'Gloomy Pines'."_s)},
        {"equal keys of the original text", u"The Gloomy Pines"_s, u"The Gloomy Pines"_s,
         artists({artist("Gloomy Pines", 100)}), MATCH_EXACT, 1.0,
         marked(u"Exact normalized artist match from MusicBrainz using original artist text."_s)},
        {"equal keys of the variant only", u"XY"_s, u"The XY"_s, artists({artist("The XY", 95)}),
         MATCH_EXACT, 1.0,
         marked(u"Exact normalized artist match from MusicBrainz using query variant 'The XY'."_s)},
        {"equal keys but score 94 is strong", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Gloomy Pines", 94)}), MATCH_STRONG, 0.97,
         marked(u"Strong artist match from MusicBrainz based on search score and normalized string "
                u"similarity using query variant 'Gloomy Pines'."_s)},
        {"score as text", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Gloomy Pines", "96")}), MATCH_EXACT, 1.0,
         marked(u"Exact normalized artist match from MusicBrainz using original artist text."_s)},
        {"fractional score truncated", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Gloomy Pines", 94.9)}), MATCH_STRONG, 0.97,
         marked(u"Strong artist match from MusicBrainz based on search score and normalized string "
                u"similarity using query variant 'Gloomy Pines'."_s)},
        {"ratio 0.91 is possible", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Gloomy Pinez", 100)}), MATCH_POSSIBLE, 0.82,
         marked(u"Possible artist match from MusicBrainz, but confidence is not high enough for "
                u"automatic organization. Query variant: 'Gloomy Pines'."_s)},
        {"score 79 is weak", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Gloomy Pinez", 79)}), MATCH_WEAK, 0.45,
         marked(u"MusicBrainz returned a candidate, but score/similarity is too weak for automatic "
                u"use. Query variant: 'Gloomy Pines'."_s)},
        {"only the first candidate counts", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({artist("Someone Else", 100), artist("Gloomy Pines", 100)}), MATCH_WEAK, 0.45,
         marked(u"MusicBrainz returned a candidate, but score/similarity is too weak for automatic "
                u"use. Query variant: 'Gloomy Pines'."_s)},
        {"missing score and name", u"Gloomy Pines"_s, u"Gloomy Pines"_s,
         artists({Json{{"id", "a-1"}}}), MATCH_WEAK, 0.45,
         marked(u"MusicBrainz returned a candidate, but score/similarity is too weak for automatic "
                u"use. Query variant: 'Gloomy Pines'."_s)},
    };
    for (const Case& c : cases) {
        const ArtistMatch match = choose_best_artist_match(c.artist_text, c.variant, c.answer);
        EXPECT_EQ(match.match_status, c.match) << c.name;
        // Exact comparison of doubles works because the confidence goes with the class (1.0, 0.97,
        // 0.82, 0.45 or 0.0) and is not computed from score or similarity. Scores 94 and 94.9 both
        // expect 0.97.
        EXPECT_EQ(match.confidence_score, c.confidence) << c.name;
        EXPECT_EQ(match.confidence_reason, c.reason) << c.name;
        // The list is looked for first because the answer is const here, and reading a missing key
        // of a const JSON object with [] is undefined.
        const bool has_candidates = c.answer.contains("artists") && !c.answer["artists"].empty();
        EXPECT_EQ(match.candidate.has_value(), has_candidates) << c.name;
        if (has_candidates) {
            // The candidate is handed on whole and unchanged, even when it is judged weak.
            EXPECT_EQ(*match.candidate, c.answer["artists"][0]) << c.name;
        }
    }
}

TEST(ArtistJudging, UnreadableAnswersThrow) {
    struct Case {
        Json answer;
        const char* kind;
    };
    // Values of the wrong kind give TypeError: an answer that is no object, "artists" that is no
    // list, a candidate that is plain text, a numeric name, or true as score. A text score is
    // accepted if it holds a number, so "high" is a ValueError instead. Absent fields are a
    // different matter and do not throw.
    const Case cases[] = {
        {Json::array(), "TypeError"},
        {Json{{"artists", Json::object()}}, "TypeError"},
        {artists({"Gloomy Pines"}), "TypeError"},
        {artists({artist("Gloomy Pines", "high")}), "ValueError"},
        {artists({artist("Gloomy Pines", true)}), "TypeError"},
        {artists({Json{{"name", 7}, {"score", 100}}}), "TypeError"},
    };
    for (const Case& c : cases) {
        try {
            choose_best_artist_match(u"Gloomy Pines"_s, u"Gloomy Pines"_s, c.answer);
            // Reached only if the call returned. It records the failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.answer.dump();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.answer.dump();
        }
    }
}

TEST(ArtistJudging, RecordedAnswers) {
    struct Case {
        const char* file;
        QString artist_text;
        QLatin1StringView match;
        const char* candidate_id;
    };
    // "bob_dylan" and "BJÖRK" match exactly, so underscores and letter case do not affect the key.
    // "bjork" against "björk" shares 4 of 5 letters, 2 * 4 / 10 = 0.8, which is weak whatever the
    // score. "Fleetwod Mac" lacks a single letter and is still strong.
    const Case cases[] = {
        // 2015 answers carry their scores as texts.
        {"hqub_artist_bob-dylan_2015.json", u"bob_dylan"_s, MATCH_EXACT,
         "72c536dc-7137-4477-a521-567eeb840fa8"},
        {"xenos_artist_bjork_2026-slimmed.json", u"BJÖRK"_s, MATCH_EXACT,
         "87c5dedd-371d-4a53-9f7f-80522fb7f3cb"},
        // No transliteration: "bjork" and "björk" are only 0.8 alike.
        {"xenos_artist_bjork_2026-slimmed.json", u"Bjork"_s, MATCH_WEAK,
         "87c5dedd-371d-4a53-9f7f-80522fb7f3cb"},
        {"revsrev_artist_fleetwood_2025.json", u"Fleetwod Mac"_s, MATCH_STRONG,
         "bd13909f-1c29-4c27-a874-d4aaf27c5b1a"},
    };
    for (const Case& c : cases) {
        const ArtistMatch match =
            choose_best_artist_match(c.artist_text, c.artist_text, recorded(c.file));
        EXPECT_EQ(match.match_status, c.match) << c.file;
        // The next check dereferences the candidate, so a missing one has to end the test here.
        ASSERT_TRUE(match.candidate) << c.file;
        EXPECT_EQ(match.candidate->at("id"), c.candidate_id) << c.file;
    }
}

TEST(ArtistJudging, OverallChoiceTakesHighestClassEarliestOnTies) {
    const Json weak = artists({artist("Gloomy Pinez", 50)});
    // The later possible match has the higher score, 99 against 90, so a choice by score would
    // pick "p-2". The weak attempt comes first, so a choice by position alone would pick that one.
    const Json possible = artists({Json{{"id", "p-1"}, {"name", "Gloomy Pinez"}, {"score", 90}}});
    const Json possible_later =
        artists({Json{{"id", "p-2"}, {"name", "Gloomy Pinez"}, {"score", 99}}});
    std::vector<ArtistAttempt> attempts;
    for (const auto& [variant, answer] :
         {std::pair(u"Gloomy Pines"_s, weak), std::pair(u"The Gloomy Pines"_s, possible),
          std::pair(u"GloomyPines"_s, possible_later)})
        attempts.push_back(
            {variant, answer, choose_best_artist_match(u"gloomy_pines"_s, variant, answer)});

    const ArtistSearchOutcome outcome = choose_best_overall_result(u"gloomy_pines"_s, attempts);
    EXPECT_EQ(outcome.match.match_status, MATCH_POSSIBLE);
    EXPECT_EQ(outcome.match.candidate->at("id"), "p-1");
    // The outcome carries the answer of the chosen attempt, so that answer and candidate belong
    // together.
    EXPECT_EQ(outcome.answer, possible);
    // The reason of the chosen attempt is kept, and the original text and the selected variant are
    // appended to it.
    EXPECT_EQ(
        outcome.match.confidence_reason,
        marked(u"Possible artist match from MusicBrainz, but confidence is not high enough "
               u"for automatic organization. Query variant: 'The Gloomy Pines'. Original "
               u"artist text: 'gloomy_pines'. Selected query variant: 'The Gloomy Pines'."_s));
    // With no attempts there is nothing to choose from, which is an error and not a NO_MATCH
    // result.
    EXPECT_THROW(choose_best_overall_result(u"x"_s, {}), Error);
}

TEST(RecordingJudging, ChoosesByTitleCreditScoreTriple) {
    const Json pines = Json::array({credit("Gloomy Pines", "gp-1")});
    struct Case {
        const char* name;
        QString artist, title;
        // An empty value means that no artist identifier is known, and the credit is then judged
        // by name alone.
        std::optional<QString> artist_id;
        Json recordings;
        QLatin1StringView match;
        QString reason;
        const char* chosen_id; // nullptr: none chosen
    };
    const QString exact =
        u"Recording title exactly matches after normalization and artist credit matches."_s;
    const QString possible =
        u"Recording title matches, but artist credit could not be verified strongly enough."_s;
    // Candidates are compared by title match, then credit match, then score. In "title beats
    // credit and score" the triple (yes, no, 50) therefore wins over (no, yes, 100). A candidate
    // has to beat (no, no, 0) to be chosen at all, which is why "r-0" is passed over, and the
    // entries 1 and "x" are skipped as they are no objects. The class is decided afterwards: with
    // title and credit matching, 90 is exact and 89 is already no match.
    const Case cases[] = {
        {"no recordings",
         u"Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array(),
         NO_MATCH,
         u"MusicBrainz returned no recording candidates."_s,
         nullptr},
        {"nothing to evaluate",
         u"Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array({1, "x", recording("r-0", "Other", 0)}),
         NO_MATCH,
         u"MusicBrainz returned recordings, but none could be evaluated."_s,
         nullptr},
        {"title, credit and score",
         u"The Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array(
             {recording("r-1", "Other", 100, pines), recording("r-2", "blue harbour!", 90, pines)}),
         MATCH_EXACT,
         exact,
         "r-2"},
        {"credit by identifier", QString(), u"Blue Harbour"_s, u"gp-1"_s,
         Json::array({recording("r-1", "Blue Harbour", 95, pines)}), MATCH_EXACT, exact, "r-1"},
        {"no credit",
         u"Someone"_s,
         u"Blue Harbour"_s,
         {},
         Json::array({recording("r-1", "Blue Harbour", 95, pines)}),
         MATCH_POSSIBLE,
         possible,
         "r-1"},
        {"score 89",
         u"Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array({recording("r-1", "Blue Harbour", 89, pines)}),
         NO_MATCH,
         u"No exact recording title match for the same artist. Best candidate was 'Blue Harbour' "
         u"with score 89."_s,
         "r-1"},
        {"title beats credit and score",
         u"Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array(
             {recording("r-1", "Red Sea", 100, pines), recording("r-2", "Blue Harbour", 50)}),
         NO_MATCH,
         u"No exact recording title match for the same artist. Best candidate was 'Blue Harbour' "
         u"with score 50."_s,
         "r-2"},
        {"equal triples keep the earlier",
         u"Gloomy Pines"_s,
         u"Blue Harbour"_s,
         {},
         Json::array({recording("r-1", "Red Sea", 80), recording("r-2", "Red Sky", 80)}),
         NO_MATCH,
         u"No exact recording title match for the same artist. Best candidate was 'Red Sea' with "
         u"score 80."_s,
         "r-1"},
        // Two titles made only of characters the key drops are not the same title.
        {"empty title keys never match",
         u"Gloomy Pines"_s,
         u"!!!"_s,
         {},
         Json::array({recording("r-1", "¡¿", 100, pines)}),
         NO_MATCH,
         u"No exact recording title match for the same artist. Best candidate was '¡¿' with "
         u"score 100."_s,
         "r-1"},
        // Without an artist nobody is credited, not even a name the key drops entirely.
        {"empty artist key credits nobody",
         QString(),
         u"Blue Harbour"_s,
         {},
         Json::array({recording("r-1", "Blue Harbour", 100, Json::array({credit("坂本龍一")}))}),
         MATCH_POSSIBLE,
         possible,
         "r-1"},
    };
    for (const Case& c : cases) {
        const Json answer{{"recordings", c.recordings}};
        const RecordingMatch match =
            choose_best_recording_match(c.artist, c.title, c.artist_id, answer);
        EXPECT_EQ(match.match_status, c.match) << c.name;
        EXPECT_EQ(match.confidence_reason, c.reason) << c.name;
        // NO_MATCH can still carry a recording: the best candidate is kept when its title or score
        // falls short, and its title and score are named in the reason.
        EXPECT_EQ(match.recording.has_value(), c.chosen_id != nullptr) << c.name;
        if (match.recording && c.chosen_id) {
            EXPECT_EQ(match.recording->at("id"), c.chosen_id) << c.name;
        }
    }
    // A "recordings" value that is no list is an error, unlike an empty list, which is an ordinary
    // NO_MATCH.
    EXPECT_THROW(choose_best_recording_match({}, u"x"_s, {}, Json{{"recordings", "none"}}), Error);
}

TEST(RecordingJudging, RecordedAnswers) {
    const Json old_answer = recorded("hqub_recording_calexico-alone-again-or_2015.json");
    RecordingMatch match =
        choose_best_recording_match(u"Calexico"_s, u"Alone Again Or"_s, {}, old_answer);
    EXPECT_EQ(match.match_status, MATCH_EXACT);
    EXPECT_EQ(match.confidence_score, 1.0);
    EXPECT_EQ(match.recording->at("id"), "89d8f933-7c31-47c6-8f80-4927e93e7896");
    // Old credits carry no credited name.
    EXPECT_EQ(get_recording_artist_credit_name(match.recording), std::nullopt);

    // The same answer without an artist drops from exact to possible, because the credit can no
    // longer be confirmed.
    match = choose_best_recording_match({}, u"Alone Again Or"_s, {}, old_answer);
    EXPECT_EQ(match.match_status, MATCH_POSSIBLE);

    match =
        choose_best_recording_match(u"Calexico"_s, u"Alone Again Or"_s, {},
                                    recorded("hqub_recording_calexico-alone-again-or_2025.json"));
    EXPECT_EQ(match.match_status, MATCH_EXACT);
    EXPECT_EQ(get_recording_artist_credit_name(match.recording), u"Calexico"_s);

    const Json queen = recorded("mbrs_recording_we-will-rock-you-queen_2024.json");
    // No artist name is given, so the identifier alone has to confirm the credit for an exact
    // match.
    match = choose_best_recording_match({}, u"We Will Rock You"_s,
                                        u"0383dadf-2a4e-4d10-a46a-e9e041da8eb3"_s, queen);
    EXPECT_EQ(match.match_status, MATCH_EXACT);
    EXPECT_EQ(match.recording->at("id"), "3eb00f9f-6291-4a47-9309-8c7152a408bb");
    // Join phrases are not used: "Five & Queen" is credited as FiveQueen.
    EXPECT_EQ(get_recording_artist_credit_name(queen["recordings"][3]), u"FiveQueen"_s);
}

TEST(RecordingJudging, CreditMatchesAndCreditedNames) {
    // The middle entry has neither name nor artist. It adds nothing to the joined name and must
    // not stop the entries after it from being read.
    const Json two = Json{
        {"artist-credit",
         Json::array({credit("Anna", "an-1"), Json{{"joinphrase", " & "}}, credit("Bo", "bo-1")})}};
    EXPECT_EQ(get_recording_artist_credit_name(two), u"AnnaBo"_s);
    EXPECT_EQ(get_recording_artist_credit_name(std::nullopt), std::nullopt);
    // A credit that is no list, and a joined name that comes out empty, both give no value rather
    // than an empty text.
    EXPECT_EQ(get_recording_artist_credit_name(Json{{"artist-credit", "Anna"}}), std::nullopt);
    EXPECT_EQ(get_recording_artist_credit_name(
                  Json{{"artist-credit", Json::array({Json{{"name", ""}}})}}),
              std::nullopt);

    // One matching artist among several credited ones is enough. Names are compared by normalized
    // key, so "The Anna" finds "Anna".
    EXPECT_TRUE(artist_credit_matches(two, u"The Anna"_s, {}));
    EXPECT_TRUE(artist_credit_matches(two, u"Nobody"_s, u"an-1"_s));
    // Identifiers are compared as they are, including letter case.
    EXPECT_FALSE(artist_credit_matches(two, u"Nobody"_s, u"AN-1"_s));
    EXPECT_FALSE(artist_credit_matches(two, u"Nobody"_s, {}));
    // Credits of an unexpected shape count as no match and do not throw, so one odd candidate
    // cannot spoil the judging of the others.
    EXPECT_FALSE(artist_credit_matches(Json{{"artist-credit", Json{{"artist", {{"name", "Bo"}}}}}},
                                       u"Bo"_s, {}));
    EXPECT_FALSE(artist_credit_matches(
        Json{{"artist-credit", Json::array({"Bo", Json{{"artist", "Bo"}}})}}, u"Bo"_s, {}));
}

TEST(LookupPreconditions, EmptyKeysAreInvalid) {
    const auto blank = invalid_artist_lookup(u"   "_s);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->status, LOOKUP_INVALID);
    EXPECT_EQ(blank->match_status, NO_MATCH);
    // The refused artist lookup reports the text as it was given, blanks included.
    EXPECT_EQ(blank->query_artist, u"   "_s);
    EXPECT_EQ(blank->confidence_reason, u"Artist name is empty after normalization."_s);
    EXPECT_TRUE(invalid_artist_lookup(u"!!!"_s));
    EXPECT_FALSE(invalid_artist_lookup(u"Gloomy Pines"_s));

    // A title with a lookup form but an empty compare key can be looked up by nobody.
    for (const QString& title : {u"  . _ "_s, u"!!!"_s, u"[12]"_s}) {
        const auto invalid =
            invalid_recording_lookup(u"Gloomy_Pines"_s, title, u"gp-1"_s, std::nullopt);
        ASSERT_TRUE(invalid) << ss(title);
        EXPECT_EQ(invalid->status, LOOKUP_INVALID);
        EXPECT_EQ(invalid->confidence_reason, u"Title is empty after normalization."_s);
        // Here the artist is reported in its lookup form, with the underscore turned into a space,
        // while the identifier is passed through unchanged.
        EXPECT_EQ(invalid->query_artist, u"Gloomy Pines"_s);
        EXPECT_EQ(invalid->musicbrainz_artist_id, u"gp-1"_s);
    }
    // A title is enough for a recording lookup; neither an artist name nor an identifier is
    // required.
    EXPECT_FALSE(invalid_recording_lookup(QString(), u"x"_s, std::nullopt, std::nullopt));
}
