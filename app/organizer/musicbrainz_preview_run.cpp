#include "app/organizer/musicbrainz_preview_run.h"

#include "app/core/path_normalization_service.h"
#include "app/core/stop_token.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_schema.h"
#include "app/organizer/copy_guard.h"
#include "app/source/midi_metadata_service.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString STOPPED = u"The MusicBrainz analysis was stopped."_s;

// Never-analysed files first, then by path and name without regard to case; the id makes the
// order total so the next window starts exactly after the last row read. has_copy_record marks
// the files the copy guard must look at: without a successful copy action it answers no.
const QString CANDIDATE_QUERY = uR"sql(
SELECT * FROM (
    SELECT f.id, f.filename, f.file_path, f.extension, f.deep_analysis_status,
        EXISTS (SELECT 1 FROM library_organizer_analysis_preview_rows p
                WHERE p.file_id = f.id) AS has_previous_preview,
        EXISTS (SELECT 1 FROM library_organizer_actions a
                WHERE (a.file_id = f.id OR a.source_path = f.file_path)
                  AND +a.status IN ('COPIED', 'SOURCE_ARCHIVED')
                  AND +a.action_mode = 'COPY') AS has_copy_record
    FROM files f
    WHERE lower(f.extension) IN ('.mid', '.midi', '.kar')
      AND %1
      AND NOT EXISTS (
          SELECT 1 FROM library_organizer_analysis_preview_rows p
          WHERE p.file_id = f.id
            AND (p.resolver_status IN ('AUTO_SAFE', 'NEEDS_REVIEW')
                 OR (p.resolver_status = 'SKIPPED'
                     AND p.row_json LIKE :analyzer_version_pattern
                     AND p.row_json LIKE :parser_version_pattern)))
      AND NOT EXISTS (
          SELECT 1 FROM library_organizer_actions a
          WHERE a.file_id = f.id
            AND +a.status IN ('PLANNED', 'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED'))
      AND NOT EXISTS (
          SELECT 1 FROM manual_metadata_corrections m
          WHERE m.file_id = f.id AND m.status = 'ACTIVE' AND m.verified_by_user = 1)
) AS c
WHERE :first_window = 1
   OR c.has_previous_preview > :after_previous
   OR (c.has_previous_preview = :after_previous
       AND (c.file_path COLLATE NOCASE > :after_path
            OR (c.file_path COLLATE NOCASE = :after_path
                AND (c.filename COLLATE NOCASE > :after_filename
                     OR (c.filename COLLATE NOCASE = :after_filename AND c.id > :after_id)))))
ORDER BY c.has_previous_preview, c.file_path COLLATE NOCASE, c.filename COLLATE NOCASE, c.id
LIMIT :limit
)sql"_s;

struct CandidateRow {
    PreviewCandidate candidate;
    bool has_copy_record = false;
};

PreviewCandidate candidate_of(const SqlRow& row) {
    return {row[u"id"_s].toString(),
            row[u"filename"_s].toString(),
            row[u"file_path"_s].toString(),
            row[u"extension"_s].toString(),
            row[u"deep_analysis_status"_s].toString(),
            row[u"has_previous_preview"_s].toInt()};
}

QVariantMap progress_map(const QString& phase, int scanned,
                         const std::vector<MusicBrainzResolverPreviewRow>& rows, int target,
                         qsizetype pool, const QString& filename = {}, const QString& artist = {},
                         const QString& title = {}, const QString& direction = {},
                         const std::optional<QString>& result = {}) {
    const QMap<QString, int> counts = count_preview_statuses(rows);
    QVariantMap map{
        {u"phase"_s, phase},
        {u"scanned"_s, scanned},
        {u"completed"_s, static_cast<int>(rows.size())},
        {u"target"_s, target},
        {u"candidate_pool"_s, static_cast<int>(pool)},
        {u"filename"_s, filename},
        {u"artist"_s, artist},
        {u"title"_s, title},
        {u"direction"_s, direction},
        {u"auto_safe"_s, counts.value(AUTO_SAFE)},
        {u"needs_review"_s, counts.value(NEEDS_REVIEW)},
        {u"skipped"_s, counts.value(SKIPPED)},
    };
    if (result)
        map.insert(u"result"_s, *result);
    return map;
}

void emit_progress(const ProgressCallback& callback, const QVariantMap& fields) {
    if (callback)
        callback(fields);
}

} // namespace

int preview_candidate_query_limit(int max_scan_rows) {
    return std::min(std::max({6 * max_scan_rows, max_scan_rows, 5000}), 50000);
}

MidiMetadataReader midi_file_metadata_reader() {
    return [](const QString& file_path) {
        return MidiMetadataService::extract_metadata(file_path).to_json();
    };
}

MusicBrainzPreviewRun::MusicBrainzPreviewRun(DatabaseManager& database, MusicBrainzLookups& lookups,
                                             MidiMetadataReader read_metadata, std::stop_token stop)
    : database_(database), lookups_(lookups), read_metadata_(std::move(read_metadata)),
      stop_(std::move(stop)) {}

