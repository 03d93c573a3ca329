/*
 * Stands between the organizer page and the engine, turning the engine's stored JSON rows and
 * result records into the row and count types the page uses, and back again. Apart from
 * start_analysis_worker(), which sets up a worker object on its own thread, the functions do their
 * work on the thread that calls them, so callers put slow ones in a background run. Nothing is
 * kept between calls: the stores are built on the spot around the database passed in.
 */
#include "app/gui/organizer/organizer_engine_adapter.h"

#include "app/core/errors.h"
#include "app/core/guard.h"
#include "app/core/json_text.h"
#include "app/core/text_rules.h"
#include "app/core/worker_thread.h"
#include "app/organizer/analysis_preview_store.h"
#include "app/organizer/approved_review_copy_planner.h"
#include "app/organizer/archive_files.h"
#include "app/organizer/auto_safe_copy_planner.h"
#include "app/organizer/library_organizer_musicbrainz_worker.h"
#include "app/organizer/review_approval_store.h"
#include "app/organizer/source_archive.h"

#include <limits>

namespace vq::organizer_engines {

namespace {

// The values are matched to the summary's fields by position alone. The three counts after the row
// count stand side by side, so a new order in the struct has to be repeated here.
AnalysisBatchSummary summary_of(const AnalysisPreviewBatch& batch) {
    return {batch.batch_id,           batch.row_count,     batch.auto_safe_count,
            batch.needs_review_count, batch.skipped_count, batch.created_at};
}

// Stored row maps are written from the rows' own JSON form, so they read back whole.
std::vector<AnalysisPreviewRow> analysis_rows(const std::vector<Json>& maps) {
    std::vector<AnalysisPreviewRow> rows;
    rows.reserve(maps.size());
    for (const Json& map : maps)
        rows.push_back(AnalysisPreviewRow::from_json(map));
    return rows;
}

} // namespace

// Returns a handle for stopping the run, which goes on after this function has returned; results
// arrive only through the handlers.
std::stop_source start_analysis_worker(QObject* owner, DatabaseManager& database,
                                       const AnalysisRunRequest& request,
                                       AnalysisRunHandlers handlers) {
    auto* worker = new LibraryOrganizerMusicBrainzWorker(
        database, request.max_candidates, request.max_scan_rows, request.force_refresh,
        request.source_root);
    // With `owner` as the context object, Qt runs the handler in the owner's thread and drops the
    // connection when the owner is destroyed. All the connections are made before the thread
    // starts, so no early signal is missed.
    QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::progress_changed, owner,
                     guard("analysis progress", handlers.progress));
    QObject::connect(
        worker, &LibraryOrganizerMusicBrainzWorker::finished_successfully, owner,
        guard("analysis rows", [rows = handlers.rows](const QList<AnalysisPreviewRow>& result) {
            // The signal carries a QList while the handler takes a std::vector, so the rows are
            // copied over in their order.
            rows({result.cbegin(), result.cend()});
        }));
    QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::failed, owner,
                     guard("analysis failure", handlers.failed));
    // Taken before the thread starts, so the worker pointer is not used once the worker may be
    // running or finished. Copies of a stop_source share one stop state, so a request made on the
    // returned copy reaches the worker.
    std::stop_source stop = worker->stop_source();
    start_worker_thread(owner, worker, handlers.thread_finished);
    return stop;
}

AnalysisBatchSummary save_analysis_preview_rows(DatabaseManager& database,
                                                const std::vector<AnalysisPreviewRow>& rows) {
    return summary_of(AnalysisPreviewStore(database).save_analysis_preview_rows(rows));
}

std::vector<AnalysisPreviewRow> load_analysis_preview_rows(DatabaseManager& database) {
    return analysis_rows(AnalysisPreviewStore(database).load_analysis_preview_rows());
}

std::optional<AnalysisBatchSummary> get_latest_analysis_preview_summary(DatabaseManager& database) {
    const auto batch = AnalysisPreviewStore(database).get_latest_analysis_preview_summary();
    // A missing batch stays nullopt, which lets the caller tell "nothing saved" from a saved batch
    // whose counts are zero.
    return batch ? std::optional(summary_of(*batch)) : std::nullopt;
}

std::vector<AnalysisPreviewRow> load_needs_review_backlog_rows(DatabaseManager& database) {
    return analysis_rows(AnalysisPreviewStore(database).load_needs_review_backlog_rows());
}

