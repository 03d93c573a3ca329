#pragma once

#include "app/organizer/analysis_preview_row.h"
#include "app/organizer/musicbrainz_analysis_progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

class QTimer;

namespace vq {

class LibraryOrganizerWidget;
struct IngestProgress;
struct IngestResult;

// The MusicBrainz analysis run of the Library Organizer: the source folder check, the ingest
// that indexes the folder first when needed, the analysis worker on its own thread with its
// progress repainted every 500 ms, and the two entries that show stored analysis rows again.
class OrganizerAnalysisRun : public QObject {
    Q_OBJECT

public:
    static constexpr int PROGRESS_REPAINT_MS = 500;

    explicit OrganizerAnalysisRun(LibraryOrganizerWidget& page);

    void run_musicbrainz_preview();
    // Both read on a worker while the page is busy.
    void show_last_analysis();
    void show_review_backlog();

    // Source folders found or made indexed during the page's life.
    const QSet<QString>& source_index_refreshed_roots() const { return refreshed_roots_; }
    bool ingest_running() const { return ingest_running_; }
    bool analysis_running() const { return analysis_running_; }
    // The ingest or the analysis of a run is under way.
    bool can_stop() const { return ingest_running_ || analysis_running_; }
    // Asks the running worker to stop: the run ends at its next step or wait, the ingest rolls
    // back, and the analysis stores no rows of its unfinished batch.
    void stop();
    // Keeps the latest progress for the next repaint; "started" is painted at once.
    void update_musicbrainz_progress(const MusicBrainzAnalysisProgress& progress);
    // The repaint timer's timeout: paints the latest progress, if any, once.
    void flush_pending_musicbrainz_progress();
    // Drops the unpainted progress and stops the repaint timer.
    void drop_pending_progress();
    QTimer& progress_timer() { return *repaint_timer_; }

    // The first `max_length` - 1 characters and "…" when the trimmed text is longer.
    static QString compact_progress_text(const QString& value, int max_length);
    // "m:ss", or "h:mm:ss" from an hour on; rounded half to even.
    static QString format_elapsed_seconds(double seconds);

private:
    // The resolved source folder, or none after showing why there is none.
    std::optional<QString> get_midi_source_root_path();
    bool ensure_source_indexed_for_analysis(const QString& source_path);
    void start_source_ingest_for_musicbrainz(const QString& source_path);
    void update_source_ingest_progress(const IngestProgress& progress);
    void handle_source_ingest_finished(const IngestResult& result);
    void handle_source_ingest_failed(const QString& text);
    void start_musicbrainz_progress(int target_count);
    void handle_musicbrainz_preview_finished(const std::vector<AnalysisPreviewRow>& rows,
                                             int max_files);
    void handle_musicbrainz_preview_failed(const QString& text);
    // The status key of a run that found no candidate in its source folder.
    QString no_candidates_status_key() const;
    void clear_musicbrainz_worker_references();
    QString get_musicbrainz_elapsed_text() const;
    // Shows stored rows in the analysis view; the first row selected.
    void show_stored_rows(const std::vector<AnalysisPreviewRow>& rows);
    void show_stored_rows_failure(const QString& text);

    LibraryOrganizerWidget& page_;
    QSet<QString> refreshed_roots_;
    bool ingest_running_ = false;
    bool analysis_running_ = false;
    int target_count_ = 0;
    int candidate_pool_count_ = 0;
    QString analysis_root_; // the source folder of the running analysis
    QElapsedTimer started_;
    std::optional<MusicBrainzAnalysisProgress> pending_progress_;
    QTimer* repaint_timer_;
    // The stop of the worker that runs now (a source that never stops when none runs).
    std::stop_source running_worker_stop_{std::nostopstate};
};

} // namespace vq