std::vector<PreviewCandidate> MusicBrainzPreviewRun::get_filename_artist_title_candidates(
    int max_scan_rows, const std::optional<QString>& source_root) {
    ensure_analysis_preview_schema(database_);
    static const QString sql = CANDIDATE_QUERY.arg(sqlite_source_path_filter_sql(u"f.file_path"_s));
    const PreviewVersionPatterns patterns = get_preview_version_like_patterns();
    SqlParams params = sqlite_source_path_filter_params(source_root.value_or(QString()));
    params.insert(u"analyzer_version_pattern"_s, patterns.analyzer_version_pattern);
    params.insert(u"parser_version_pattern"_s, patterns.parser_version_pattern);
    params.insert(u"limit"_s, preview_candidate_query_limit(max_scan_rows));
    params.insert(u"first_window"_s, 1);
    for (const char* key : {"after_previous", "after_path", "after_filename", "after_id"})
        params.insert(QLatin1String(key), QString());

    CopyGuard guard(database_);
    std::vector<PreviewCandidate> survivors;
    const std::size_t wanted = static_cast<std::size_t>(std::max(max_scan_rows, 0));
    // A window whose files the guard drops leaves the run short: read on until enough survive
    // or the index is exhausted.
    while (survivors.size() < wanted) {
        throw_if_stop_requested(stop_, STOPPED);
        const SqlRows rows =
            database_.session_scope([&](Session& session) { return session.execute(sql, params); });
        for (const SqlRow& row : rows) {
            PreviewCandidate candidate = candidate_of(row);
            if (row[u"has_copy_record"_s].toInt() != 0 &&
                guard.has_verified_organized_copy(candidate.id, candidate.file_path))
                continue;
            survivors.push_back(std::move(candidate));
        }
        if (rows.size() < static_cast<std::size_t>(params.value(u"limit"_s).toInt()))
            break;
        const SqlRow& last = rows.back();
        params.insert(u"first_window"_s, 0);
        params.insert(u"after_previous"_s, last[u"has_previous_preview"_s].toInt());
        params.insert(u"after_path"_s, last[u"file_path"_s].toString());
        params.insert(u"after_filename"_s, last[u"filename"_s].toString());
        params.insert(u"after_id"_s, last[u"id"_s].toString());
    }

    std::vector<std::pair<CandidatePriorityKey, std::size_t>> keyed;
    keyed.reserve(survivors.size());
    for (std::size_t i = 0; i < survivors.size(); ++i)
        keyed.emplace_back(candidate_priority_key(survivors[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PreviewCandidate> ordered;
    ordered.reserve(std::min(wanted, keyed.size()));
    for (const auto& [key, index] : keyed) {
        if (ordered.size() == wanted)
            break;
        ordered.push_back(std::move(survivors[index]));
    }
    return ordered;
}

std::vector<MusicBrainzResolverPreviewRow>
MusicBrainzPreviewRun::build_musicbrainz_resolver_preview(
    int max_candidates, int max_scan_rows, bool force_refresh,
    const std::optional<QString>& source_root, const ProgressCallback& progress_callback) {
    const std::vector<PreviewCandidate> candidates =
        get_filename_artist_title_candidates(max_scan_rows, source_root);
    const qsizetype pool = static_cast<qsizetype>(candidates.size());
    std::vector<MusicBrainzResolverPreviewRow> rows;
    int scanned = 0;
    emit_progress(progress_callback,
                  progress_map(u"started"_s, scanned, rows, max_candidates, pool));
    for (const PreviewCandidate& candidate : candidates) {
        if (static_cast<int>(rows.size()) >= max_candidates)
            break;
        throw_if_stop_requested(stop_, STOPPED);
        ++scanned;
        emit_progress(progress_callback, progress_map(u"parsing"_s, scanned, rows, max_candidates,
                                                      pool, candidate.filename));
        const FilenameHypotheses hypotheses =
            parse_file_hypotheses(candidate.filename, candidate.file_path, read_metadata_);
        if (hypotheses.empty()) {
            rows.push_back(no_candidate_preview_row(candidate));
            continue;
        }
        std::vector<HypothesisEvaluation> evaluations;
        for (const FilenameHypothesis& hypothesis : hypotheses) {
            emit_progress(progress_callback,
                          progress_map(u"lookup"_s, scanned, rows, max_candidates, pool,
                                       candidate.filename, hypothesis.artist_candidate,
                                       hypothesis.title_candidate, hypothesis.direction));
            evaluations.push_back(evaluate_hypothesis(lookups_, hypothesis, force_refresh));
        }
        rows.push_back(evaluated_preview_row(candidate, evaluations));
        const MusicBrainzResolverPreviewRow& row = rows.back();
        emit_progress(progress_callback,
                      progress_map(u"row_completed"_s, scanned, rows, max_candidates, pool,
                                   candidate.filename, row.selected_artist, row.selected_title,
                                   row.selected_direction, row.resolver_status));
    }
    emit_progress(progress_callback,
                  progress_map(u"finished"_s, scanned, rows, max_candidates, pool));
    return rows;
}

} // namespace vq
