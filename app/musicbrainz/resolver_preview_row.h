#pragma once

#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/preview_candidate_priority.h"

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

// One examined file of the preview run: the chosen evaluation and the best artist-first and
// title-first evaluations beside it.
namespace vq {

struct MusicBrainzResolverPreviewRow {
    QString file_id;
    QString filename;
    QString file_path;
    QString selected_direction;
    QString selected_artist;
    QString selected_title;
    QString musicbrainz_status;
    QString musicbrainz_match_status;
    std::optional<QString> matched_artist_name;
    std::optional<QString> musicbrainz_artist_id;
    std::optional<int> musicbrainz_score;
    double confidence_score = 0.0;
    QString resolver_status;
    QString resolver_reason;
    bool from_cache = false;
    QString artist_title_status;
    QString artist_title_artist;
    QString artist_title_title;
    QString artist_title_match;
    std::optional<QString> artist_title_matched_artist;
    double artist_title_confidence = 0.0;
    QString artist_title_reason;
    QString title_artist_status;
    QString title_artist_artist;
    QString title_artist_title;
    QString title_artist_match;
    std::optional<QString> title_artist_matched_artist;
    double title_artist_confidence = 0.0;
    QString title_artist_reason;
    QString analyzer_version;
    QString parser_version;

    bool operator==(const MusicBrainzResolverPreviewRow&) const = default;
};

// The row of a file the parser found no hypothesis for.
MusicBrainzResolverPreviewRow no_candidate_preview_row(const PreviewCandidate& candidate);
// The row of a file with evaluations (not empty): the best one chosen, the first artist-first
// (ARTIST_TITLE, else FOLDER_ARTIST_TITLE) and title-first ones beside it.
MusicBrainzResolverPreviewRow
evaluated_preview_row(const PreviewCandidate& candidate,
                      const std::vector<HypothesisEvaluation>& evaluations);

// AUTO_SAFE, NEEDS_REVIEW and SKIPPED, each present.
QMap<QString, int> count_preview_statuses(const std::vector<MusicBrainzResolverPreviewRow>& rows);

} // namespace vq
