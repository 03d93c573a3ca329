/*
 * Checks the source folder from the settings, indexes it first when its index can't be relied on,
 * then analyses a batch on a worker and shows and saves the rows. Control leaves
 * run_musicbrainz_preview once a worker starts and returns through callbacks; an ingest that
 * discovered files posts a fresh call to it. The page's busy flag keeps a second run out, so the
 * handlers that end a run clear it. Progress reports wait in pending_progress_ until a timer
 * paints them, and that timer has to stop before a final status is set. Stored rows are loaded and
 * shown by a separate path that starts no analysis.
 */
#include "app/gui/organizer/organizer_analysis_run.h"

#include "app/core/errors.h"
#include "app/core/guard.h"
#include "app/core/text_rules.h"
#include "app/core/worker_thread.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/shell/language_service.h"
#include "app/shell/path_normalization_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/scan_ingest_service.h"
#include "app/source/source_ingest_worker.h"
#include "app/source/startup_reconciliation_service.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vq {

namespace {

// A maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator without a percentage.
// The range has to be set before the value, because QProgressBar ignores a value outside its
// current range.
void set_progress(QProgressBar& bar, int maximum, int value, const QString& format) {
    bar.setRange(0, maximum);
    bar.setValue(value);
    bar.setFormat(format);
}

// The newest stored batch as "show last analysis" reads it on its worker.
struct StoredAnalysis {
    std::vector<AnalysisPreviewRow> rows;
    std::optional<organizer_engines::AnalysisBatchSummary> summary;
};

} // namespace

// The page owns this object and this object owns the timer, both through Qt parents, so neither is
// deleted by hand. The timer is only configured here; start_musicbrainz_progress starts it and
// drop_pending_progress stops it.
OrganizerAnalysisRun::OrganizerAnalysisRun(LibraryOrganizerWidget& page)
    : QObject(&page), page_(page), repaint_timer_(new QTimer(this)) {
    repaint_timer_->setInterval(PROGRESS_REPAINT_MS);
    connect(repaint_timer_, &QTimer::timeout, this,
            guard("analysis progress repaint", [this] { flush_pending_musicbrainz_progress(); }));
}

// Lengths are counted in code points, so a character stored as two QChars is not cut in half. With
// a limit of 22, a text of 30 characters keeps 21 and gains the ellipsis, 22 in all; rstrip can
// make it shorter when the cut falls after a space.
QString OrganizerAnalysisRun::compact_progress_text(const QString& value, int max_length) {
    const QString text = strip(value);
    // Below 4 there is hardly room for text beside an ellipsis, so the text is cut plainly. A
    // negative limit is raised to 0 and gives an empty text.
    if (max_length < 4)
        return code_point_left(text, std::max(max_length, 0));
    if (code_point_length(text) <= max_length)
        return text;
    return rstrip(code_point_left(text, max_length - 1)) + QChar(0x2026);
}

// Rounding comes before the split, so a carry reaches the minutes: 59.5 becomes 60 and reads
// "1:00", not "0:60". 3725.4 becomes 3725, which is 1 hour, 62 % 60 = 2 minutes and 5 seconds,
// "1:02:05". Negative input counts as 0.
QString OrganizerAnalysisRun::format_elapsed_seconds(double seconds) {
    const auto total = static_cast<qint64>(std::max(0.0, std::nearbyint(seconds)));
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 secs = total % 60;
    const QString ss = QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
    return QStringLiteral("%1:%2").arg(minutes).arg(ss);
}

// Gives "0:00" when the clock is not running. The handlers that quote the elapsed time therefore
// have to run before clear_musicbrainz_worker_references invalidates it.
QString OrganizerAnalysisRun::get_musicbrainz_elapsed_text() const {
    return format_elapsed_seconds(started_.isValid() ? started_.elapsed() / 1000.0 : 0.0);
}

