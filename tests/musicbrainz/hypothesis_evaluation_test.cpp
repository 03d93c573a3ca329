/*
 * Checks how a filename reading is graded with the help of MusicBrainz lookups and how the best
 * reading is chosen. A fake lookup service answers from two maps and records the calls it gets, so
 * tests can check both the verdict and the lookups spent on it. evaluate_hypothesis is tested
 * first, for readings with an artist and for titles alone. Then come the title variants it tries
 * and the loop that keeps the best answer. The last tests build finished evaluations by hand and
 * check the choice and ranking without lookups.
 */
#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/qt_print.h"

#include <gtest/gtest.h>
#include <map>

using namespace vq;
using namespace Qt::StringLiterals;

namespace {

// Holds the arguments of one recording lookup. The defaulted comparison covers every field, so a
// test can compare a whole call at once.
struct RecordingCall {
    QString artist, title;
    std::optional<QString> artist_id, matched_name;
    bool force_refresh;
    bool operator==(const RecordingCall&) const = default;
};

// Lets GoogleTest print a readable call when a comparison fails; an absent id or name shows as a
// dash.
std::ostream& operator<<(std::ostream& out, const RecordingCall& c) {
    return out << ss(c.artist) << " / " << ss(c.title) << " / " << ss(c.artist_id.value_or(u"-"_s))
               << " / " << ss(c.matched_name.value_or(u"-"_s))
               << (c.force_refresh ? " forced" : "");
}

// Answers artist lookups by artist text and recording lookups by title; unknown keys are OK
// NO_MATCH answers.
class FakeLookups : public MusicBrainzLookups {
public:
    // Keys match exactly, including case: a test has to use the artist text or the title variant
    // just as the code under test will ask for it.
    std::map<QString, MusicBrainzArtistLookupResult> artists;
    std::map<QString, MusicBrainzRecordingLookupResult> recordings;
    std::vector<QString> artist_calls;
    std::vector<RecordingCall> recording_calls;

    MusicBrainzArtistLookupResult lookup_artist(const QString& artist_name, bool,
                                                const std::stop_token&) override {
        // Recorded before the search, so unknown artists count as calls too. The refresh flag and
        // the stop token have no effect in this fake.
        artist_calls.push_back(artist_name);
        const auto found = artists.find(artist_name);
        return found != artists.end() ? found->second : artist_result(NO_MATCH);
    }

    MusicBrainzRecordingLookupResult
    lookup_recording_title(const QString& artist_name, const QString& title,
                           const std::optional<QString>& artist_id,
                           const std::optional<QString>& matched_name, bool force_refresh,
                           const std::stop_token&) override {
        recording_calls.push_back({artist_name, title, artist_id, matched_name, force_refresh});
        const auto found = recordings.find(title);
        MusicBrainzRecordingLookupResult result =
            found != recordings.end() ? found->second : recording_result(LOOKUP_OK, NO_MATCH, 0.0);
        // Set on the copy, so the answer names the title just asked for while the stored entry
        // stays unchanged and can serve several variants.
        result.query_title = title;
        return result;
    }

    static MusicBrainzArtistLookupResult artist_result(QLatin1StringView match,
                                                       double confidence = 0.0,
                                                       QLatin1StringView status = LOOKUP_OK) {
        MusicBrainzArtistLookupResult r;
        r.status = status;
        r.match_status = match;
        r.confidence_score = confidence;
        r.confidence_reason = u"artist reason"_s;
        // Id, name and score are filled just for a successful lookup with some match, weak ones
        // included. With NO_MATCH or a failed status they stay unset, and the tests compare them
        // in that state too.
        if (status == LOOKUP_OK && match != NO_MATCH) {
            r.musicbrainz_artist_id = u"gp-1"_s;
            r.matched_artist_name = u"Gloomy Pines"_s;
            r.score = 97;
        }
        return r;
    }

