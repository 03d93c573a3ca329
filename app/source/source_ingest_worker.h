#pragma once

#include "app/source/ingest_progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <stop_token>

namespace vq {

class DatabaseManager;

// Runs one ingest of the source folder on its own thread. Counting progress reports pass at most
// once per 0.5 s; the reports of a phase change always pass. `finished` is sent last, exactly once.
// A stop requested on its source (from any thread) ends the run between files.
class SourceIngestWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 PROGRESS_INTERVAL_MS = 500;

    SourceIngestWorker(DatabaseManager& database, QString source_root);

    // Shares the stop state: a copy kept by whoever closes the application stays valid after
    // the worker is gone.
    std::stop_source stop_source() const { return stop_source_; }
    void request_stop() { stop_source_.request_stop(); }

    bool should_emit_progress(const IngestProgress& progress);
    void emit_progress(const IngestProgress& progress);

public slots:
    void run();

signals:
    void progress_changed(const vq::IngestProgress& progress);
    void finished_successfully(const vq::IngestResult& result);
    void failed(const QString& text);
    void finished();

private:
    DatabaseManager& database_;
    QString source_root_;
    std::stop_source stop_source_;
    QElapsedTimer last_emit_;
};

} // namespace vq