std::vector<AnalysisPreviewRow> load_open_auto_safe_copy_rows(DatabaseManager& database) {
    return analysis_rows(AnalysisPreviewStore(database).load_open_auto_safe_copy_rows());
}

ReviewApprovalRecord approve_analysis_row(DatabaseManager& database, const AnalysisPreviewRow& row,
                                          const QString& notes) {
    // The two optional arguments between the row and the notes are left empty; callers of this
    // function have no way to set them.
    return ReviewApprovalStore(database).create_or_update_review_approval_from_preview_row(
        row, std::nullopt, std::nullopt, notes);
}

std::vector<ReviewApprovalRecord> list_review_approvals(DatabaseManager& database, int limit) {
    return ReviewApprovalStore(database).list_review_approvals(std::nullopt, limit);
}

ReviewApprovalRecord set_review_approval_status(DatabaseManager& database,
                                                const QString& source_path,
                                                const QString& approval_status,
                                                const QString& notes) {
    return ReviewApprovalStore(database).set_review_approval_status(source_path, approval_status,
                                                                    notes);
}

// Fixes the text argument and the flag for every caller, leaving only the root, the file limit and
// the stop token open. The vq:: prefix selects the engine's function over this one of the same
// name.
OrganizerPlanResult create_approved_review_copy_job(DatabaseManager& database,
                                                    const QString& organized_root, int max_files,
                                                    const std::stop_token& stop) {
    return vq::create_approved_review_copy_job(database, organized_root, max_files,
                                               QStringLiteral("musicbrainz_review"), false, stop);
}

OrganizerPlanResult create_musicbrainz_auto_safe_copy_job(
    DatabaseManager& database, const std::vector<AnalysisPreviewRow>& rows,
    const QString& organized_root, int max_files, const std::stop_token& stop) {
    // The engine takes rows in their JSON form, so this reverses what analysis_rows() does on
    // loading. All the rows are converted in order, and `max_files` is left for the engine to
    // apply.
    std::vector<Json> preview_rows;
    preview_rows.reserve(rows.size());
    for (const AnalysisPreviewRow& row : rows)
        preview_rows.push_back(row.to_json());
    return vq::create_musicbrainz_auto_safe_copy_job(database, preview_rows, organized_root,
                                                     max_files, stop);
}

namespace {

// Matched by position, source root first and organized root second; swapping them would protect
// each folder under the other's role.
ProtectedFolders protected_folders(const ArchiveProtectedFolders& folders) {
    return {folders.source_root, folders.organized_root};
}

} // namespace

std::vector<SourceArchiveCandidate>
get_verified_source_archive_candidates(DatabaseManager& database) {
    // Passes no limit, so the engine's default applies, and the list can be shorter than the
    // number count_verified_source_archive_candidates() returns.
    return vq::get_verified_source_archive_candidates(database);
}

int count_verified_source_archive_candidates(DatabaseManager& database) {
    // Counts by reading every candidate and taking the size of the list, so it costs as much as
    // loading them all. The explicit limit replaces the engine's default, and as it is the largest
    // int, a list kept within it fits the cast.
    return static_cast<int>(
        vq::get_verified_source_archive_candidates(database, std::numeric_limits<int>::max())
            .size());
}

SourceArchiveCounts archive_verified_source_candidates(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const ArchiveProtectedFolders& folders) {
    const SourceArchiveResult result =
        vq::archive_verified_source_candidates(database, archive_root, protected_folders(folders));
    // The root reported is the one in the engine's result, not the argument as it was passed in.
    return {result.total_candidates, result.archived_count, result.skipped_count,
            result.failed_count, result.archive_root};
}

// Takes no database: the list depends only on the archive root and the protected folders.
std::vector<MidiArchiveFileRecord> list_midi_archive_files(const QString& archive_root,
                                                           const ArchiveProtectedFolders& folders) {
    return vq::list_midi_archive_files(archive_root, protected_folders(folders));
}

ArchiveDeleteCounts delete_selected_midi_archive_files(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const QStringList& full_paths,
                                                       const ArchiveProtectedFolders& folders) {
    const ArchiveDeleteResult result = vq::delete_selected_midi_archive_files(
        database, archive_root, full_paths, protected_folders(folders));
    // Again matched by position: four counts, then the size in bytes, then the root. A field added
    // to ArchiveDeleteCounts anywhere but at the end shifts those after it.
    return {result.requested_count, result.deleted_count,    result.skipped_count,
            result.failed_count,    result.total_size_bytes, result.archive_root};
}

} // namespace vq::organizer_engines