// Entered for a new run and again, through a zero timer, after an ingest that discovered files.
// The second entry repeats the whole setup, so the batch size and the source folder are read anew.
void OrganizerAnalysisRun::run_musicbrainz_preview() {
    if (page_.is_busy()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.busy")));
        return;
    }
    // The old rows go before the folder is checked, so a run that ends early for want of a folder
    // leaves an empty analysis view, with -1 standing for no row in the details.
    page_.configure_view(OrganizerView::MusicBrainz);
    page_.clear_rows();
    page_.update_review_details(-1);
    const int batch_size = page_.get_analysis_batch_size();
    target_count_ = batch_size;
    candidate_pool_count_ = 0;
    // Starting a running QElapsedTimer restarts it, so after an ingest the elapsed time covers the
    // analysis alone and leaves out the indexing.
    started_.start();

    const std::optional<QString> source_path = get_midi_source_root_path();
    if (!source_path)
        return;
    // The analysis does not go on from here after the ingest starts; handle_source_ingest_finished
    // posts a new call instead. The busy flag set by the ingest keeps other calls out until then.
    if (!ensure_source_indexed_for_analysis(*source_path)) {
        start_source_ingest_for_musicbrainz(*source_path);
        return;
    }
    const QString source_text = normalize_user_path_text(*source_path);
    page_.set_status(
        t(QStringLiteral("library_organizer.status.musicbrainz_running"), {{"count", batch_size}}));
    page_.set_busy(true);
    start_musicbrainz_progress(batch_size);
    analysis_running_ = true;
    organizer_engines::AnalysisRunRequest request;
    request.max_candidates = batch_size;
    // More rows are scanned than are wanted, since not each scanned row yields a candidate. The
    // floor of 1500 holds up to a batch of 50: a batch of 20 would give 600 and gets 1500, while a
    // batch of 100 gets 3000.
    request.max_scan_rows = std::max(30 * batch_size, 1500);
    request.force_refresh = false;
    request.source_root = source_text;
    // Kept for no_candidates_status_key, which asks about this folder when the run is over,
    // whatever the settings say by then.
    analysis_root_ = source_text;
    try {
        // target_count_ is read when the rows arrive, not when the callback is made, so the finish
        // callback relies on running before the last one, which resets the count to 0.
        running_worker_stop_ = organizer_engines::start_analysis_worker(
            this, page_.database(), request,
            {[this](const MusicBrainzAnalysisProgress& progress) {
                 update_musicbrainz_progress(progress);
             },
             [this](const std::vector<AnalysisPreviewRow>& rows) {
                 handle_musicbrainz_preview_finished(rows, target_count_);
             },
             [this](const QString& text) { handle_musicbrainz_preview_failed(text); },
             [this] { clear_musicbrainz_worker_references(); }});
    } catch (const std::exception& error) {
        // The failure handler leaves this flag alone, so it is reset here or can_stop would go on
        // reporting a run. The handler then undoes the rest of the setup: it stops the repaint
        // timer and clears the busy flag.
        analysis_running_ = false;
        handle_musicbrainz_preview_failed(error_text(error));
    }
}

// Both empty results have already set their own status, so the caller returns without adding one.
// The messages use the normalized text of the setting, while a valid folder is returned in its
// resolved form.
std::optional<QString> OrganizerAnalysisRun::get_midi_source_root_path() {
    const QString raw = setting_text(page_.settings(), MIDI_SOURCE_ROOT_KEY);
    const QString normalized = normalize_user_path_text(raw);
    if (normalized.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_midi_source_root")));
        return std::nullopt;
    }
    const ResolvedDirectoryPath resolved = resolve_directory_path(normalized);
    if (!resolved.is_valid_directory()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.midi_source_root_missing"),
                           {{"path", normalized}}));
        return std::nullopt;
    }
    return resolved.path;
}