    static MusicBrainzRecordingLookupResult recording_result(QLatin1StringView status,
                                                             QLatin1StringView match,
                                                             double confidence,
                                                             const QString& title = {}) {
        MusicBrainzRecordingLookupResult r;
        r.status = status;
        r.match_status = match;
        r.confidence_score = confidence;
        r.confidence_reason = u"recording reason"_s;
        // Without a title the field stays unset, which lets a test tell "no matched title" from a
        // matched one.
        if (!title.isEmpty())
            r.matched_recording_title = title;
        return r;
    }
};

FilenameHypothesis hypothesis(QLatin1StringView direction,
                              const QString& artist = u"gloomy pines"_s,
                              const QString& title = u"Blue Harbour"_s) {
    // A title-only reading carries no artist, so the artist argument is dropped for that
    // direction, default or not.
    return {direction, direction == TITLE_ONLY ? QString() : artist, title, u"parser reason"_s};
}

HypothesisEvaluation evaluation(QLatin1StringView direction, QLatin1StringView status,
                                double confidence, QLatin1StringView match = MATCH_EXACT,
                                const QString& artist = {}) {
    // Starts from the empty evaluation so that fields not set here keep their defaults. The artist
    // text plays a part in telling apart evaluations that are otherwise equal.
    HypothesisEvaluation e = empty_evaluation(direction);
    e.artist_candidate = artist;
    e.hypothesis_status = status;
    e.confidence_score = confidence;
    e.musicbrainz_match_status = match;
    e.musicbrainz_status = LOOKUP_OK;
    e.hypothesis_reason = u"graded"_s;
    return e;
}

} // namespace

