/*
 * Judges MusicBrainz search answers and turns them into a match status, a confidence, a reason
 * text and the chosen candidate. For artists, the first candidate of each answer is graded, and
 * the best attempt over several query variants is then picked by status rank and confidence. For
 * recordings, the candidates of one answer compete on title, artist credit and score. Both paths
 * compare normalized keys and read scores through answer_score. The functions keep no state
 * between calls and report malformed fields that they read strictly by throwing.
 */
#include "app/musicbrainz/musicbrainz_judging.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

#include <cmath>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Clamps before the cast, since converting a floating value outside the range of int is undefined.
// NaN would pass through the clamp, so callers must keep it out.
int saturate(long double value) {
    constexpr auto low = static_cast<long double>(std::numeric_limits<int>::min());
    constexpr auto high = static_cast<long double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(value, low, high));
}

// Decimal digits with an optional sign and surrounding white space, as older answers write
// their scores.
int parse_score_text(const QString& text) {
    const QString digits = strip(text);
    qsizetype i = (digits.startsWith(u'+') || digits.startsWith(u'-')) ? 1 : 0;
    // Catches an empty text as well as a lone sign, neither of which has a digit to read.
    if (i == digits.size())
        raise_error("ValueError", QStringLiteral("invalid score '%1'").arg(text));
    long double value = 0;
    for (; i < digits.size(); ++i) {
        const int digit = digits[i].digitValue();
        if (digit < 0)
            raise_error("ValueError", QStringLiteral("invalid score '%1'").arg(text));
        // Accumulates in floating point, so a very long number grows towards infinity instead of
        // overflowing and is then clamped: "99999999999" gives the largest int. A decimal point is
        // not a digit and has already been refused.
        value = value * 10 + digit;
    }
    return saturate(digits.startsWith(u'-') ? -value : value);
}

// A list field of an answer: empty when missing or null.
const Json& answer_list(const Json& object, const char* key) {
    // Static, because the function returns a reference that must outlive the call. Otherwise the
    // result points into the given object, which the caller has to keep alive.
    static const Json empty = Json::array();
    if (!object.is_object())
        raise_error("TypeError", QStringLiteral("answer is not an object"));
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_array())
        raise_error("TypeError", QStringLiteral("'%1' is not a list").arg(QLatin1StringView(key)));
    return *found;
}

QString artist_reason(const QString& text) {
    return QString(LOOKUP_ALGORITHM_MARKER) + u": "_s + text;
}

// Credit entries are read leniently: a field of another type counts as missing.
QString credit_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json_string(*found) : QString();
}

QString quoted(const QString& text) {
    return u'\'' + text + u'\'';
}

} // namespace

// Gives the statuses an order for comparison. An unknown status gets 0 and so ranks even below
// NO_MATCH.
int artist_match_rank(const QString& match_status) {
    if (match_status == MATCH_EXACT)
        return 5;
    if (match_status == MATCH_STRONG)
        return 4;
    if (match_status == MATCH_POSSIBLE)
        return 3;
    if (match_status == MATCH_WEAK)
        return 2;
    if (match_status == NO_MATCH)
        return 1;
    return 0;
}

std::optional<QString> answer_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        raise_error("TypeError", QStringLiteral("'%1' is not a text").arg(QLatin1StringView(key)));
    return json_string(*found);
}

// Accepts a score as integer, finite float or text; missing or null counts as 0. Any other type,
// such as a boolean, throws.
int answer_score(const Json& object) {
    const auto found = object.find("score");
    if (found == object.end() || found->is_null())
        return 0;
    if (found->is_number_integer() || found->is_number_unsigned())
        return saturate(found->get<long double>());
    // Fractions are cut off, not rounded: 94.9 becomes 94 and misses a threshold of 95. A value
    // that is not finite falls through to the error at the end.
    if (found->is_number_float() && std::isfinite(found->get<double>()))
        return saturate(std::trunc(found->get<long double>()));
    if (found->is_string())
        return parse_score_text(json_string(*found));
    raise_error("TypeError", QStringLiteral("score is not a number"));
}