// True lets the analysis start at once, false sends the run through an ingest first. The path is
// normalized because it is compared with the summary's folder and used as the key in
// refreshed_roots_, where two spellings of one folder would not match.
bool OrganizerAnalysisRun::ensure_source_indexed_for_analysis(const QString& source_path) {
    const QString source_text = normalize_user_path_text(source_path);
    if (source_text.isEmpty())
        return false;
    const ScanIngestService index(page_.database());
    // A folder already refreshed needs no more than some indexed files. Without this shortcut, the
    // call after an ingest would ask for the index status again, and a status such as
    // "indexed_large_folder_detected" would lead straight into another ingest.
    if (refreshed_roots_.contains(source_text))
        return index.has_indexed_files_for_directory(source_text);
    const StartupReconciliationSummary summary =
        get_startup_reconciliation_summary(page_.database(), page_.settings());
    // The summary describes the folder it found in the settings. If that is another folder, its
    // status says nothing about this one, so the ingest has to settle the matter.
    if (normalize_user_path_text(summary.source_folder.normalized_path) != source_text)
        return false;
    const QString& status = summary.source_index_status;
    // These four statuses leave open whether the index matches the folder, even the two that start
    // with "indexed", so files may be missing from it and the ingest runs first.
    if (status == QLatin1String("index_needed") || status == QLatin1String("update_needed") ||
        status == QLatin1String("indexed_quick_check_limited") ||
        status == QLatin1String("indexed_large_folder_detected"))
        return false;
    if (status == QLatin1String("indexed")) {
        refreshed_roots_.insert(source_text);
        return true;
    }
    // For the remaining statuses, existing rows are enough to go ahead. The folder is not
    // remembered here, so the next run asks for its status again.
    return index.has_indexed_files_for_directory(source_text);
}

// The connections name this object as their context, so the handlers run on its thread although
// the worker emits from another one. That is what lets them touch the page and the progress bar.
void OrganizerAnalysisRun::start_source_ingest_for_musicbrainz(const QString& source_path) {
    const QString source_text = normalize_user_path_text(source_path);
    page_.set_status(t(QStringLiteral("library_organizer.status.source_discovery_running"),
                       {{"path", source_text}}));
    page_.set_busy(true);
    ingest_running_ = true;
    auto* worker = new SourceIngestWorker(page_.database(), source_text);
    connect(worker, &SourceIngestWorker::progress_changed, this,
            guard("ingest progress", [this](const IngestProgress& progress) {
                update_source_ingest_progress(progress);
            }));
    connect(worker, &SourceIngestWorker::finished_successfully, this,
            guard("ingest finished",
                  [this](const IngestResult& result) { handle_source_ingest_finished(result); }));
    connect(
        worker, &SourceIngestWorker::failed, this,
        guard("ingest failed", [this](const QString& text) { handle_source_ingest_failed(text); }));
    // The stop source is fetched before the worker is handed to its thread, so stop() can reach
    // the ingest from its start without touching the worker object itself.
    running_worker_stop_ = worker->stop_source();
    start_worker_thread(this, worker, [this] { ingest_running_ = false; });
}

void OrganizerAnalysisRun::stop() {
    running_worker_stop_.request_stop();
}

// The bar moves from a busy indicator while files are being discovered to a counted range once the
// number of new files is known, and ends full.
void OrganizerAnalysisRun::update_source_ingest_progress(const IngestProgress& progress) {
    QProgressBar& bar = page_.progress_bar();
    const int new_count = static_cast<int>(progress.new_count);
    switch (progress.phase) {
    case IngestPhase::Started:
    case IngestPhase::DiscoveryStarted:
        set_progress(bar, 0, 0,
                     t(QStringLiteral("library_organizer.progress.source_discovery_scanning")));
        break;
    case IngestPhase::DiscoveryProgress:
        set_progress(bar, 0, 0,
                     t(QStringLiteral("library_organizer.progress.source_discovery_found"),
                       {{"discovered", progress.counts.discovered_count}}));
        break;
    case IngestPhase::IndexingStarted:
    case IngestPhase::DiscoveryFinished:
        // With no new files a range of 0 to 0 would bring the busy indicator back, so the bar is
        // set to 1 of 1 and looks finished. The text then gives the discovered and skipped counts
        // instead.
        if (new_count > 0)
            set_progress(bar, new_count, 0,
                         t(QStringLiteral("library_organizer.progress.source_discovery_indexing"),
                           {{"processed", 0}, {"total", new_count}}));
        else
            set_progress(bar, 1, 1,
                         t(QStringLiteral("library_organizer.progress.source_discovery_no_new"),
                           {{"discovered", progress.counts.discovered_count},
                            {"skipped", progress.counts.skipped_existing_count}}));
        break;
    case IngestPhase::IndexingProgress: {
        const int processed = static_cast<int>(progress.processed_new_count);
        // The bar is kept within a range of at least 1 and its value is capped at the end, while
        // the text shows the counts as reported. With 12 processed of 10 new files, the bar stands
        // at 10 of 10 and the text says 12.
        const int total = std::max(new_count, 1);
        set_progress(bar, total, std::min(processed, total),
                     t(QStringLiteral("library_organizer.progress.source_discovery_indexing"),
                       {{"processed", processed}, {"total", new_count}}));
        break;
    }
    case IngestPhase::Completed:
        set_progress(bar, 1, 1,
                     t(QStringLiteral("library_organizer.progress.source_discovery_done")));
        break;
    }
}