TEST(HypothesisEvaluation, ClassificationTable) {
    const auto artist = [](QLatin1StringView match, double confidence,
                           QLatin1StringView status = LOOKUP_OK) {
        return FakeLookups::artist_result(match, confidence, status);
    };
    // The matched title has two spaces and a suffix on purpose. The reason quotes it as it came,
    // while the title candidate is expected with a single space, so the two uses can be told
    // apart.
    const auto exact =
        FakeLookups::recording_result(LOOKUP_OK, MATCH_EXACT, 1.0, u"Blue  Harbour (Remastered)"_s);
    const auto possible =
        FakeLookups::recording_result(LOOKUP_OK, MATCH_POSSIBLE, 0.75, u"Blue Harbour"_s);
    // A case fixes the answers of both lookups and states the full verdict, including the exact
    // reason text and the number of recording lookups spent.
    struct Case {
        const char* name;
        QLatin1StringView direction;
        MusicBrainzArtistLookupResult artist;
        std::optional<MusicBrainzRecordingLookupResult> recording; // answer to every title variant
        QLatin1StringView status;
        double confidence;
        QString reason;
        // 0 when the artist result already settles the verdict, 1 when the first title is an exact
        // match, 2 when both "Blue Harbour" and "The Blue Harbour" had to be asked.
        int recording_lookups;
    };
    const QString matched =
        u"Matched artist: 'Gloomy Pines'. Matched recording: 'Blue  Harbour (Remastered)'."_s;
    // AUTO_SAFE takes a strong or exact artist together with an exact recording. Artist-first with
    // artist confidence 1.0 falls to 0.75 on a possible recording, and one with 0.97 falls to 0.5
    // when no recording matches. A possible artist ends the artist-first reading at once with 0.82
    // and no recording lookup, whereas title-first still asks and reaches 0.85 with an exact
    // recording or 0.75 without.
    const Case cases[] = {
        {"artist-first strong, exact recording", ARTIST_TITLE, artist(MATCH_STRONG, 0.97), exact,
         AUTO_SAFE, 0.97,
         u"Artist-title direction validated by MusicBrainz artist lookup and exact MusicBrainz "
         u"recording/title match. Matched recording: 'Blue  Harbour (Remastered)'."_s,
         1},
        {"folder exact, exact recording", FOLDER_ARTIST_TITLE, artist(MATCH_EXACT, 1.0), exact,
         AUTO_SAFE, 1.0,
         u"Artist-title direction validated by MusicBrainz artist lookup and exact MusicBrainz "
         u"recording/title match. Matched recording: 'Blue  Harbour (Remastered)'."_s,
         1},
        {"artist-first exact, possible recording only", ARTIST_TITLE, artist(MATCH_EXACT, 1.0),
         possible, NEEDS_REVIEW, 0.75,
         u"Artist-title direction has a strong MusicBrainz artist match, but the title was not "
         u"validated as an exact recording match. Recording lookup status=OK, match=POSSIBLE. "
         u"recording reason"_s,
         2},
        {"artist-first strong, no recording match", ARTIST_TITLE, artist(MATCH_STRONG, 0.97),
         std::nullopt, NEEDS_REVIEW, 0.5,
         u"Artist-title direction has a strong MusicBrainz artist match, but the title was not "
         u"validated as an exact recording match. Recording lookup status=OK, match=NO_MATCH. "
         u"recording reason"_s,
         2},
        {"artist-first possible", ARTIST_TITLE, artist(MATCH_POSSIBLE, 0.82), exact, NEEDS_REVIEW,
         0.82,
         u"Artist-title direction has a possible MusicBrainz artist match, but confidence is not "
         u"high enough for automatic use."_s,
         0},
        {"artist-first weak", ARTIST_TITLE, artist(MATCH_WEAK, 0.45), exact, SKIPPED, 0.45,
         u"Artist-title direction was too weak for automatic use (WEAK)."_s, 0},
        {"artist lookup failed", ARTIST_TITLE, artist(NO_MATCH, 0.0, LOOKUP_ERROR), exact, SKIPPED,
         0.0, u"MusicBrainz artist lookup status was ERROR."_s, 0},
        {"artist invalid", TITLE_ARTIST, artist(NO_MATCH, 0.0, LOOKUP_INVALID), exact, SKIPPED, 0.0,
         u"MusicBrainz artist lookup status was INVALID."_s, 0},
        {"title-first strong, exact recording", TITLE_ARTIST, artist(MATCH_STRONG, 0.97), exact,
         AUTO_SAFE, 0.97,
         u"Title-artist direction validated by a strong MusicBrainz artist match and exact "
         u"MusicBrainz "
         u"recording/title match. This supports common karaoke filename patterns such as "
         u"title-artist.kar without relying on the folder name. "_s +
             matched,
         1},
        {"title-first possible, exact recording", TITLE_ARTIST, artist(MATCH_POSSIBLE, 0.82), exact,
         NEEDS_REVIEW, 0.85,
         u"Title-artist direction found a possible MusicBrainz artist match and an exact "
         u"MusicBrainz "
         u"recording/title match, but the artist confidence is not strong enough for automatic "
         u"copy. "_s +
             matched,
         1},
        {"title-first strong, no exact recording", TITLE_ARTIST, artist(MATCH_EXACT, 1.0), possible,
         NEEDS_REVIEW, 0.9,
         u"Reverse title-artist direction found a strong artist match. This may be title-composer "
         u"or "
         u"title-performer naming, so it requires review before automatic copy."_s,
         2},
        {"title-first possible, no exact recording", TITLE_ARTIST, artist(MATCH_POSSIBLE, 0.82),
         possible, NEEDS_REVIEW, 0.75,
         u"Reverse title-artist direction found a possible artist match, but no exact "
         u"recording/title "
         u"validation was available. It requires review."_s,
         2},
        {"title-first weak", TITLE_ARTIST, artist(MATCH_WEAK, 0.45), exact, SKIPPED, 0.45,
         u"Reverse title-artist direction was too weak for automatic use (WEAK)."_s, 0},
        {"title-first no match", TITLE_ARTIST, artist(NO_MATCH, 0.0), exact, SKIPPED, 0.0,
         u"Reverse title-artist direction was too weak for automatic use (NO_MATCH)."_s, 0},
    };
    for (const Case& c : cases) {
        // New for each case, so neither answers nor recorded calls carry over into the next count.
        FakeLookups lookups;
        lookups.artists[u"gloomy pines"_s] = c.artist;
        // Both variants get the same answer, so the second one cannot change the verdict. Without
        // a recording the fake answers NO_MATCH to either.
        if (c.recording) {
            lookups.recordings[u"Blue Harbour"_s] = *c.recording;
            lookups.recordings[u"The Blue Harbour"_s] = *c.recording;
        }
        const HypothesisEvaluation e = evaluate_hypothesis(lookups, hypothesis(c.direction));
        EXPECT_EQ(e.hypothesis_status, c.status) << c.name;
        EXPECT_DOUBLE_EQ(e.confidence_score, c.confidence) << c.name;
        EXPECT_EQ(e.hypothesis_reason, c.reason) << c.name;
        EXPECT_EQ(static_cast<int>(lookups.recording_calls.size()), c.recording_lookups) << c.name;
        // The artist lookup's own status, match, name and score are passed on unchanged, also for
        // skipped readings, so a reader can see why one was skipped.
        EXPECT_EQ(e.musicbrainz_status, c.artist.status) << c.name;
        EXPECT_EQ(e.musicbrainz_match_status, c.artist.match_status) << c.name;
        EXPECT_EQ(e.matched_artist_name, c.artist.matched_artist_name) << c.name;
        EXPECT_EQ(e.musicbrainz_score, c.artist.score) << c.name;
        // The title becomes MusicBrainz's only after an exact recording match.
        const bool exact_title = c.status == AUTO_SAFE || c.confidence == 0.85;
        // Several skipped or reviewed rows also have an exact recording prepared but never use it,
        // so the title from the filename stays. Where it is used, the double space is reduced to
        // one and the suffix is kept.
        EXPECT_EQ(e.title_candidate,
                  exact_title ? u"Blue Harbour (Remastered)"_s : u"Blue Harbour"_s)
            << c.name;
    }
}

