#pragma once

#include "app/organizer/analysis_preview_row.h"
#include "app/organizer/musicbrainz_analysis_progress.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <optional>
#include <stop_token>

// Runs one MusicBrainz preview run on its own thread (the worker-thread pattern) and sends its
// rows as analysis rows. Progress passes at most once per second, except "started". A stop
// request ends the run between files and before each lookup; the run then fails and sends no
// rows. `finished` is sent last, exactly once.
namespace vq {

class DatabaseManager;

class LibraryOrganizerMusicBrainzWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 PROGRESS_INTERVAL_MS = 1000;

    LibraryOrganizerMusicBrainzWorker(DatabaseManager& database, int max_candidates,
                                      int max_scan_rows, bool force_refresh,
                                      std::optional<QString> source_root);

    // Safe from any thread.
    void request_stop() { stop_source_.request_stop(); }
    std::stop_token stop_token() const { return stop_source_.get_token(); }
    // For stop_running_worker_threads() at close.
    std::stop_source stop_source() const { return stop_source_; }

    bool should_emit_progress(const MusicBrainzAnalysisProgress& progress);
    void emit_progress(const MusicBrainzAnalysisProgress& progress);

public slots:
    void run();

signals:
    void progress_changed(const vq::MusicBrainzAnalysisProgress& progress);
    void finished_successfully(const QList<vq::AnalysisPreviewRow>& rows);
    void failed(const QString& text);
    void finished();

private:
    DatabaseManager& database_;
    int max_candidates_;
    int max_scan_rows_;
    bool force_refresh_;
    std::optional<QString> source_root_;
    std::stop_source stop_source_;
    QElapsedTimer last_emit_;
};

} // namespace vq
