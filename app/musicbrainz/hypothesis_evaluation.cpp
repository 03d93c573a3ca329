/*
 * Grades guesses about which part of a file name is the artist and which the title, using
 * MusicBrainz lookups. evaluate_hypothesis() handles one guess: it looks up the artist, then the
 * title if the artist match makes that useful, and turns both answers into a status, a confidence
 * and a reason. A guess with only a title skips the artist lookup. choose_best_evaluation() then
 * picks one of the evaluations, leaning toward the artist-first directions when the results are
 * close.
 */
#include "app/musicbrainz/hypothesis_evaluation.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Added only when evaluations are ranked, never to the stored confidence. With equal status an
// artist-first 0.80 counts as 0.85 and so beats a title-first 0.83.
constexpr double ARTIST_FIRST_BONUS = 0.05;
// Also serves as a marker: choose_best_evaluation() recognizes a direction without an evaluation
// by this very text, so no real grade may use it as its reason.
const QString EMPTY_EVALUATION_REASON = u"No valid hypothesis for this direction."_s;

QString stripped_spaces(const QString& text) {
    return strip_edge_punctuation(normalize_spaces(text));
}

// The first value that is present and not empty.
std::optional<QString> first_present(std::initializer_list<std::optional<QString>> values) {
    for (const auto& value : values) {
        if (value && !value->isEmpty())
            return value;
    }
    return std::nullopt;
}

QString quoted(const std::optional<QString>& text) {
    return u'\'' + text.value_or(QString()) + u'\'';
}

bool is_artist_first(const QString& direction) {
    return direction == ARTIST_TITLE || direction == FOLDER_ARTIST_TITLE;
}

bool is_strong_artist(const QString& match_status) {
    return match_status == MATCH_EXACT || match_status == MATCH_STRONG;
}

bool is_exact_recording(const std::optional<MusicBrainzRecordingLookupResult>& recording) {
    return recording && recording->status == LOOKUP_OK && recording->match_status == MATCH_EXACT;
}

int status_rank(const QString& status) {
    if (status == AUTO_SAFE)
        return 3;
    if (status == NEEDS_REVIEW)
        return 2;
    if (status == SKIPPED)
        return 1;
    return 0;
}

// Only the order of these numbers matters. A status not named here ranks below NO_MATCH, so a
// definite "not found" is kept over it.
int recording_match_rank(const QString& match_status) {
    if (match_status == MATCH_EXACT)
        return 4;
    if (match_status == MATCH_POSSIBLE)
        return 3;
    if (match_status == NO_MATCH)
        return 2;
    return 0;
}

// Asks for the title only where the answer can change the grade. For artist-first directions a
// possible artist leads to the same review grade with or without a recording, so a strong one is
// needed. For title-artist an exact recording also raises the grade of a possible artist, so that
// is enough.
bool should_look_up_title(const QString& direction, const MusicBrainzArtistLookupResult& artist) {
    if (artist.status != LOOKUP_OK)
        return false;
    if (is_artist_first(direction))
        return is_strong_artist(artist.match_status);
    return direction == TITLE_ARTIST &&
           (is_strong_artist(artist.match_status) || artist.match_status == MATCH_POSSIBLE);
}

// Expects an artist lookup that succeeded; classify_hypothesis() checks this first. Only a strong
// artist together with an exact recording gives AUTO_SAFE, and the weaker of the two scores then
// counts: artist 0.95 and recording 0.9 give 0.9.
HypothesisGrade
classify_artist_first(const MusicBrainzArtistLookupResult& artist,
                      const std::optional<MusicBrainzRecordingLookupResult>& recording) {
    if (is_strong_artist(artist.match_status) && is_exact_recording(recording))
        return {AUTO_SAFE, std::min(artist.confidence_score, recording->confidence_score),
                u"Artist-title direction validated by MusicBrainz artist lookup and exact "_s
                u"MusicBrainz recording/title match. Matched recording: "_s +
                    quoted(recording->matched_recording_title) + u'.'};
    if (is_strong_artist(artist.match_status)) {
        // Without a recording lookup a default result takes its place, so that the score and the
        // message below can be built the same way.
        const MusicBrainzRecordingLookupResult none;
        const MusicBrainzRecordingLookupResult& r = recording ? *recording : none;
        // The recording score counts as at least 0.5, so a failed title check lowers a strong
        // artist but doesn't wipe it out: artist 0.95 with recording 0.3 gives 0.5, with recording
        // 0.7 it gives 0.7.
        return {
            NEEDS_REVIEW, std::min(artist.confidence_score, std::max(r.confidence_score, 0.5)),
            u"Artist-title direction has a strong MusicBrainz artist match, but the title was "_s
            u"not validated as an exact recording match. Recording lookup status="_s +
                r.status + u", match="_s + r.match_status + u". "_s + r.confidence_reason};
    }
    if (artist.match_status == MATCH_POSSIBLE)
        return {NEEDS_REVIEW, artist.confidence_score,
                u"Artist-title direction has a possible MusicBrainz artist match, but confidence "_s
                u"is not high enough for automatic use."_s};
    return {SKIPPED, artist.confidence_score,
            u"Artist-title direction was too weak for automatic use ("_s + artist.match_status +
                u")."_s};
}

