/*
 * Builds the preview rows of a MusicBrainz analysis. get_filename_artist_title_candidates reads
 * windows of files, drops those with a verified copy and orders the rest by priority.
 * build_musicbrainz_resolver_preview takes them in that order, parses each into artist and title
 * hypotheses, evaluates these through the lookups and adds one row per file until the target
 * number is reached. Progress goes to the callback on the calling thread, and a requested stop
 * ends the run with an exception, so no partial result is returned.
 */
#include "app/organizer/musicbrainz_preview_run.h"

#include "app/core/stop_token.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/hypothesis_evaluation.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_schema.h"
#include "app/organizer/copy_guard.h"
#include "app/organizer/preview_candidate_query.h"
#include "app/source/midi_metadata_service.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <thread>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString STOPPED = u"The MusicBrainz analysis was stopped."_s;

// The progress of the run after `rows`; the file and hypothesis fields as the phase has them.
MusicBrainzAnalysisProgress
analysis_progress(const QString& phase, int scanned,
                  const std::vector<MusicBrainzResolverPreviewRow>& rows, int target,
                  qsizetype pool, const QString& filename = {}, const QString& artist = {},
                  const QString& title = {}, const QString& direction = {},
                  const std::optional<QString>& result = {}) {
    // Counted from the rows on each report, so the status counts cannot drift from the rows
    // themselves. The values below are placed by the field order of MusicBrainzAnalysisProgress.
    const QMap<QString, int> counts = count_preview_statuses(rows);
    return {phase,
            scanned,
            static_cast<int>(rows.size()),
            target,
            static_cast<int>(pool),
            filename,
            artist,
            title,
            direction,
            counts.value(AUTO_SAFE),
            counts.value(NEEDS_REVIEW),
            counts.value(SKIPPED),
            result};
}

// A key splits and cleans the file name; the keys are pure, so a large window is keyed on a
// few threads.
std::vector<CandidatePriorityKey> priority_keys(const std::vector<PreviewCandidate>& candidates) {
    constexpr std::size_t ROWS_PER_THREAD = 4096;
    // Given its full size up front, so each thread writes to its own elements and neither a lock
    // nor a reallocation is involved.
    std::vector<CandidatePriorityKey> keys(candidates.size());
    // One thread per 4096 full rows, at least 1 and at most 4. On 8 cores, 3,000 candidates give
    // 0, raised to 1; 10,000 give 2; 50,000 give 12, cut to 8 by the cores and then to 4. The
    // lower bound also covers hardware_concurrency() returning 0 when the number is unknown.
    const std::size_t threads =
        std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(),
                                                      candidates.size() / ROWS_PER_THREAD),
                                1, 4);
    // An exception that leaves a thread function ends the program, so each thread stores its own
    // in its slot for the caller to rethrow.
    std::vector<std::exception_ptr> failures(threads);
    {
        // Leaving this block joins the threads. Only after that may `failures` and `keys` be read,
        // so the block must end before the loop below.
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                try {
                    // Threads take turns by index: with two threads, the first keys 0, 2, 4 and
                    // the second 1, 3, 5, so no element is written twice.
                    for (std::size_t i = t; i < candidates.size(); i += threads)
                        keys[i] = candidate_priority_key(candidates[i]);
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            });
        }
    }
    // With several failures the one of the lowest thread number is raised and the others are
    // dropped.
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return keys;
}

// Calling an empty std::function throws, so a run without a callback has to be caught here.
void emit_progress(const MusicBrainzAnalysisProgressCallback& callback,
                   const MusicBrainzAnalysisProgress& progress) {
    if (callback)
        callback(progress);
}

} // namespace

