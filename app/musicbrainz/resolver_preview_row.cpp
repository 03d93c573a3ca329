/*
 * Flattens what is known about one examined file into a single preview row. A file without
 * hypotheses gets fixed "skipped" texts, while a file with evaluations gets three picks side by
 * side: the best one, an artist-first one and a title-first one. Both ways start from row_of,
 * which copies the file's identity and stamps the versions. The finished rows can then be tallied
 * by resolver status.
 */
#include "app/musicbrainz/resolver_preview_row.h"

#include "app/musicbrainz/musicbrainz_vocabulary.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// These are the same constants that get_preview_version_like_patterns searches for, so raising a
// version makes rows stored under the old one stop matching.
void fill_versions(MusicBrainzResolverPreviewRow& row) {
    row.analyzer_version = LIBRARY_ORGANIZER_ANALYZER_VERSION;
    row.parser_version = LIBRARY_ORGANIZER_PARSER_VERSION;
}

// Fields not set here keep their defaults, so a caller has to fill in every status it wants to be
// non-empty.
MusicBrainzResolverPreviewRow row_of(const PreviewCandidate& candidate) {
    MusicBrainzResolverPreviewRow row;
    row.file_id = candidate.id;
    row.filename = candidate.filename;
    row.file_path = candidate.file_path;
    fill_versions(row);
    return row;
}

// The direction is the outer loop, so an ARTIST_TITLE evaluation at the end of the list still
// beats a FOLDER_ARTIST_TITLE one at its start. Within one direction the first in the list wins,
// whatever its confidence. With neither present, an empty evaluation stands in, so the caller
// needs no special case.
HypothesisEvaluation artist_first(const std::vector<HypothesisEvaluation>& evaluations) {
    for (const QLatin1StringView direction : {ARTIST_TITLE, FOLDER_ARTIST_TITLE}) {
        for (const HypothesisEvaluation& evaluation : evaluations) {
            if (evaluation.direction == direction)
                return evaluation;
        }
    }
    return empty_evaluation(ARTIST_TITLE);
}

} // namespace

// Selected artist and title stay empty, the optional match fields stay unset and the confidences
// stay 0.0. The SKIPPED resolver status makes the row count as skipped in count_preview_statuses.
MusicBrainzResolverPreviewRow no_candidate_preview_row(const PreviewCandidate& candidate) {
    MusicBrainzResolverPreviewRow row = row_of(candidate);
    row.selected_direction = NO_CANDIDATE;
    row.musicbrainz_status = NOT_TESTED;
    row.musicbrainz_match_status = NOT_TESTED;
    row.resolver_status = SKIPPED;
    row.resolver_reason = u"No candidate strategy produced a usable artist/title hypothesis for "_s
                          u"this file in the current parser version."_s;
    row.artist_title_status = SKIPPED;
    row.artist_title_match = NOT_TESTED;
    row.artist_title_reason = u"No valid ARTIST_TITLE hypothesis."_s;
    row.title_artist_status = SKIPPED;
    row.title_artist_match = NOT_TESTED;
    row.title_artist_reason = u"No valid TITLE_ARTIST hypothesis."_s;
    return row;
}

MusicBrainzResolverPreviewRow
evaluated_preview_row(const PreviewCandidate& candidate,
                      const std::vector<HypothesisEvaluation>& evaluations) {
    // The three picks are made independently. The best evaluation can therefore appear a second
    // time in the artist-first or title-first columns.
    const HypothesisEvaluation best = choose_best_evaluation(evaluations);
    const HypothesisEvaluation by_artist = artist_first(evaluations);
    const HypothesisEvaluation by_title = get_evaluation_by_direction(evaluations, TITLE_ARTIST);

    MusicBrainzResolverPreviewRow row = row_of(candidate);
    row.selected_direction = best.direction;
    row.selected_artist = best.artist_candidate;
    row.selected_title = best.title_candidate;
    row.musicbrainz_status = best.musicbrainz_status;
    row.musicbrainz_match_status = best.musicbrainz_match_status;
    row.matched_artist_name = best.matched_artist_name;
    row.musicbrainz_artist_id = best.musicbrainz_artist_id;
    row.musicbrainz_score = best.musicbrainz_score;
    row.confidence_score = best.confidence_score;
    row.resolver_status = best.hypothesis_status;
    // The chosen direction is put before the evaluation's own reason, so the text explains the
    // choice even when read apart from the other columns.
    row.resolver_reason = u"Selected "_s + best.direction + u". "_s + best.hypothesis_reason;
    row.from_cache = best.from_cache;
    row.artist_title_status = by_artist.hypothesis_status;
    row.artist_title_artist = by_artist.artist_candidate;
    row.artist_title_title = by_artist.title_candidate;
    row.artist_title_match = by_artist.musicbrainz_match_status;
    row.artist_title_matched_artist = by_artist.matched_artist_name;
    row.artist_title_confidence = by_artist.confidence_score;
    row.artist_title_reason = by_artist.hypothesis_reason;
    row.title_artist_status = by_title.hypothesis_status;
    row.title_artist_artist = by_title.artist_candidate;
    row.title_artist_title = by_title.title_candidate;
    row.title_artist_match = by_title.musicbrainz_match_status;
    row.title_artist_matched_artist = by_title.matched_artist_name;
    row.title_artist_confidence = by_title.confidence_score;
    row.title_artist_reason = by_title.hypothesis_reason;
    return row;
}

QMap<QString, int> count_preview_statuses(const std::vector<MusicBrainzResolverPreviewRow>& rows) {
    // Seeding the three keys makes a status without rows show up as 0 instead of being absent.
    QMap<QString, int> counts{{AUTO_SAFE, 0}, {NEEDS_REVIEW, 0}, {SKIPPED, 0}};
    for (const MusicBrainzResolverPreviewRow& row : rows) {
        // Without this test, operator[] would insert a fourth key for an unexpected status. Such
        // rows are not counted, so the three counts can add up to less than the number of rows.
        if (counts.contains(row.resolver_status))
            ++counts[row.resolver_status];
    }
    return counts;
}

} // namespace vq
