/*
 * Hands one ingest to ScanIngestService on the thread that calls run and turns its outcome into
 * signals. Progress reports go through emit_progress, which thins out the counting ones; a failure
 * becomes a failed signal instead of leaving run.
 */
#include "app/source/source_ingest_worker.h"

#include "app/core/failure_text.h"
#include "app/source/scan_ingest_service.h"

namespace vq {

SourceIngestWorker::SourceIngestWorker(DatabaseManager& database, QString source_root)
    : database_(database), source_root_(std::move(source_root)) {
    // Signals queued between threads can carry these types only once they are registered.
    qRegisterMetaType<IngestProgress>();
    qRegisterMetaType<IngestResult>();
}

bool SourceIngestWorker::should_emit_progress(const IngestProgress& progress) {
    const bool counting = progress.phase == IngestPhase::DiscoveryProgress ||
                          progress.phase == IngestPhase::IndexingProgress;
    if (!counting)
        return true;
    return !last_emit_.isValid() || last_emit_.elapsed() >= PROGRESS_INTERVAL_MS;
}

void SourceIngestWorker::emit_progress(const IngestProgress& progress) {
    if (!should_emit_progress(progress))
        return;
    // Reports of a phase change restart the clock too, so a count 300 ms after one is held back.
    last_emit_.start();
    emit progress_changed(progress);
}

void SourceIngestWorker::run() {
    if (const auto failure = failure_text_of([this] {
            const IngestResult result = ScanIngestService(database_).ingest_directory(
                source_root_, [this](const IngestProgress& progress) { emit_progress(progress); },
                stop_source_.get_token());
            emit finished_successfully(result);
        }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