// The cases run from the strongest evidence to the weakest, and the order matters: the two that
// need an exact recording come before those that look at the artist alone. As in the artist-first
// case, the artist lookup must have succeeded.
HypothesisGrade
classify_title_first(const MusicBrainzArtistLookupResult& artist,
                     const std::optional<MusicBrainzRecordingLookupResult>& recording) {
    const bool strong = is_strong_artist(artist.match_status);
    const bool possible = artist.match_status == MATCH_POSSIBLE;
    if (strong && is_exact_recording(recording))
        return {
            AUTO_SAFE, std::min(artist.confidence_score, recording->confidence_score),
            u"Title-artist direction validated by a strong MusicBrainz artist match and exact "_s
            u"MusicBrainz recording/title match. This supports common karaoke filename "_s
            u"patterns such as title-artist.kar without relying on the folder name. Matched "_s
            u"artist: "_s +
                quoted(artist.matched_artist_name) + u". Matched recording: "_s +
                quoted(recording->matched_recording_title) + u'.'};
    // The exact title lifts a possible artist to at least 0.85, but never above the recording's
    // own score: artist 0.7 and recording 0.95 give 0.85, while recording 0.8 gives 0.8. It still
    // goes to review, as the artist isn't certain.
    if (possible && is_exact_recording(recording))
        return {NEEDS_REVIEW,
                std::min(std::max(artist.confidence_score, 0.85), recording->confidence_score),
                u"Title-artist direction found a possible MusicBrainz artist match and an exact "_s
                u"MusicBrainz recording/title match, but the artist confidence is not strong "_s
                u"enough for automatic copy. Matched artist: "_s +
                    quoted(artist.matched_artist_name) + u". Matched recording: "_s +
                    quoted(recording->matched_recording_title) + u'.'};
    // Without an exact title the confidence is capped, at 0.9 here and at 0.75 for a possible
    // artist below, however well the name matched.
    if (strong)
        return {NEEDS_REVIEW, std::min(artist.confidence_score, 0.9),
                u"Reverse title-artist direction found a strong artist match. This may be "_s
                u"title-composer or title-performer naming, so it requires review before "_s
                u"automatic copy."_s};
    if (possible)
        return {NEEDS_REVIEW, std::min(artist.confidence_score, 0.75),
                u"Reverse title-artist direction found a possible artist match, but no exact "_s
                u"recording/title validation was available. It requires review."_s};
    return {SKIPPED, artist.confidence_score,
            u"Reverse title-artist direction was too weak for automatic use ("_s +
                artist.match_status + u")."_s};
}

} // namespace

// A failed artist lookup is skipped with confidence 0 before the direction is looked at. After a
// successful one, a direction that is neither artist-first nor title-artist is an error;
// TITLE_ONLY has a grading function of its own.
HypothesisGrade
classify_hypothesis(const FilenameHypothesis& hypothesis,
                    const MusicBrainzArtistLookupResult& lookup_result,
                    const std::optional<MusicBrainzRecordingLookupResult>& recording_result) {
    if (lookup_result.status != LOOKUP_OK)
        return {SKIPPED, 0.0,
                u"MusicBrainz artist lookup status was "_s + lookup_result.status + u'.'};
    if (is_artist_first(hypothesis.direction))
        return classify_artist_first(lookup_result, recording_result);
    if (hypothesis.direction == TITLE_ARTIST)
        return classify_title_first(lookup_result, recording_result);
    raise_error("ValueError", u"no artist classification for direction "_s + hypothesis.direction);
}

