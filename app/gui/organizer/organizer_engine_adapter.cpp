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

QVariant json_scalar(const Json& value) {
    if (value.is_string())
        return json_string(value);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qint64>());
    if (value.is_number())
        return value.get<double>();
    return {};
}

QVariantMap to_map(const Json& object) {
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(qs(it.key()), json_scalar(it.value()));
    return map;
}

Json to_json(const QVariantMap& map) {
    Json object = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& value = it.value();
        Json& slot = object[ss(it.key())];
        if (value.isNull())
            slot = nullptr;
        else if (value.typeId() == QMetaType::Bool)
            slot = value.toBool();
        else if (value.typeId() == QMetaType::Double)
            slot = value.toDouble();
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            slot = value.toLongLong();
        else
            slot = ss(value.toString());
    }
    return object;
}

std::vector<QVariantMap> to_maps(const std::vector<Json>& rows) {
    std::vector<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const Json& row : rows)
        maps.push_back(to_map(row));
    return maps;
}

} // namespace

namespace {

AnalysisBatchSummary summary_of(const AnalysisPreviewBatch& batch) {
    return {batch.batch_id,           batch.row_count,     batch.auto_safe_count,
            batch.needs_review_count, batch.skipped_count, batch.created_at};
}

std::vector<AnalysisPreviewRow> analysis_rows(const std::vector<QVariantMap>& maps) {
    std::vector<AnalysisPreviewRow> rows;
    rows.reserve(maps.size());
    for (const QVariantMap& map : maps)
        rows.push_back(AnalysisPreviewRow::from_json(to_json(map)));
    return rows;
}

} // namespace

std::stop_source start_analysis_worker(QObject* owner, DatabaseManager& database,
                                       const AnalysisRunRequest& request,
                                       AnalysisRunHandlers handlers) {
    auto* worker = new LibraryOrganizerMusicBrainzWorker(
        database, request.max_candidates, request.max_scan_rows, request.force_refresh,
        request.source_root);
    QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::progress_changed, owner,
                     guard("analysis progress", handlers.progress));
    QObject::connect(
        worker, &LibraryOrganizerMusicBrainzWorker::finished_successfully, owner,
        guard("analysis rows", [rows = handlers.rows](const QList<AnalysisPreviewRow>& result) {
            std::vector<QVariantMap> maps;
            maps.reserve(static_cast<std::size_t>(result.size()));
            for (const AnalysisPreviewRow& row : result)
                maps.push_back(to_map(row.to_json()));
            rows(maps);
        }));
    QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::failed, owner,
                     guard("analysis failure", handlers.failed));
    std::stop_source stop = worker->stop_source();
    start_worker_thread(owner, worker, handlers.thread_finished);
    return stop;
}

AnalysisBatchSummary save_analysis_preview_rows(DatabaseManager& database,
                                                const std::vector<QVariantMap>& rows) {
    return summary_of(
        AnalysisPreviewStore(database).save_analysis_preview_rows(analysis_rows(rows)));
}

std::vector<QVariantMap> load_analysis_preview_rows(DatabaseManager& database) {
    return to_maps(AnalysisPreviewStore(database).load_analysis_preview_rows());
}

std::optional<AnalysisBatchSummary> get_latest_analysis_preview_summary(DatabaseManager& database) {
    const auto batch = AnalysisPreviewStore(database).get_latest_analysis_preview_summary();
    return batch ? std::optional(summary_of(*batch)) : std::nullopt;
}

std::vector<QVariantMap> load_needs_review_backlog_rows(DatabaseManager& database) {
    return to_maps(AnalysisPreviewStore(database).load_needs_review_backlog_rows());
}

std::vector<QVariantMap> load_open_auto_safe_copy_rows(DatabaseManager& database) {
    return to_maps(AnalysisPreviewStore(database).load_open_auto_safe_copy_rows());
}

ReviewApprovalRecord approve_analysis_row(DatabaseManager& database, const QVariantMap& row,
                                          const QString& notes) {
    const AnalysisPreviewRow preview = AnalysisPreviewRow::from_json(to_json(row));
    return ReviewApprovalStore(database).create_or_update_review_approval_from_preview_row(
        preview, std::nullopt, std::nullopt, notes);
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

OrganizerPlanResult create_approved_review_copy_job(DatabaseManager& database,
                                                    const QString& organized_root, int max_files) {
    return vq::create_approved_review_copy_job(database, organized_root, max_files);
}

OrganizerPlanResult create_musicbrainz_auto_safe_copy_job(DatabaseManager& database,
                                                          const std::vector<QVariantMap>& rows,
                                                          const QString& organized_root,
                                                          int max_files) {
    std::vector<Json> preview_rows;
    preview_rows.reserve(rows.size());
    for (const QVariantMap& row : rows)
        preview_rows.push_back(to_json(row));
    return vq::create_musicbrainz_auto_safe_copy_job(database, preview_rows, organized_root,
                                                     max_files);
}

namespace {

ProtectedFolders protected_folders(const ArchiveProtectedFolders& folders) {
    return {folders.source_root, folders.organized_root};
}

} // namespace

std::vector<SourceArchiveCandidate>
get_verified_source_archive_candidates(DatabaseManager& database) {
    return vq::get_verified_source_archive_candidates(database);
}

int count_verified_source_archive_candidates(DatabaseManager& database) {
    return static_cast<int>(
        vq::get_verified_source_archive_candidates(database, std::numeric_limits<int>::max())
            .size());
}

SourceArchiveCounts archive_verified_source_candidates(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const ArchiveProtectedFolders& folders) {
    const SourceArchiveResult result =
        vq::archive_verified_source_candidates(database, archive_root, protected_folders(folders));
    return {result.total_candidates, result.archived_count, result.skipped_count,
            result.failed_count, result.archive_root};
}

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
    return {result.requested_count, result.deleted_count,    result.skipped_count,
            result.failed_count,    result.total_size_bytes, result.archive_root};
}

} // namespace vq::organizer_engines