// Only the first candidate is looked at, so the order of the answer matters. The checks run from
// strictest to loosest and the first that holds decides; each needs both enough likeness and
// enough score. A ratio of 0.95 with score 92 is strong, with score 85 possible and with score 79
// weak.
ArtistMatch choose_best_artist_match(const QString& artist_text, const QString& variant,
                                     const Json& answer) {
    const Json& candidates = answer_list(answer, "artists");
    if (candidates.empty())
        return {NO_MATCH, 0.0,
                artist_reason(u"MusicBrainz returned no artist candidates for query variant "_s +
                              quoted(variant) + u"."_s),
                std::nullopt};
    const Json& candidate = candidates.front();
    if (!candidate.is_object())
        raise_error("TypeError", QStringLiteral("artist candidate is not an object"));
    const QString name = answer_text(candidate, "name").value_or(QString());
    const int score = answer_score(candidate);
    const QString name_key = normalize_artist_for_compare(name);
    // The name may resemble either the original text or the variant that was searched; the better
    // of the two ratios counts.
    const double ratio =
        std::max(similarity_ratio(artist_text, name), similarity_ratio(variant, name));

    // Tested before the variant, so when both keys fit, the reason names the original text. Equal
    // keys with a score below 95 are not exact and are left to the ratio checks.
    if (normalize_artist_for_compare(artist_text) == name_key && score >= 95)
        return {MATCH_EXACT, ARTIST_EXACT_CONFIDENCE,
                artist_reason(QStringLiteral("Exact normalized artist match from MusicBrainz "
                                             "using original artist text.")),
                candidate};
    if (normalize_artist_for_compare(variant) == name_key && score >= 95)
        return {
            MATCH_EXACT, ARTIST_EXACT_CONFIDENCE,
            artist_reason(u"Exact normalized artist match from MusicBrainz using query variant "_s +
                          quoted(variant) + u"."_s),
            candidate};
    if (ratio >= 0.94 && score >= 90)
        return {MATCH_STRONG, ARTIST_STRONG_CONFIDENCE,
                artist_reason(u"Strong artist match from MusicBrainz based on search score and "_s
                              u"normalized string similarity using query variant "_s +
                              quoted(variant) + u"."_s),
                candidate};
    if (ratio >= 0.86 && score >= 80)
        return {
            MATCH_POSSIBLE, ARTIST_POSSIBLE_CONFIDENCE,
            artist_reason(u"Possible artist match from MusicBrainz, but confidence is not high "_s
                          u"enough for automatic organization. Query variant: "_s +
                          quoted(variant) + u"."_s),
            candidate};
    // A weak result still carries the candidate, so its presence alone does not mean a usable
    // match.
    return {
        MATCH_WEAK, ARTIST_WEAK_CONFIDENCE,
        artist_reason(u"MusicBrainz returned a candidate, but score/similarity is too weak for "_s
                      u"automatic use. Query variant: "_s +
                      quoted(variant) + u"."_s),
        candidate};
}

// Compares rank first and confidence second, so a possible match beats a weak one whatever their
// confidence values are.
ArtistSearchOutcome choose_best_overall_result(const QString& artist_text,
                                               const std::vector<ArtistAttempt>& attempts) {
    if (attempts.empty())
        raise_error("ValueError", QStringLiteral("no artist search attempts to choose from"));
    const ArtistAttempt* best = &attempts.front();
    for (const ArtistAttempt& attempt : attempts) {
        // Strictly greater, so the earlier attempt wins a tie. Ties are common, because the artist
        // judging gives each status one fixed confidence.
        if (std::pair(artist_match_rank(attempt.match.match_status),
                      attempt.match.confidence_score) >
            std::pair(artist_match_rank(best->match.match_status), best->match.confidence_score))
            best = &attempt;
    }
    ArtistSearchOutcome outcome{best->match, best->answer};
    // Extends the reason in the outcome's own copy; the attempts stay unchanged.
    outcome.match.confidence_reason += u" Original artist text: "_s + quoted(artist_text) +
                                       u". Selected query variant: "_s + quoted(best->variant) +
                                       u"."_s;
    return outcome;
}