HypothesisGrade classify_title_only_hypothesis(const MusicBrainzRecordingLookupResult& recording) {
    if (recording.status == LOOKUP_OK &&
        (recording.match_status == MATCH_EXACT || recording.match_status == MATCH_POSSIBLE))
        return {
            NEEDS_REVIEW, std::min(std::max(recording.confidence_score, 0.5), 0.8),
            u"Title-only filename matched a MusicBrainz recording title, but the artist still "_s
            u"needs review before copy planning. Matched recording: "_s +
                quoted(first_present({recording.matched_recording_title, recording.query_title})) +
                u". Matched artist credit: "_s +
                quoted(first_present(
                    {recording.matched_artist_credit_name, recording.matched_artist_name})) +
                u'.'};
    if (recording.status == LOOKUP_ERROR)
        return {NEEDS_REVIEW, 0.25,
                strip(u"Title-only filename could not be checked because the MusicBrainz "_s
                      u"recording lookup failed. Manual review is still possible. "_s +
                      recording.error_message.value_or(QString()))};
    return {NEEDS_REVIEW, 0.3,
            u"Title-only filename has no reliable artist candidate and no strong MusicBrainz "_s
            u"recording match. It needs manual review instead of being skipped. Recording lookup "_s
            u"status="_s +
                recording.status + u", match="_s + recording.match_status + u". "_s +
                recording.confidence_reason};
}

// Removes bracketed additions from the end of a title until nothing changes, in at most six
// passes. Several passes are needed because the patterns match only at the end: a "[...]" standing
// before a "(...)" gets there only once the latter is gone. The result can be empty if the whole
// title is in brackets, so callers need a fallback.
QString strip_terminal_title_noise_for_lookup(const QString& title) {
    // Has no length limit, so parentheses that hold a web address go even when they are longer
    // than the 80 characters the general pattern allows.
    static const QRegularExpression web_address =
        text_regex(uR"(\s*\([^)]*(?:www\.|\.net|\.com|\.org)[^)]*\)\s*$)"_s, true);
    static const QRegularExpression brackets = text_regex(uR"(\s*\[[^\]]{1,40}\]\s*$)"_s);
    static const QRegularExpression parentheses = text_regex(uR"(\s*\([^)]{1,80}\)\s*$)"_s);
    QString text = stripped_spaces(title);
    for (int pass = 0; pass < 6; ++pass) {
        QString next = text;
        for (const QRegularExpression* noise : {&web_address, &brackets, &parentheses})
            next = strip_edge_punctuation(next.remove(*noise));
        next = stripped_spaces(next);
        if (next == text)
            break;
        text = next;
    }
    return text;
}

// Compares the cleaned form, so two spellings that differ only in outer punctuation or spacing are
// asked once. The order of adding is kept, and with it the order of the lookups.
void add_unique_text_variant(QStringList& variants, const QString& text) {
    const QString variant = stripped_spaces(text);
    if (!variant.isEmpty() && !variants.contains(variant))
        variants.append(variant);
}

// Lists the spellings to ask for, the one nearest to the given title first. Next comes the title
// without bracketed additions, then the same with a leading "The" taken off or put on, and last a
// form with blanks for underscores. "Winner" gives "Winner" and "The Winner".
QStringList generate_recording_title_lookup_variants(const QString& title) {
    // Needs white space after the article, so "Theme" isn't cut to "me" but gets the variant "The
    // Theme".
    static const QRegularExpression leading_article = text_regex(uR"(^the\s+)"_s, true);
    QStringList variants;
    add_unique_text_variant(variants, title);
    const QString without_noise = strip_terminal_title_noise_for_lookup(title);
    add_unique_text_variant(variants, without_noise);
    // If removing the additions left nothing, the full title is the base for the article variant.
    const QString base = stripped_spaces(without_noise.isEmpty() ? title : without_noise);
    const QRegularExpressionMatch article = leading_article.match(base);
    add_unique_text_variant(variants, article.hasMatch() ? base.mid(article.capturedEnd())
                                                         : u"The "_s + base);
    if (title.contains(u'_'))
        add_unique_text_variant(variants, QString(title).replace(u'_', u' '));
    return variants;
}

// The kind of match comes before the score: a possible match with 0.5 beats NO_MATCH with 0.9. On
// a tie the earlier result stays, and it belongs to the spelling nearer to the given title.
MusicBrainzRecordingLookupResult
choose_recording_lookup_result(const std::optional<MusicBrainzRecordingLookupResult>& first,
                               const MusicBrainzRecordingLookupResult& candidate) {
    if (!first)
        return candidate;
    const auto rank = [](const MusicBrainzRecordingLookupResult& r) {
        return std::pair(recording_match_rank(r.match_status), r.confidence_score);
    };
    return rank(candidate) > rank(*first) ? candidate : *first;
}