int preview_candidate_query_limit(int max_scan_rows) {
    // Six times the scan limit, held between 5000 and 50000: a limit of 100 gives 5000, 2000 gives
    // 12000, and 10000 gives 50000 instead of 60000.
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
    PreviewCandidateQuery query(database_, source_root.value_or(QString()),
                                preview_candidate_query_limit(max_scan_rows));
    CopyGuard guard(database_);
    std::vector<PreviewCandidate> survivors;
    // A negative limit becomes 0 and yields no candidates; cast directly, it would turn into a
    // huge unsigned number and the loop would read on to the end of the index.
    const std::size_t wanted = static_cast<std::size_t>(std::max(max_scan_rows, 0));
    // A window whose files the guard drops leaves the run short: read on until enough survive
    // or the index is exhausted.
    while (survivors.size() < wanted && !query.exhausted()) {
        throw_if_stop_requested(stop_, STOPPED);
        for (PreviewCandidateRow& row : query.next_window()) {
            // The guard is asked only about files that have a copy record; the others pass without
            // that check.
            if (row.has_copy_record &&
                guard.has_verified_organized_copy(row.candidate.id, row.candidate.file_path))
                continue;
            // A window is kept whole even past `wanted`, so that priority and not reading order
            // decides: if 4,800 files survive and 1,000 are wanted, all 4,800 are ranked and the
            // best 1,000 remain.
            survivors.push_back(std::move(row.candidate));
        }
    }

    const std::vector<CandidatePriorityKey> keys = priority_keys(survivors);
    // Sorts positions instead of candidates, so keys[i] keeps belonging to survivors[i]. The sort
    // is stable: files with equal keys stay in the order they were read.
    std::vector<std::size_t> order(survivors.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<PreviewCandidate> ordered;
    ordered.reserve(std::min(wanted, order.size()));
    for (const std::size_t index : order) {
        if (ordered.size() == wanted)
            break;
        // Each position occurs once in `order`, so no candidate is moved out twice.
        ordered.push_back(std::move(survivors[index]));
    }
    return ordered;
}

std::vector<MusicBrainzResolverPreviewRow>
MusicBrainzPreviewRun::build_musicbrainz_resolver_preview(
    int max_candidates, int max_scan_rows, bool force_refresh,
    const std::optional<QString>& source_root,
    const MusicBrainzAnalysisProgressCallback& progress_callback) {
    // Done before the first report, because "started" already carries the pool size; a stop during
    // this read therefore ends the run without any report.
    const std::vector<PreviewCandidate> candidates =
        get_filename_artist_title_candidates(max_scan_rows, source_root);
    const qsizetype pool = static_cast<qsizetype>(candidates.size());
    std::vector<MusicBrainzResolverPreviewRow> rows;
    int scanned = 0;
    emit_progress(progress_callback,
                  analysis_progress(u"started"_s, scanned, rows, max_candidates, pool));
    for (const PreviewCandidate& candidate : candidates) {
        // Limits finished rows, including those without a hypothesis. With a target of 0 the run
        // sends only "started" and "finished".
        if (static_cast<int>(rows.size()) >= max_candidates)
            break;
        throw_if_stop_requested(stop_, STOPPED);
        ++scanned;
        emit_progress(progress_callback,
                      analysis_progress(u"parsing"_s, scanned, rows, max_candidates, pool,
                                        candidate.filename));
        const FilenameHypotheses hypotheses =
            parse_file_hypotheses(candidate.filename, candidate.file_path, read_metadata_);
        if (hypotheses.empty()) {
            // This row counts toward the target but sends no "row_completed"; the next report is
            // the first to include it in its counts.
            rows.push_back(no_candidate_preview_row(candidate));
            continue;
        }
        std::vector<HypothesisEvaluation> evaluations;
        for (const FilenameHypothesis& hypothesis : hypotheses) {
            emit_progress(progress_callback,
                          analysis_progress(u"lookup"_s, scanned, rows, max_candidates, pool,
                                            candidate.filename, hypothesis.artist_candidate,
                                            hypothesis.title_candidate, hypothesis.direction));
            // All hypotheses of the file are evaluated, without stopping at a good one, since the
            // row below is built from the complete set.
            evaluations.push_back(evaluate_hypothesis(lookups_, hypothesis, force_refresh));
        }
        rows.push_back(evaluated_preview_row(candidate, evaluations));
        // Refers into `rows` and is valid only until the next push_back, so it must not be kept
        // beyond this pass.
        const MusicBrainzResolverPreviewRow& row = rows.back();
        emit_progress(progress_callback,
                      analysis_progress(u"row_completed"_s, scanned, rows, max_candidates, pool,
                                        candidate.filename, row.selected_artist, row.selected_title,
                                        row.selected_direction, row.resolver_status));
    }
    emit_progress(progress_callback,
                  analysis_progress(u"finished"_s, scanned, rows, max_candidates, pool));
    return rows;
}

} // namespace vq