// True as soon as one credited artist fits by id or by normalized name. A different id does not
// rule an entry out: its name is still compared, and later entries are tried as well.
bool artist_credit_matches(const Json& recording, const QString& artist_name,
                           const std::optional<QString>& musicbrainz_artist_id) {
    const auto credits = recording.find("artist-credit");
    if (credits == recording.end() || !credits->is_array())
        return false;
    const QString artist_key = normalize_artist_for_compare(artist_name);
    const bool has_id = musicbrainz_artist_id && !musicbrainz_artist_id->isEmpty();
    for (const Json& entry : *credits) {
        if (!entry.is_object())
            continue;
        const auto artist = entry.find("artist");
        if (artist == entry.end() || !artist->is_object())
            continue;
        if (has_id && credit_text(*artist, "id") == *musicbrainz_artist_id)
            return true;
        // An empty key (no artist, or a name in letters the key drops) identifies nobody.
        const QString credit_key = normalize_artist_for_compare(credit_text(*artist, "name"));
        if (!artist_key.isEmpty() && credit_key == artist_key)
            return true;
    }
    return false;
}

// Ranks candidates by title match, then credit match, then score. A candidate at (1, 0, 80) beats
// one at (0, 1, 100), because tuples compare from left to right. Equal triples keep the earlier
// candidate.
RecordingMatch choose_best_recording_match(const QString& artist_name, const QString& title,
                                           const std::optional<QString>& musicbrainz_artist_id,
                                           const Json& answer) {
    const Json& candidates = answer_list(answer, "recordings");
    if (candidates.empty())
        return {NO_MATCH, 0.0, QStringLiteral("MusicBrainz returned no recording candidates."),
                std::nullopt};

    const QString title_key = normalize_recording_title_for_compare(title);
    const Json* best = nullptr;
    // The starting value is also a lower bound: a candidate without title match, credit match or
    // positive score does not exceed it and cannot become the best.
    std::tuple<int, int, int> best_triple{0, 0, 0};
    for (const Json& candidate : candidates) {
        // Entries that are not objects are passed over here, whereas a title or score of a wrong
        // type throws and ends the whole judgement.
        if (!candidate.is_object())
            continue;
        // A title whose key is empty matches no title.
        const QString candidate_key = normalize_recording_title_for_compare(
            answer_text(candidate, "title").value_or(QString()));
        const std::tuple<int, int, int> triple{
            !title_key.isEmpty() && candidate_key == title_key,
            artist_credit_matches(candidate, artist_name, musicbrainz_artist_id),
            answer_score(candidate)};
        if (triple > best_triple) {
            // The triple and the pointer must change together, as the verdict below reads the one
            // and returns the other. The pointer refers into the answer, which outlives the loop.
            best_triple = triple;
            best = &candidate;
        }
    }
    if (!best)
        return {NO_MATCH, 0.0,
                QStringLiteral("MusicBrainz returned recordings, but none could be evaluated."),
                std::nullopt};

    const auto [title_match, credit_match, score] = best_triple;
    // The credit separates exact from possible: (1, 1, 90) is exact and (1, 0, 95) is possible,
    // while a score of 89 fails both checks.
    if (title_match && credit_match && score >= 90)
        return {MATCH_EXACT, RECORDING_EXACT_CONFIDENCE,
                QStringLiteral("Recording title exactly matches after normalization and artist "
                               "credit matches."),
                *best};
    if (title_match && score >= 90)
        return {MATCH_POSSIBLE, RECORDING_POSSIBLE_CONFIDENCE,
                QStringLiteral("Recording title matches, but artist credit could not be verified "
                               "strongly enough."),
                *best};
    // Hands back the best candidate for information although nothing matched, so callers must go
    // by the status and not by whether a candidate is present.
    return {NO_MATCH, 0.0,
            u"No exact recording title match for the same artist. Best candidate was "_s +
                quoted(answer_text(*best, "title").value_or(QString())) + u" with score "_s +
                QString::number(score) + u"."_s,
            *best};
}

std::optional<QString> get_recording_artist_credit_name(const std::optional<Json>& recording) {
    if (!recording || !recording->is_object())
        return std::nullopt;
    const auto credits = recording->find("artist-credit");
    if (credits == recording->end() || !credits->is_array())
        return std::nullopt;
    QString joined;
    for (const Json& entry : *credits) {
        if (!entry.is_object())
            continue;
        joined += credit_text(entry, "name");
    }
    // Credits without any readable name give nullopt, so a returned name is never empty.
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

} // namespace vq