// Asks for one spelling after another and stops at the first exact match, which saves the
// remaining lookups. Otherwise the best result of all spellings is returned. A lookup that reports
// an error doesn't end the search; the next spelling is still tried.
MusicBrainzRecordingLookupResult
lookup_recording_title_with_variants(MusicBrainzLookups& lookups, const QString& artist_name,
                                     const QString& title,
                                     const std::optional<QString>& musicbrainz_artist_id,
                                     const std::optional<QString>& matched_artist_name,
                                     bool force_refresh, const std::stop_token& stop) {
    QStringList variants = generate_recording_title_lookup_variants(title);
    // A title without any usable variant is still asked once, so the lookup names it INVALID.
    if (variants.isEmpty())
        variants.append(title);
    std::optional<MusicBrainzRecordingLookupResult> kept;
    for (const QString& variant : variants) {
        MusicBrainzRecordingLookupResult result = lookups.lookup_recording_title(
            artist_name, variant, musicbrainz_artist_id, matched_artist_name, force_refresh, stop);
        if (result.status == LOOKUP_OK && result.match_status == MATCH_EXACT)
            return result;
        kept = choose_recording_lookup_result(kept, result);
    }
    // The list holds at least one variant at this point, so a result has been kept.
    return *kept;
}

// Takes over the MusicBrainz spelling only for an exact match. If that title is empty, the
// spelling that was asked for is used, and the given title is the last resort. A possible match
// leaves the title alone, since it could be another song.
QString choose_title_candidate_after_recording_lookup(
    const QString& title, const std::optional<MusicBrainzRecordingLookupResult>& recording_result) {
    if (!is_exact_recording(recording_result))
        return title;
    const QString matched =
        normalize_spaces(recording_result->matched_recording_title.value_or(QString()));
    if (!matched.isEmpty())
        return matched;
    const QString query = normalize_spaces(recording_result->query_title);
    return query.isEmpty() ? title : query;
}

// Fills one evaluation from the lookups. What the MusicBrainz fields mean depends on the
// direction: for TITLE_ONLY they describe the recording lookup, otherwise the artist lookup.
HypothesisEvaluation evaluate_hypothesis(MusicBrainzLookups& lookups,
                                         const FilenameHypothesis& hypothesis, bool force_refresh,
                                         const std::stop_token& stop) {
    HypothesisEvaluation evaluation;
    evaluation.direction = hypothesis.direction;
    evaluation.artist_candidate = hypothesis.artist_candidate;

    if (hypothesis.direction == TITLE_ONLY) {
        // With an empty artist name and no artist id the recording is looked up by its title
        // alone.
        const MusicBrainzRecordingLookupResult recording =
            lookup_recording_title_with_variants(lookups, QString(), hypothesis.title_candidate,
                                                 std::nullopt, std::nullopt, force_refresh, stop);
        const HypothesisGrade grade = classify_title_only_hypothesis(recording);
        evaluation.title_candidate =
            choose_title_candidate_after_recording_lookup(hypothesis.title_candidate, recording);
        evaluation.musicbrainz_status = recording.status;
        evaluation.musicbrainz_match_status = recording.match_status;
        // The credit as printed on the recording is preferred to the plain artist name, which is
        // used when there is no credit.
        evaluation.matched_artist_name =
            first_present({recording.matched_artist_credit_name, recording.matched_artist_name});
        evaluation.musicbrainz_artist_id = recording.musicbrainz_artist_id;
        evaluation.musicbrainz_score = recording.score;
        evaluation.confidence_score = grade.confidence;
        evaluation.hypothesis_status = grade.status;
        evaluation.hypothesis_reason = grade.reason;
        evaluation.from_cache = recording.from_cache;
        return evaluation;
    }

    const MusicBrainzArtistLookupResult artist =
        lookups.lookup_artist(hypothesis.artist_candidate, force_refresh, stop);
    // Stays empty when the artist match doesn't justify a title lookup; the grading and the choice
    // of title both accept that.
    std::optional<MusicBrainzRecordingLookupResult> recording;
    if (should_look_up_title(hypothesis.direction, artist))
        recording = lookup_recording_title_with_variants(
            lookups, hypothesis.artist_candidate, hypothesis.title_candidate,
            artist.musicbrainz_artist_id, artist.matched_artist_name, force_refresh, stop);
    const HypothesisGrade grade = classify_hypothesis(hypothesis, artist, recording);
    evaluation.title_candidate =
        choose_title_candidate_after_recording_lookup(hypothesis.title_candidate, recording);
    // These fields, the score and from_cache come from the artist lookup alone. The recording
    // shows only in the title, the confidence, the status and the reason.
    // should_prefer_artist_title_evaluation() relies on the match status being that of the artist.
    evaluation.musicbrainz_status = artist.status;
    evaluation.musicbrainz_match_status = artist.match_status;
    evaluation.matched_artist_name = artist.matched_artist_name;
    evaluation.musicbrainz_artist_id = artist.musicbrainz_artist_id;
    evaluation.musicbrainz_score = artist.score;
    evaluation.confidence_score = grade.confidence;
    evaluation.hypothesis_status = grade.status;
    evaluation.hypothesis_reason = grade.reason;
    evaluation.from_cache = artist.from_cache;
    return evaluation;
}