TEST(HypothesisEvaluation, RecordingLookupGetsArtistResultAndRefreshFlag) {
    FakeLookups lookups;
    lookups.artists[u"gloomy pines"_s] = FakeLookups::artist_result(MATCH_STRONG, 0.97);
    // Set on the artist answer alone, so the flag checked at the end must have come from there.
    lookups.artists[u"gloomy pines"_s].from_cache = true;
    const HypothesisEvaluation e = evaluate_hypothesis(lookups, hypothesis(ARTIST_TITLE), true);
    EXPECT_EQ(lookups.artist_calls, std::vector{u"gloomy pines"_s});
    // No recording is stored, so the first variant finds nothing and the second is asked as well.
    // Asserted because both entries are indexed below.
    ASSERT_EQ(lookups.recording_calls.size(), 2u);
    // The artist text stays as the filename has it, while the id and the matched name come from
    // the artist lookup. The refresh flag reaches this second kind of lookup too.
    EXPECT_EQ(lookups.recording_calls[0], (RecordingCall{u"gloomy pines"_s, u"Blue Harbour"_s,
                                                         u"gp-1"_s, u"Gloomy Pines"_s, true}));
    EXPECT_EQ(lookups.recording_calls[1].title, u"The Blue Harbour"_s);
    EXPECT_TRUE(e.from_cache);
    EXPECT_EQ(e.musicbrainz_artist_id, u"gp-1"_s);
    EXPECT_EQ(e.artist_candidate, u"gloomy pines"_s);
}