void OrganizerAnalysisRun::handle_source_ingest_finished(const IngestResult& result) {
    const QString settings_root =
        normalize_user_path_text(setting_text(page_.settings(), MIDI_SOURCE_ROOT_KEY));
    QString root = normalize_user_path_text(result.root_directory);
    // A result without a folder falls back to the one in the settings. Remembering the folder is
    // what lets the restarted analysis take the short check in ensure_source_indexed_for_analysis.
    if (root.isEmpty())
        root = settings_root;
    if (!root.isEmpty())
        refreshed_roots_.insert(root);
    // This has to come before the restart below, since run_musicbrainz_preview turns away while
    // the page is busy.
    page_.set_busy(false);
    // An ingest that discovered nothing ends the run here; a restart would have no files to
    // analyse and could lead into the same ingest again.
    if (result.discovered_count == 0) {
        page_.set_status(
            t(QStringLiteral("library_organizer.status.source_discovery_no_supported_files"),
              {{"path", settings_root}}));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.source_discovery_complete"),
                       {{"discovered", result.discovered_count},
                        {"inserted", result.inserted_count},
                        {"skipped", result.skipped_existing_count}}));
    // The restart waits for the next turn of the event loop, so this handler returns before a new
    // run replaces the worker state.
    QTimer::singleShot(0, this, guard("restart analysis", [this] { run_musicbrainz_preview(); }));
}

// The folder is not added to refreshed_roots_ and no analysis follows, so a failed ingest does not
// make the folder count as refreshed.
void OrganizerAnalysisRun::handle_source_ingest_failed(const QString& text) {
    page_.set_status(
        t(QStringLiteral("library_organizer.status.source_discovery_failed"), {{"message", text}}));
    page_.set_busy(false);
}

void OrganizerAnalysisRun::start_musicbrainz_progress(int target_count) {
    QProgressBar& bar = page_.progress_bar();
    set_progress(bar, std::max(1, target_count), 0,
                 t(QStringLiteral("library_organizer.progress.musicbrainz_initial"),
                   {{"count", target_count}}));
    bar.setVisible(true);
    // A report left from an earlier run would otherwise be painted over the initial text at the
    // first timeout.
    pending_progress_.reset();
    repaint_timer_->start();
}

void OrganizerAnalysisRun::update_musicbrainz_progress(
    const MusicBrainzAnalysisProgress& progress) {
    pending_progress_ = progress;
    // Reports without a pool size leave the last known one in place. The finish handler needs it
    // to tell an empty folder from one whose candidates were not eligible.
    if (progress.candidate_pool > 0)
        candidate_pool_count_ = progress.candidate_pool;
    if (progress.phase == QLatin1String("started"))
        flush_pending_musicbrainz_progress();
}

// The report is copied and cleared before painting, so a timeout with nothing new returns at once.
// Reports that arrive between two timeouts replace one another, and just the last of them is
// painted.
void OrganizerAnalysisRun::flush_pending_musicbrainz_progress() {
    if (!pending_progress_)
        return;
    const MusicBrainzAnalysisProgress progress = *pending_progress_;
    pending_progress_.reset();
    // A target of 0 would turn the bar into a busy indicator, so at least 1 is used. The value is
    // capped too: 12 completed of a target of 10 stands at 10.
    const int target = std::max(progress.target, 1);
    const QVariantMap counts{
        {"scanned", progress.scanned},     {"target", target},
        {"auto_safe", progress.auto_safe}, {"needs_review", progress.needs_review},
        {"skipped", progress.skipped},     {"completed", progress.completed}};
    QProgressBar& bar = page_.progress_bar();
    bar.setRange(0, target);
    bar.setValue(std::min(progress.completed, target));
    QVariantMap values = counts;
    values.insert("filename", compact_progress_text(progress.filename, 44));
    values.insert("artist", compact_progress_text(progress.artist, 22));
    values.insert("title", compact_progress_text(progress.title, 30));
    const char* key = progress.phase == QLatin1String("lookup")
                          ? "library_organizer.status.musicbrainz_progress_lookup"
                      : progress.phase == QLatin1String("row_completed")
                          ? "library_organizer.status.musicbrainz_progress_completed"
                          : "library_organizer.status.musicbrainz_progress_scanning";
    page_.set_status(t(QString::fromLatin1(key), values));
    bar.setFormat(t(QStringLiteral("library_organizer.progress.musicbrainz"), counts));
}

