#pragma once

#include "app/core/json_text.h"

#include <QLatin1StringView>
#include <QString>
#include <optional>
#include <vector>

// Judging answers of the MusicBrainz search interface (JSON trees) into match classes. An answer
// of a shape these rules cannot read (a list that is not a list, a score that is not a number)
// throws vq::Error("TypeError" or "ValueError"); the lookup stores that as an ERROR result.
namespace vq {

// The first words of every artist reason of this search version.
inline constexpr QLatin1StringView LOOKUP_ALGORITHM_MARKER{"variant_artist_search_v3"};

struct ArtistMatch {
    QString match_status;
    double confidence_score = 0.0;
    QString confidence_reason;
    std::optional<Json> candidate; // the judged (first) candidate, whatever its class
};

// One artist search of the variant loop and its judgement.
struct ArtistAttempt {
    QString variant;
    Json answer;
    ArtistMatch match;
};

struct ArtistSearchOutcome {
    ArtistMatch match;
    std::optional<Json> answer; // the whole answer of the chosen variant
};

struct RecordingMatch {
    QString match_status;
    double confidence_score = 0.0;
    QString confidence_reason;
    std::optional<Json> recording; // the chosen recording, also for NO_MATCH
};

// EXACT 5, STRONG 4, POSSIBLE 3, WEAK 2, NO_MATCH 1, anything else 0.
int artist_match_rank(const QString& match_status);

// A text field of an answer object: nullopt when missing or null.
std::optional<QString> answer_text(const Json& object, const char* key);
// The search score of an answer object as an integer: 0 when missing; numbers are truncated,
// texts of digits (older answers) parsed.
int answer_score(const Json& object);

ArtistMatch choose_best_artist_match(const QString& artist_text, const QString& variant,
                                     const Json& answer);
// The attempt with the highest (class rank, confidence), the earliest on ties; its reason
// extended by the original artist text and the chosen variant.
ArtistSearchOutcome choose_best_overall_result(const QString& artist_text,
                                               const std::vector<ArtistAttempt>& attempts);

bool artist_credit_matches(const Json& recording, const QString& artist_name,
                           const std::optional<QString>& musicbrainz_artist_id);
RecordingMatch choose_best_recording_match(const QString& artist_name, const QString& title,
                                           const std::optional<QString>& musicbrainz_artist_id,
                                           const Json& answer);
// The credited names of a recording joined without join phrases; nullopt when there is none.
std::optional<QString> get_recording_artist_credit_name(const std::optional<Json>& recording);

} // namespace vq