TEST(HypothesisEvaluation, TitleOnlyIsAlwaysReviewed) {
    // The credit name differs from the other names in this file, so its appearance in the reason
    // and as the matched artist shows where the value came from.
    auto with_credit =
        FakeLookups::recording_result(LOOKUP_OK, MATCH_EXACT, 1.0, u"Blue Harbour"_s);
    with_credit.matched_artist_credit_name = u"AnnaBo"_s;
    with_credit.musicbrainz_artist_id = u"x-1"_s;
    with_credit.score = 100;
    // Has neither a matched title nor a credit name. The reason then falls back to the title from
    // the filename and to the matched artist name.
    auto possible = FakeLookups::recording_result(LOOKUP_OK, MATCH_POSSIBLE, 0.75);
    possible.matched_artist_name = u"Gloomy Pines"_s;
    auto failed = FakeLookups::recording_result(LOOKUP_ERROR, NO_MATCH, 0.0);
    // The trailing spaces are there to show that the message is trimmed before it ends the reason.
    failed.error_message = u"TimeoutError: timed out  "_s;
    struct Case {
        const char* name;
        MusicBrainzRecordingLookupResult recording;
        double confidence;
        QString reason;
        std::optional<QString> matched_name;
    };
    // Without an artist an exact recording with confidence 1.0 yields just 0.8, and a possible one
    // keeps its 0.75. No match gives 0.3 and a failed lookup 0.25, so a search that found nothing
    // still stands above one that could not be made.
    const Case cases[] = {
        {"exact", with_credit, 0.8,
         u"Title-only filename matched a MusicBrainz recording title, but the artist still needs "
         u"review before copy planning. Matched recording: 'Blue Harbour'. Matched artist credit: 'AnnaBo'."_s,
         u"AnnaBo"_s},
        {"possible", possible, 0.75,
         u"Title-only filename matched a MusicBrainz recording title, but the artist still needs "
         u"review before copy planning. Matched recording: 'Blue Harbour'. Matched artist credit: "
         u"'Gloomy Pines'."_s,
         u"Gloomy Pines"_s},
        {"failed", failed, 0.25,
         u"Title-only filename could not be checked because the MusicBrainz recording lookup "
         u"failed. "
         u"Manual review is still possible. TimeoutError: timed out"_s,
         std::nullopt},
        {"no match", FakeLookups::recording_result(LOOKUP_OK, NO_MATCH, 0.0), 0.3,
         u"Title-only filename has no reliable artist candidate and no strong MusicBrainz "
         u"recording "
         u"match. It needs manual review instead of being skipped. Recording lookup status=OK, "
         u"match=NO_MATCH. recording reason"_s,
         std::nullopt},
    };
    for (const Case& c : cases) {
        FakeLookups lookups;
        // Stored under both variants, so the outcome does not depend on which one is asked last.
        lookups.recordings[u"Blue Harbour"_s] = c.recording;
        lookups.recordings[u"The Blue Harbour"_s] = c.recording;
        const HypothesisEvaluation e = evaluate_hypothesis(lookups, hypothesis(TITLE_ONLY));
        EXPECT_EQ(e.hypothesis_status, NEEDS_REVIEW) << c.name;
        EXPECT_DOUBLE_EQ(e.confidence_score, c.confidence) << c.name;
        EXPECT_EQ(e.hypothesis_reason, c.reason) << c.name;
        EXPECT_EQ(e.matched_artist_name, c.matched_name) << c.name;
        EXPECT_EQ(e.musicbrainz_status, c.recording.status) << c.name;
        EXPECT_EQ(e.musicbrainz_score, c.recording.score) << c.name;
        // With no artist text there is nothing to look up, so the recording search is the sole
        // source of the verdict.
        EXPECT_TRUE(lookups.artist_calls.empty()) << c.name;
        ASSERT_FALSE(lookups.recording_calls.empty()) << c.name;
        // The call has an empty artist and neither id nor name, so the search runs by title alone,
        // and refresh is off unless asked for.
        EXPECT_EQ(lookups.recording_calls[0],
                  (RecordingCall{QString(), u"Blue Harbour"_s, std::nullopt, std::nullopt, false}))
            << c.name;
    }
}

