#pragma once

#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/musicbrainz_lookup_results.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

// Grades each hypothesis against MusicBrainz (AUTO_SAFE, NEEDS_REVIEW or SKIPPED) and chooses one
// evaluation per file. Every lookup goes through MusicBrainzLookups, which caches and spaces them.
namespace vq {

struct HypothesisEvaluation {
    QString direction;
    QString artist_candidate;
    QString title_candidate; // MusicBrainz's title when the recording matched exactly
    QString musicbrainz_status;
    QString musicbrainz_match_status;
    std::optional<QString> matched_artist_name;
    std::optional<QString> musicbrainz_artist_id;
    std::optional<int> musicbrainz_score;
    double confidence_score = 0.0;
    QString hypothesis_status;
    QString hypothesis_reason;
    bool from_cache = false;

    bool operator==(const HypothesisEvaluation&) const = default;
};

struct HypothesisGrade {
    QString status;
    double confidence = 0.0;
    QString reason;

    bool operator==(const HypothesisGrade&) const = default;
};

// A stop of `stop` ends the evaluation with InterruptedError.
HypothesisEvaluation evaluate_hypothesis(MusicBrainzLookups& lookups,
                                         const FilenameHypothesis& hypothesis,
                                         bool force_refresh = false,
                                         const std::stop_token& stop = {});

// Stands in for a direction the file has no evaluation of.
HypothesisEvaluation empty_evaluation(const QString& direction);
HypothesisEvaluation
get_evaluation_by_direction(const std::vector<HypothesisEvaluation>& evaluations,
                            const QString& direction);
// `evaluations` must not be empty.
HypothesisEvaluation choose_best_evaluation(const std::vector<HypothesisEvaluation>& evaluations);

// `recording_result` is nullopt when no recording was looked up.
HypothesisGrade
classify_hypothesis(const FilenameHypothesis& hypothesis,
                    const MusicBrainzArtistLookupResult& lookup_result,
                    const std::optional<MusicBrainzRecordingLookupResult>& recording_result);
HypothesisGrade
classify_title_only_hypothesis(const MusicBrainzRecordingLookupResult& recording_result);

QString strip_terminal_title_noise_for_lookup(const QString& title);
// Appends the text, spaces normalized and edge punctuation stripped, unless empty or present.
void add_unique_text_variant(QStringList& variants, const QString& text);
QStringList generate_recording_title_lookup_variants(const QString& title);

MusicBrainzRecordingLookupResult
lookup_recording_title_with_variants(MusicBrainzLookups& lookups, const QString& artist_name,
                                     const QString& title,
                                     const std::optional<QString>& musicbrainz_artist_id,
                                     const std::optional<QString>& matched_artist_name,
                                     bool force_refresh, const std::stop_token& stop = {});
// The better of two results: higher recording match rank, then higher confidence; `first` on ties.
MusicBrainzRecordingLookupResult
choose_recording_lookup_result(const std::optional<MusicBrainzRecordingLookupResult>& first,
                               const MusicBrainzRecordingLookupResult& candidate);
QString choose_title_candidate_after_recording_lookup(
    const QString& title, const std::optional<MusicBrainzRecordingLookupResult>& recording_result);

// (status rank, confidence plus 0.05 for artist-first directions).
std::pair<int, double> rank_evaluation(const HypothesisEvaluation& evaluation);
bool should_prefer_artist_title_evaluation(const HypothesisEvaluation& artist_title,
                                           const HypothesisEvaluation& title_artist);

} // namespace vq
