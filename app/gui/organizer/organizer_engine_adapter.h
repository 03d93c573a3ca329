#pragma once

#include "app/organizer/analysis_preview_row.h"
#include "app/organizer/archive_files.h"
#include "app/organizer/copy_job_store.h"
#include "app/organizer/musicbrainz_analysis_progress.h"
#include "app/organizer/review_approval_store.h"
#include "app/organizer/source_archive.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vq {
class DatabaseManager;
}

// The page's one seam to the analysis rows, review approvals, planners from safe rows and
// approvals, and the source archive: every record passes as the engine's own type.
namespace vq::organizer_engines {

// The stored analysis batch that a save made, and the summary of the newest one.
struct AnalysisBatchSummary {
    QString batch_id;
    int row_count = 0;
    int auto_safe_count = 0;
    int needs_review_count = 0;
    int skipped_count = 0;
    QString created_at;
};

struct AnalysisRunRequest {
    int max_candidates = 0;
    int max_scan_rows = 0;
    bool force_refresh = false;
    QString source_root;
};

// The page's handlers of one analysis run; each runs on the GUI thread.
struct AnalysisRunHandlers {
    std::function<void(const MusicBrainzAnalysisProgress&)> progress;
    std::function<void(std::vector<AnalysisPreviewRow>)> rows;
    std::function<void(const QString&)> failed;
    std::function<void()> thread_finished;
};

// Starts the analysis worker on a thread owned by `owner`; the worker's stop source ends it.
std::stop_source start_analysis_worker(QObject* owner, DatabaseManager& database,
                                       const AnalysisRunRequest& request,
                                       AnalysisRunHandlers handlers);

AnalysisBatchSummary save_analysis_preview_rows(DatabaseManager& database,
                                                const std::vector<AnalysisPreviewRow>& rows);
// The rows of the newest batch.
std::vector<AnalysisPreviewRow> load_analysis_preview_rows(DatabaseManager& database);
std::optional<AnalysisBatchSummary> get_latest_analysis_preview_summary(DatabaseManager& database);
std::vector<AnalysisPreviewRow> load_needs_review_backlog_rows(DatabaseManager& database);
std::vector<AnalysisPreviewRow> load_open_auto_safe_copy_rows(DatabaseManager& database);

ReviewApprovalRecord approve_analysis_row(DatabaseManager& database, const AnalysisPreviewRow& row,
                                          const QString& notes);
// Of every status.
std::vector<ReviewApprovalRecord> list_review_approvals(DatabaseManager& database, int limit);
ReviewApprovalRecord set_review_approval_status(DatabaseManager& database,
                                                const QString& source_path,
                                                const QString& approval_status,
                                                const QString& notes);

OrganizerPlanResult create_approved_review_copy_job(DatabaseManager& database,
                                                    const QString& organized_root, int max_files,
                                                    const std::stop_token& stop = {});
OrganizerPlanResult create_musicbrainz_auto_safe_copy_job(
    DatabaseManager& database, const std::vector<AnalysisPreviewRow>& rows,
    const QString& organized_root, int max_files, const std::stop_token& stop = {});

struct SourceArchiveCounts {
    int total_candidates = 0;
    int archived_count = 0;
    int skipped_count = 0;
    int failed_count = 0;
    QString archive_root;
};

struct ArchiveDeleteCounts {
    int requested_count = 0;
    int deleted_count = 0;
    int skipped_count = 0;
    int failed_count = 0;
    qint64 total_size_bytes = 0;
    QString archive_root;
};

// The folders an archive folder must keep clear of.
struct ArchiveProtectedFolders {
    QString source_root;
    QString organized_root;
};

std::vector<SourceArchiveCandidate>
get_verified_source_archive_candidates(DatabaseManager& database);
// All candidates, not only the ones one run moves.
int count_verified_source_archive_candidates(DatabaseManager& database);
SourceArchiveCounts archive_verified_source_candidates(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const ArchiveProtectedFolders& folders);
std::vector<MidiArchiveFileRecord> list_midi_archive_files(const QString& archive_root,
                                                           const ArchiveProtectedFolders& folders);
ArchiveDeleteCounts delete_selected_midi_archive_files(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const QStringList& full_paths,
                                                       const ArchiveProtectedFolders& folders);

} // namespace vq::organizer_engines
