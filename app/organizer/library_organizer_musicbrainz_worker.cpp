/*
 * Runs a MusicBrainz preview on a worker thread and turns its outcome into signals. run() builds
 * the lookups and the preview run around one shared stop token; the preview calls back into
 * emit_progress, which thins out the reports and also turns a thread interruption into a stop
 * request. The slot then sends either the converted rows or a failure text before its closing
 * signal.
 */
#include "app/organizer/library_organizer_musicbrainz_worker.h"

#include "app/core/failure_text.h"
#include "app/musicbrainz/musicbrainz_service.h"
#include "app/musicbrainz/stop_aware_lookups.h"
#include "app/organizer/musicbrainz_preview_run.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace vq {

LibraryOrganizerMusicBrainzWorker::LibraryOrganizerMusicBrainzWorker(
    DatabaseManager& database, int max_candidates, int max_scan_rows, bool force_refresh,
    std::optional<QString> source_root)
    : database_(database), max_candidates_(max_candidates), max_scan_rows_(max_scan_rows),
      force_refresh_(force_refresh), source_root_(std::move(source_root)) {
    // A queued connection copies the argument to the other thread, which needs the type to be
    // registered.
    qRegisterMetaType<MusicBrainzAnalysisProgress>();
}

// Only decides; emit_progress restarts the timer. After a report at 0 ms, those at 400 and 999 ms
// are dropped and one at 1000 ms passes. The "finished" phase has no exception and can be dropped
// too.
bool LibraryOrganizerMusicBrainzWorker::should_emit_progress(
    const MusicBrainzAnalysisProgress& progress) {
    if (progress.phase == u"started"_s)
        return true;
    return !last_emit_.isValid() || last_emit_.elapsed() >= PROGRESS_INTERVAL_MS;
}

void LibraryOrganizerMusicBrainzWorker::emit_progress(const MusicBrainzAnalysisProgress& progress) {
    // Closing the application interrupts the worker threads; the run stops at its next step.
    if (QThread::currentThread()->isInterruptionRequested())
        request_stop();
    if (!should_emit_progress(progress))
        return;
    last_emit_.start();
    emit progress_changed(progress);
}

void LibraryOrganizerMusicBrainzWorker::run() {
    // The service, lookups and preview are locals of this lambda, so they are destroyed before
    // `failed` or `finished` is sent. The row conversion is inside as well, so an error there also
    // ends in `failed`.
    if (const auto failure = failure_text_of([this] {
            MusicBrainzService service(database_);
            StopAwareLookups lookups(service, stop_source_.get_token());
            MusicBrainzPreviewRun preview(database_, lookups, midi_file_metadata_reader(),
                                          stop_source_.get_token());
            const std::vector<MusicBrainzResolverPreviewRow> rows =
                preview.build_musicbrainz_resolver_preview(
                    max_candidates_, max_scan_rows_, force_refresh_, source_root_,
                    [this](const MusicBrainzAnalysisProgress& progress) {
                        emit_progress(progress);
                    });
            QList<AnalysisPreviewRow> analysis_rows;
            analysis_rows.reserve(static_cast<qsizetype>(rows.size()));
            for (const MusicBrainzResolverPreviewRow& row : rows)
                analysis_rows.append(AnalysisPreviewRow::from_preview_row(row));
            emit finished_successfully(analysis_rows);
        }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
