#include "app/source/source_ingest_worker.h"

#include "app/core/failure_text.h"
#include "app/source/scan_ingest_service.h"

namespace vq {

namespace {
bool is_phase_map(const QString& phase) {
    return phase == QLatin1String("started") || phase == QLatin1String("discovery_started") ||
           phase == QLatin1String("discovery_finished") ||
           phase == QLatin1String("indexing_started") || phase == QLatin1String("completed");
}
} // namespace

SourceIngestWorker::SourceIngestWorker(DatabaseManager& database, QString source_root)
    : database_(database), source_root_(std::move(source_root)) {}

bool SourceIngestWorker::should_emit_progress(const QVariantMap& progress) {
    if (is_phase_map(progress.value(QStringLiteral("phase")).toString()))
        return true;
    return !last_emit_.isValid() || last_emit_.elapsed() >= PROGRESS_INTERVAL_MS;
}

void SourceIngestWorker::emit_progress(const QVariantMap& progress) {
    if (!should_emit_progress(progress))
        return;
    last_emit_.start();
    emit progress_changed(progress);
}

void SourceIngestWorker::run() {
    if (const auto failure = failure_text_of([this] {
            const QVariantMap result = ScanIngestService(database_).ingest_directory(
                source_root_, [this](const QVariantMap& progress) { emit_progress(progress); },
                stop_source_.get_token());
            emit finished_successfully(result);
        }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