void OrganizerAnalysisRun::drop_pending_progress() {
    pending_progress_.reset();
    repaint_timer_->stop();
}

// Fills the table before saving, so rows stay visible even if the save fails. An exception from
// either step becomes the failed status, and the busy flag is cleared after the try block in both
// cases.
void OrganizerAnalysisRun::handle_musicbrainz_preview_finished(
    const std::vector<AnalysisPreviewRow>& rows, int max_files) {
    try {
        page_.set_current_job_id(std::nullopt);
        page_.configure_view(OrganizerView::MusicBrainz);
        page_.fill_analysis_rows(rows);
        const QString elapsed = get_musicbrainz_elapsed_text();
        if (rows.empty()) {
            page_.update_review_details(-1);
            drop_pending_progress();
            // A pool of 0 means the scan offered no candidates, and the key is then chosen by
            // whether the folder has indexed files. With a pool above 0 there were candidates, but
            // none of them gave a row.
            if (candidate_pool_count_ == 0)
                page_.set_status(
                    t(no_candidates_status_key(), {{"target", max_files}, {"elapsed", elapsed}}));
            else
                page_.set_status(
                    t(QStringLiteral("library_organizer.status.musicbrainz_no_eligible"),
                      {{"target", max_files},
                       {"elapsed", elapsed},
                       {"candidate_pool", candidate_pool_count_}}));
        } else {
            const organizer_engines::AnalysisBatchSummary batch =
                organizer_engines::save_analysis_preview_rows(page_.database(), rows);
            page_.select_row(0);
            page_.update_review_details(0);
            int auto_safe = 0;
            int needs_review = 0;
            int skipped = 0;
            // A row with some other status is counted in none of the three, so together they can
            // come to less than the number of rows.
            for (const AnalysisPreviewRow& row : rows) {
                const QString& status = row.resolver_status;
                auto_safe += status == QLatin1String("AUTO_SAFE") ? 1 : 0;
                needs_review += status == QLatin1String("NEEDS_REVIEW") ? 1 : 0;
                skipped += status == QLatin1String("SKIPPED") ? 1 : 0;
            }
            // The timer stops before the final status is set; a waiting report would otherwise
            // replace that status at the next timeout.
            drop_pending_progress();
            const int row_count = static_cast<int>(rows.size());
            const QString note =
                t(row_count >= max_files
                      ? QStringLiteral("library_organizer.status.musicbrainz_target_reached")
                      : QStringLiteral("library_organizer.status.musicbrainz_target_not_reached"));
            page_.set_status(t(QStringLiteral("library_organizer.status.musicbrainz_complete"),
                               {{"target", max_files},
                                {"rows", row_count},
                                {"elapsed", elapsed},
                                {"candidate_pool", candidate_pool_count_},
                                {"completion_note", note},
                                {"auto_safe", auto_safe},
                                {"needs_review", needs_review},
                                {"skipped", skipped},
                                {"batch_id", batch.batch_id}}));
        }
    } catch (const std::exception& error) {
        page_.set_status(t(QStringLiteral("library_organizer.status.musicbrainz_failed"),
                           {{"message", error_text(error)}}));
    }
    page_.set_busy(false);
}

QString OrganizerAnalysisRun::no_candidates_status_key() const {
    // Files indexed but none left: every one has been dealt with by an earlier analysis.
    return ScanIngestService(page_.database()).has_indexed_files_for_directory(analysis_root_)
               ? QStringLiteral("library_organizer.status.musicbrainz_all_analysed")
               : QStringLiteral("library_organizer.status.musicbrainz_no_source_candidates");
}