TEST(HypothesisEvaluation, TitleVariants) {
    struct Case {
        QString title;
        QStringList variants;
    };
    // The first variant is the tidied title, then come forms without bracketed parts and with
    // "The" removed or added. "The Blue Harbour (Live) [Remix]" gives itself, "The Blue Harbour"
    // and "Blue Harbour". Underscores are kept at first and turned into spaces in a later variant.
    // "(Live)" keeps its brackets because nothing would be left. In the row with seven groups, six
    // passes remove (g) back to (b) and leave "Song (a)". A bracket of 41 characters is not
    // removed.
    const Case cases[] = {
        {u"The Blue Harbour (Live) [Remix]"_s,
         {u"The Blue Harbour (Live) [Remix]"_s, u"The Blue Harbour"_s, u"Blue Harbour"_s}},
        {u"Blue Harbour"_s, {u"Blue Harbour"_s, u"The Blue Harbour"_s}},
        {u" the\tBlue Harbour. "_s, {u"the Blue Harbour"_s, u"Blue Harbour"_s}},
        {u"Blue_Harbour"_s, {u"Blue_Harbour"_s, u"The Blue_Harbour"_s, u"Blue Harbour"_s}},
        {u"Song (visit WWW.Example.net)"_s,
         {u"Song (visit WWW.Example.net)"_s, u"Song"_s, u"The Song"_s}},
        {u"(Live)"_s, {u"(Live)"_s, u"The (Live)"_s}},
        // One removal of each kind per pass, six passes at most.
        {u"Song (a) (b) (c) (d) (e) (f) (g)"_s,
         {u"Song (a) (b) (c) (d) (e) (f) (g)"_s, u"Song (a)"_s, u"The Song (a)"_s}},
        {u"Song [%1]"_s.arg(QString(41, u'x')),
         {u"Song [%1]"_s.arg(QString(41, u'x')), u"The Song [%1]"_s.arg(QString(41, u'x'))}},
        {u" .-_ "_s, {u"The"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generate_recording_title_lookup_variants(c.title), c.variants) << ss(c.title);
}

TEST(HypothesisEvaluation, VariantLoopKeepsTheBestAndStopsAtExact) {
    FakeLookups lookups;
    // The three stored titles are the variants of the first in the order they are asked: no match,
    // then a possible match at 0.75, then an error. The middle one must survive the error that
    // follows it, and all three are asked since none is exact.
    lookups.recordings[u"The Blue Harbour (Live)"_s] =
        FakeLookups::recording_result(LOOKUP_OK, NO_MATCH, 0.0);
    lookups.recordings[u"The Blue Harbour"_s] =
        FakeLookups::recording_result(LOOKUP_OK, MATCH_POSSIBLE, 0.75, u"p"_s);
    lookups.recordings[u"Blue Harbour"_s] =
        FakeLookups::recording_result(LOOKUP_ERROR, NO_MATCH, 0.0);
    auto result = lookup_recording_title_with_variants(lookups, u"a"_s,
                                                       u"The Blue Harbour (Live)"_s, {}, {}, false);
    EXPECT_EQ(result.match_status, MATCH_POSSIBLE);
    EXPECT_EQ(lookups.recording_calls.size(), 3u);

    // Clears the record so that the next count covers the second run alone; the stored answers
    // stay, apart from the one replaced below.
    lookups.recording_calls.clear();
    lookups.recordings[u"The Blue Harbour (Live)"_s] =
        FakeLookups::recording_result(LOOKUP_OK, MATCH_EXACT, 1.0, u"e"_s);
    result = lookup_recording_title_with_variants(lookups, u"a"_s, u"The Blue Harbour (Live)"_s, {},
                                                  {}, false);
    EXPECT_EQ(result.matched_recording_title, u"e"_s);
    // An exact match on the first variant ends the loop, which spares the remaining lookups.
    EXPECT_EQ(lookups.recording_calls.size(), 1u);

    // Equal (rank, confidence) keeps the earlier result.
    const auto first = FakeLookups::recording_result(LOOKUP_OK, NO_MATCH, 0.0, u"first"_s);
    const auto second = FakeLookups::recording_result(LOOKUP_ERROR, NO_MATCH, 0.0, u"second"_s);
    EXPECT_EQ(choose_recording_lookup_result(first, second), first);
    // No current result means that nothing has been asked yet, so the candidate is taken even if
    // it is an error.
    EXPECT_EQ(choose_recording_lookup_result(std::nullopt, second), second);
    const auto better = FakeLookups::recording_result(LOOKUP_OK, MATCH_POSSIBLE, 0.75);
    EXPECT_EQ(choose_recording_lookup_result(first, better), better);
}

// The choice works in two steps. A good enough artist-first reading is preferred unless a
// title-first one is safer or clearly more confident. If that settles nothing, the rank decides:
// status first, then confidence, with a small bonus for artist-first.
TEST(HypothesisChoice, PreferenceAndRank) {
    using E = HypothesisEvaluation;
    struct Case {
        const char* name;
        // Order matters, because ties go to the earlier entry and the first artist-title entry is
        // the one the preference looks at.
        std::vector<E> evaluations;
        int chosen; // index into evaluations
    };
    // Artist-first at 0.82 holds against 0.9, which is not above 0.92, but at 0.75 it loses to
    // 0.9. Below 0.75 the preference does not apply and the bonus of 0.05 counts: 0.5 becomes
    // 0.55, which beats 0.53 and loses to 0.58. In the last row the first artist-title entry is
    // skipped, so the preference falls away, and the second wins by rank because AUTO_SAFE stands
    // above NEEDS_REVIEW.
    const Case cases[] = {
        {"possible artist-first against title-first at 0.9 (not above 0.92)",
         {evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.82, MATCH_POSSIBLE),
          evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.9)},
         0},
        {"skipped artist-first loses by rank",
         {evaluation(ARTIST_TITLE, SKIPPED, 0.45, MATCH_WEAK),
          evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.75)},
         1},
        {"folder stands in for a missing artist-title",
         {evaluation(TITLE_ARTIST, AUTO_SAFE, 0.97),
          evaluation(FOLDER_ARTIST_TITLE, AUTO_SAFE, 0.97)},
         1},
        {"safe title-first beats reviewed artist-first",
         {evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.82, MATCH_POSSIBLE),
          evaluation(TITLE_ARTIST, AUTO_SAFE, 0.97)},
         1},
        {"title-first clearly more confident",
         {evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.75, MATCH_EXACT),
          evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.9)},
         1},
        {"artist-first exactly at 0.75",
         {evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.75, MATCH_EXACT),
          evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.75)},
         0},
        {"artist-first below 0.75 falls to rank, where the bonus decides",
         {evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.53),
          evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.5, MATCH_STRONG)},
         1},
        {"bonus too small",
         {evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.58),
          evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.5, MATCH_STRONG)},
         0},
        {"artist-first reviewed, title-first skipped",
         {evaluation(TITLE_ARTIST, SKIPPED, 0.45),
          evaluation(ARTIST_TITLE, NEEDS_REVIEW, 0.5, MATCH_STRONG)},
         1},
        {"only a title-only evaluation", {evaluation(TITLE_ONLY, NEEDS_REVIEW, 0.3, NO_MATCH)}, 0},
        {"title-only beats skipped artist-first",
         {evaluation(ARTIST_TITLE, SKIPPED, 0.45, MATCH_WEAK),
          evaluation(TITLE_ONLY, NEEDS_REVIEW, 0.3, NO_MATCH)},
         1},
        {"equal ranks: the earliest",
         {evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.9, MATCH_STRONG, u"first"_s),
          evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.9, MATCH_STRONG, u"second"_s)},
         0},
        {"the first artist-title counts",
         {evaluation(ARTIST_TITLE, SKIPPED, 0.0, NO_MATCH),
          evaluation(ARTIST_TITLE, AUTO_SAFE, 1.0), evaluation(TITLE_ARTIST, NEEDS_REVIEW, 0.9)},
         1},
    };
    // Evaluations are compared by value, not by position. That is why the two entries of the
    // equal-rank row carry different artist texts; otherwise either one would pass.
    for (const Case& c : cases)
        EXPECT_EQ(choose_best_evaluation(c.evaluations), c.evaluations[c.chosen]) << c.name;
    // There is nothing sensible to return for an empty list, so a caller must supply at least one
    // evaluation or handle the error.
    EXPECT_THROW(choose_best_evaluation({}), Error);
}

