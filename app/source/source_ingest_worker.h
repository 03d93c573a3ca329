#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

namespace vq {

// Runs one ingest of the source folder on its own thread. Counting progress maps pass at most
// once per 0.5 s; the phase maps always pass. `finished` is sent last, exactly once.
class SourceIngestWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 PROGRESS_INTERVAL_MS = 500;

    explicit SourceIngestWorker(QString source_root);

    bool should_emit_progress(const QVariantMap& progress);
    void emit_progress(const QVariantMap& progress);

public slots:
    void run();

signals:
    void progress_changed(const QVariantMap& progress);
    void finished_successfully(const QVariantMap& result);
    void failed(const QString& text);
    void finished();

private:
    QString source_root_;
    QElapsedTimer last_emit_;
};

} // namespace vq