// Waiting progress is dropped first so that it can't cover the error. The text quotes the elapsed
// time, so the clock must still be valid when this runs.
void OrganizerAnalysisRun::handle_musicbrainz_preview_failed(const QString& text) {
    drop_pending_progress();
    page_.set_status(
        t(QStringLiteral("library_organizer.status.musicbrainz_failed"),
          {{"message", text + QStringLiteral(" Elapsed: ") + get_musicbrainz_elapsed_text()}}));
    page_.set_busy(false);
}

// Has to be the last callback of a run: the finish and failure handlers still read the target, the
// pool size and the clock that are reset here.
void OrganizerAnalysisRun::clear_musicbrainz_worker_references() {
    analysis_running_ = false;
    target_count_ = 0;
    candidate_pool_count_ = 0;
    started_.invalidate();
}

// The job id is cleared because these rows come from stored analysis and not from a job. An empty
// list also empties the table and the details, and the callers then set their own status.
void OrganizerAnalysisRun::show_stored_rows(const std::vector<AnalysisPreviewRow>& rows) {
    page_.set_current_job_id(std::nullopt);
    page_.fill_analysis_rows(rows);
    if (rows.empty()) {
        page_.update_review_details(-1);
        return;
    }
    page_.select_row(0);
    page_.update_review_details(0);
}

void OrganizerAnalysisRun::show_last_analysis() {
    page_.configure_view(OrganizerView::MusicBrainz);
    DatabaseManager& database = page_.database();
    // The worker gets the database alone and hands its result back in a QVariant, so the page is
    // touched just in the callbacks. The type asked for there has to be the one stored here, or
    // value() returns an empty default.
    page_.run_in_background(
        "show last analysis",
        [&database](const std::stop_token&) {
            return QVariant::fromValue(
                StoredAnalysis{organizer_engines::load_analysis_preview_rows(database),
                               organizer_engines::get_latest_analysis_preview_summary(database)});
        },
        [this](const QVariant& loaded) {
            const auto stored = loaded.value<StoredAnalysis>();
            show_stored_rows(stored.rows);
            if (stored.rows.empty()) {
                page_.set_status(t(QStringLiteral("library_organizer.status.no_saved_analysis")));
                return;
            }
            // Without a stored summary the number of loaded rows stands in for its row count and
            // the three status counts read 0, so the message still matches the size of the table.
            const organizer_engines::AnalysisBatchSummary shown =
                stored.summary.value_or(organizer_engines::AnalysisBatchSummary{
                    {}, static_cast<int>(stored.rows.size()), 0, 0, 0, {}});
            page_.set_status(t(QStringLiteral("library_organizer.status.last_analysis_loaded"),
                               {{"rows", shown.row_count},
                                {"auto_safe", shown.auto_safe_count},
                                {"needs_review", shown.needs_review_count},
                                {"skipped", shown.skipped_count},
                                {"created_at", shown.created_at}}));
        },
        [this](const QString& text) { show_stored_rows_failure(text); });
}

// Works like show_last_analysis but has no batch summary to report, as the rows are those still
// waiting for review; the count in the status is the number of rows loaded.
void OrganizerAnalysisRun::show_review_backlog() {
    page_.configure_view(OrganizerView::MusicBrainz);
    DatabaseManager& database = page_.database();
    page_.run_in_background(
        "show review backlog",
        [&database](const std::stop_token&) {
            return QVariant::fromValue(organizer_engines::load_needs_review_backlog_rows(database));
        },
        [this](const QVariant& loaded) {
            const auto rows = loaded.value<std::vector<AnalysisPreviewRow>>();
            show_stored_rows(rows);
            if (rows.empty()) {
                page_.set_status(t(QStringLiteral("library_organizer.status.no_review_backlog")));
                return;
            }
            page_.set_status(t(QStringLiteral("library_organizer.status.review_backlog_loaded"),
                               {{"count", static_cast<int>(rows.size())}}));
        },
        [this](const QString& text) { show_stored_rows_failure(text); });
}

// Leaves the table as it is; the message is the one sign that the loading failed.
void OrganizerAnalysisRun::show_stored_rows_failure(const QString& text) {
    page_.set_status(
        t(QStringLiteral("library_organizer.status.operation_failed"), {{"message", text}}));
}

} // namespace vq