TEST(HypothesisChoice, EmptyEvaluationAndLookupByDirection) {
    using E = HypothesisEvaluation;
    // The placeholder for a direction that has no reading. It counts as skipped with confidence 0,
    // and NOT_TESTED keeps it apart from a lookup that was made and found nothing.
    const E empty = empty_evaluation(TITLE_ARTIST);
    EXPECT_EQ(empty.direction, TITLE_ARTIST);
    EXPECT_EQ(empty.musicbrainz_status, NOT_TESTED);
    EXPECT_EQ(empty.musicbrainz_match_status, NOT_TESTED);
    EXPECT_EQ(empty.hypothesis_status, SKIPPED);
    EXPECT_EQ(empty.hypothesis_reason, u"No valid hypothesis for this direction."_s);
    EXPECT_EQ(empty.confidence_score, 0.0);
    EXPECT_FALSE(empty.musicbrainz_score || empty.matched_artist_name ||
                 empty.musicbrainz_artist_id);

    // Same direction but different confidence, so the comparison below shows that the first entry
    // is returned, not the better one.
    const std::vector evaluations{evaluation(ARTIST_TITLE, SKIPPED, 0.1),
                                  evaluation(ARTIST_TITLE, SKIPPED, 0.2)};
    EXPECT_EQ(get_evaluation_by_direction(evaluations, ARTIST_TITLE), evaluations[0]);
    // A direction that is absent gives the empty evaluation for that direction, so callers need no
    // separate check for a missing one.
    EXPECT_EQ(get_evaluation_by_direction(evaluations, TITLE_ARTIST), empty);
    // The first number is the status rank, 1 for skipped. The second is written as a sum because
    // the comparison is exact and 0.1 + 0.05 in floating point is not the same value as 0.15.
    EXPECT_EQ(rank_evaluation(evaluations[0]), std::pair(1, 0.1 + 0.05));
    // Title-first gets no bonus, so its confidence enters the rank unchanged.
    EXPECT_EQ(rank_evaluation(empty), std::pair(1, 0.0));
}