HypothesisEvaluation empty_evaluation(const QString& direction) {
    HypothesisEvaluation evaluation;
    evaluation.direction = direction;
    evaluation.musicbrainz_status = NOT_TESTED;
    evaluation.musicbrainz_match_status = NOT_TESTED;
    evaluation.hypothesis_status = SKIPPED;
    evaluation.hypothesis_reason = EMPTY_EVALUATION_REASON;
    return evaluation;
}

// Always gives an evaluation, so callers can compare directions without checking for a missing
// one. If a direction occurs twice, the first entry is taken.
HypothesisEvaluation
get_evaluation_by_direction(const std::vector<HypothesisEvaluation>& evaluations,
                            const QString& direction) {
    const auto found =
        std::find_if(evaluations.begin(), evaluations.end(),
                     [&](const HypothesisEvaluation& e) { return e.direction == direction; });
    return found != evaluations.end() ? *found : empty_evaluation(direction);
}

// The pair compares by status first and by confidence only within the same status: AUTO_SAFE with
// 0.5 beats NEEDS_REVIEW with 0.99.
std::pair<int, double> rank_evaluation(const HypothesisEvaluation& evaluation) {
    return {status_rank(evaluation.hypothesis_status),
            evaluation.confidence_score +
                (is_artist_first(evaluation.direction) ? ARTIST_FIRST_BONUS : 0.0)};
}

// Decides whether the artist-first evaluation wins outright. A false doesn't mean that the
// title-first one wins, only that the ranking of all evaluations decides. AUTO_SAFE on the
// artist-first side settles it even if both sides have it.
bool should_prefer_artist_title_evaluation(const HypothesisEvaluation& artist_title,
                                           const HypothesisEvaluation& title_artist) {
    if (artist_title.hypothesis_status == AUTO_SAFE)
        return true;
    if (title_artist.hypothesis_status == AUTO_SAFE)
        return false;
    if (artist_title.hypothesis_status != NEEDS_REVIEW)
        return false;
    if (title_artist.hypothesis_status != NEEDS_REVIEW)
        return true;
    // From here on both need review. The title-first side has to lead by more than 0.1 to prevent
    // the preference: against an artist-first 0.78, a title-first 0.9 does so, but against 0.82 it
    // doesn't.
    if (title_artist.confidence_score > artist_title.confidence_score + 0.1)
        return false;
    // A weak artist-first result isn't preferred outright but can still win the ranking: 0.70
    // counts as 0.75 there and beats a title-first 0.72.
    if (artist_title.confidence_score < 0.75)
        return false;
    return is_strong_artist(artist_title.musicbrainz_match_status) ||
           artist_title.musicbrainz_match_status == MATCH_POSSIBLE;
}

// Tries the preference for artist-first directions, then falls back to the highest rank among all
// evaluations, title-only ones included. An empty list is an error, because there is nothing to
// return.
HypothesisEvaluation choose_best_evaluation(const std::vector<HypothesisEvaluation>& evaluations) {
    if (evaluations.empty())
        raise_error("ValueError", u"no evaluations to choose from"_s);
    HypothesisEvaluation artist_first = get_evaluation_by_direction(evaluations, ARTIST_TITLE);
    // The evaluation with the artist taken from the folder is considered here only when there is
    // none for ARTIST_TITLE, not when that one is merely weak.
    if (artist_first.hypothesis_reason == EMPTY_EVALUATION_REASON)
        artist_first = get_evaluation_by_direction(evaluations, FOLDER_ARTIST_TITLE);
    const HypothesisEvaluation title_first = get_evaluation_by_direction(evaluations, TITLE_ARTIST);
    if (should_prefer_artist_title_evaluation(artist_first, title_first))
        return artist_first;
    const HypothesisEvaluation* best = &evaluations.front();
    for (const HypothesisEvaluation& evaluation : evaluations) {
        // Strictly greater, so on equal rank the evaluation that comes first in the list stays.
        if (rank_evaluation(evaluation) > rank_evaluation(*best))
            best = &evaluation;
    }
    return *best;
}

} // namespace vq
