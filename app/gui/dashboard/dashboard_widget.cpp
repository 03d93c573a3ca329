#include "app/gui/dashboard/dashboard_widget.h"

#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/core/text_rules.h"
#include "app/core/worker_thread.h"
#include "app/dashboard/dashboard_summary_worker.h"
#include "app/gui/dashboard/dashboard_action_grid_widget.h"
#include "app/gui/dashboard/dashboard_cockpit_widget.h"
#include "app/gui/dashboard/dashboard_hero_widget.h"
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/shell/path_normalization_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"
#include "app/source/source_ingest_worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The selector matches by object name, so it has to stay equal to the name given to the label in
// build_source_index_panel().
const QString STATUS_STYLE = uR"(QLabel#DashboardSourceIndexStatus {
    background: #0b6fb3;
    border: 1px solid #28b8ff;
    border-radius: 4px;
    color: #ffffff;
    font-weight: 600;
    padding: 8px 10px;
})"_s;

} // namespace

DashboardWidget::DashboardWidget(DatabaseManager& database, QWidget* parent)
    : PageWidget(Offer::Refresh, std::nullopt, parent), database_(database),
      refresh_timer_(new QTimer(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(u"DashboardContent"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 8, 4);
    layout->setSpacing(6);
    hero_ = new DashboardHeroWidget(content);
    cockpit_ = new DashboardCockpitSummaryWidget(content);
    action_grid_ = new DashboardActionGridWidget(content);
    layout->addWidget(hero_);
    layout->addWidget(cockpit_);
    layout->addWidget(build_source_index_panel(content));
    layout->addWidget(action_grid_);
    layout->addStretch(1);
    scroll->setWidget(content);
    overlay_ = new LoadingOverlayWidget(cockpit_);

    connect(action_grid_, &DashboardActionGridWidget::navigate_requested, this,
            &PageWidget::navigate_requested);
    connect(update_button_, &QPushButton::clicked, this,
            user_action("dashboard index update", [this](bool) { start_source_index_update(); }));
    connect(refresh_button_, &QPushButton::clicked, this,
            user_action("dashboard refresh", [this](bool) { refresh(); }));
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(DEFERRED_REFRESH_MS);
    connect(refresh_timer_, &QTimer::timeout, this,
            guard("dashboard deferred refresh", [this] { run_deferred_refresh(); }));

    retranslate_ui();
    schedule_deferred_refresh();
}

// The threads have to end here, because QObject deletes the children after this body and
// destroying a running QThread aborts the program. The stop request comes first so that the wait
// for an index update is short. A summary build gets no such request: quit() only ends an event
// loop, so wait() blocks until the build returns.
DashboardWidget::~DashboardWidget() {
    if (ingest_stop_.stop_possible())
        ingest_stop_.request_stop();
    for (QThread* thread : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        thread->quit();
        thread->wait();
    }
}

QWidget* DashboardWidget::build_source_index_panel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(u"DashboardSourceIndexPanel"_s);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    status_label_ = new QLabel(panel);
    status_label_->setObjectName(u"DashboardSourceIndexStatus"_s);
    status_label_->setTextFormat(Qt::PlainText);
    status_label_->setWordWrap(true);
    status_label_->setMinimumHeight(34);
    status_label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    status_label_->setStyleSheet(STATUS_STYLE);
    layout->addWidget(status_label_);
    show_action_failures_with([this](const QString& error_text) {
        show_source_index_status({ACTION_FAILED_KEY, {{u"message"_s, error_text}}});
    });

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    update_button_ = new QPushButton(panel);
    update_button_->setObjectName(u"DashboardSourceIndexUpdateButton"_s);
    update_button_->setMinimumWidth(158);
    help_button_ = new ContextHelpButton({}, {}, panel);
    refresh_button_ = new QPushButton(panel);
    refresh_button_->setObjectName(u"DashboardRefreshButton"_s);
    refresh_button_->setMinimumWidth(194);
    row->addStretch(1);
    row->addWidget(update_button_);
    row->addWidget(help_button_);
    row->addWidget(refresh_button_);
    layout->addLayout(row);
    return panel;
}

void DashboardWidget::retranslate_ui() {
    update_button_->setText(t(u"dashboard.source_index.update"_s));
    update_button_->setToolTip(t(u"dashboard.source_index.update.tooltip"_s));
    help_button_->set_help_text(t(u"dashboard.source_index.help.title"_s),
                                t(u"dashboard.source_index.help.text"_s));
    refresh_button_->setText(t(u"dashboard.refresh"_s));
    refresh_button_->setToolTip(t(u"dashboard.refresh.tooltip"_s));
    if (shown_status_)
        show_source_index_status(StatusText(*shown_status_));
    hero_->retranslate_ui();
    cockpit_->retranslate_ui();
    action_grid_->retranslate_ui();
}

void DashboardWidget::refresh() {
    if (summary_running_) {
        refresh_again_ = true;
        return;
    }
    summary_running_ = true;
    summary_shown_ = false;
    refresh_again_ = false;
    run_status_text_ = std::exchange(status_after_refresh_, std::nullopt);
    overlay_->show_loading(t(u"dashboard.loading"_s));
    auto* worker = new DashboardSummaryWorker(database_);
    connect(worker, &DashboardSummaryWorker::finished_successfully, this,
            guard("dashboard summary",
                  [this](const DashboardSummary& summary, const QStringList& artist_names) {
                      apply_summary(summary, artist_names);
                  }));
    connect(worker, &DashboardSummaryWorker::failed, this,
            guard("dashboard summary failure", [this](const QString& message) {
                qWarning("WARNING: dashboard summary failed: %s", qUtf8Printable(message));
                run_status_text_.reset();
            }));
    start_worker_thread(this, worker, [this] { end_summary_run(); });
}

void DashboardWidget::apply_summary(const DashboardSummary& summary,
                                    const QStringList& artist_names) {
    summary_shown_ = true;
    hero_->refresh_summary(artist_names);
    cockpit_->refresh_summary(summary);
    if (!source_index_busy_)
        update_source_index_status_from_summary(summary.source);
    if (run_status_text_)
        show_source_index_status(*std::exchange(run_status_text_, std::nullopt));
}

// Serves both outcomes. summary_shown_ was cleared at the start of the run and is true here only
// if apply_summary() was reached.
void DashboardWidget::end_summary_run() {
    // Has to be cleared before the signal and the repeat below, or refresh() would merely set
    // refresh_again_ and return. A directly connected slot that calls refresh() starts the next
    // run itself and clears refresh_again_, so the check below does not ask for another.
    summary_running_ = false;
    overlay_->hide_loading();
    emit refresh_finished(summary_shown_);
    if (refresh_again_)
        refresh();
}

// A call while the timer is pending does not restart it, so repeated calls cannot push the refresh
// back: calls at 0, 100 and 200 ms give one refresh at about 250 ms.
void DashboardWidget::schedule_deferred_refresh() {
    if (refresh_scheduled_)
        return;
    refresh_scheduled_ = true;
    refresh_timer_->start();
}

void DashboardWidget::run_deferred_refresh() {
    // Cleared first, so that a request made during the refresh can start the timer again.
    refresh_scheduled_ = false;
    refresh();
}

QString DashboardWidget::format_count(qint64 value) {
    // The qualifier is required: without it the name would find this member and the call would
    // recurse without end.
    return vq::format_count(value);
}

// Rewords only a plain count: "1,234 indexed" becomes "1,234 files indexed". Other text, such as
// "none indexed", comes back stripped but otherwise unchanged, and blank text becomes "Not
// configured".
QString DashboardWidget::format_ready_index_display(const QString& display) {
    static const QRegularExpression DIGITS(u"^[0-9]+$"_s);
    const QString text = strip(display);
    const QString suffix = u" indexed"_s;
    if (text.endsWith(suffix)) {
        const QString number = strip(text.left(text.size() - suffix.size()));
        // The commas are removed from a copy, because remove() edits in place and the returned
        // text keeps its separators. At least one digit has to remain.
        if (DIGITS.match(QString(number).remove(u',')).hasMatch())
            return number + u" files indexed"_s;
    }
    return text.isEmpty() ? u"Not configured"_s : text;
}

void DashboardWidget::update_source_index_status_from_summary(const DashboardSourceState& source) {
    const QString& status = source.source_index_status;
    const QVariantMap places{{u"source"_s, source.source_physical_display},
                             {u"index"_s, source.source_index_display}};
    if (status == u"index_needed" || status == u"update_needed") {
        show_source_index_status({u"dashboard.source_index.status.update_needed"_s, places});
    } else if (status == u"not_directory" || status == u"folder_missing" ||
               status == u"folder_unreadable") {
        show_source_index_status({u"dashboard.source_index.status.source_problem"_s, places});
    } else if (status == u"empty") {
        show_source_index_status({u"dashboard.source_index.status.empty"_s});
    } else {
        show_source_index_status(
            {u"dashboard.source_index.status.ready"_s,
             {{u"index"_s, format_ready_index_display(source.source_index_display)}}});
    }
}

void DashboardWidget::set_source_index_status(const QString& text) {
    shown_status_.reset();
    status_label_->setText(text);
}

void DashboardWidget::show_source_index_status(const StatusText& status) {
    shown_status_ = status;
    status_label_->setText(t(status.key, status.values));
}

QString DashboardWidget::source_index_status_text() const {
    return status_label_->text();
}

// Disabling the buttons blocks clicks only. Calls from code still get through, which is why
// start_source_index_update() tests the flag itself.
void DashboardWidget::set_source_index_busy(bool busy) {
    source_index_busy_ = busy;
    update_button_->setEnabled(!busy);
    refresh_button_->setEnabled(!busy);
}

// An empty result means no folder is set. A folder that is set but unusable is still returned, so
// the caller can name it in its message.
std::optional<ResolvedDirectoryPath> DashboardWidget::get_midi_source_root_path() {
    const QString configured =
        normalize_user_path_text(setting_text(load_settings(), MIDI_SOURCE_ROOT_KEY));
    if (configured.isEmpty())
        return std::nullopt;
    return resolve_directory_path(configured);
}

void DashboardWidget::start_source_index_update() {
    if (source_index_busy_) {
        show_source_index_status({u"dashboard.source_index.status.busy"_s});
        return;
    }
    const std::optional<ResolvedDirectoryPath> folder = get_midi_source_root_path();
    if (!folder) {
        show_source_index_status({u"dashboard.source_index.status.no_source_root"_s});
        return;
    }
    if (!folder->is_valid_directory()) {
        const QString shown =
            folder->normalized_text.isEmpty() ? folder->raw_text : folder->normalized_text;
        show_source_index_status(
            {u"dashboard.source_index.status.source_missing"_s, {{u"path"_s, shown}}});
        return;
    }
    const QString source = normalize_user_path_text(folder->path);
    show_source_index_status({u"dashboard.source_index.status.running"_s, {{u"path"_s, source}}});
    set_source_index_busy(true);
    status_after_refresh_.reset();

    auto* worker = new SourceIngestWorker(database_, source);
    ingest_stop_ = worker->stop_source();
    connect(worker, &SourceIngestWorker::progress_changed, this,
            guard("dashboard index progress", [this](const IngestProgress& progress) {
                update_source_ingest_progress(progress);
            }));
    connect(worker, &SourceIngestWorker::finished_successfully, this,
            guard("dashboard index finished",
                  [this](const IngestResult& result) { handle_source_ingest_finished(result); }));
    connect(worker, &SourceIngestWorker::failed, this,
            guard("dashboard index failure",
                  [this](const QString& message) { handle_source_ingest_failed(message); }));
    start_worker_thread(this, worker, [this] { clear_source_ingest_worker_references(); });
}

void DashboardWidget::update_source_ingest_progress(const IngestProgress& progress) {
    const QString discovered = format_count(progress.counts.discovered_count);
    const QString skipped = format_count(progress.counts.skipped_existing_count);
    switch (progress.phase) {
    case IngestPhase::Started:
    case IngestPhase::DiscoveryStarted:
        show_source_index_status({u"dashboard.source_index.status.scanning"_s});
        break;
    case IngestPhase::DiscoveryProgress:
        show_source_index_status({u"dashboard.source_index.status.discovery_progress"_s,
                                  {{u"discovered"_s, discovered}}});
        break;
    case IngestPhase::IndexingStarted:
    case IngestPhase::DiscoveryFinished:
        show_source_index_status({u"dashboard.source_index.status.indexing_started"_s,
                                  {{u"discovered"_s, discovered},
                                   {u"new"_s, format_count(progress.new_count)},
                                   {u"skipped"_s, skipped}}});
        break;
    case IngestPhase::IndexingProgress:
        show_source_index_status({u"dashboard.source_index.status.indexing_progress"_s,
                                  {{u"processed"_s, format_count(progress.processed_new_count)},
                                   {u"total"_s, format_count(progress.new_count)},
                                   {u"skipped"_s, skipped}}});
        break;
    case IngestPhase::Completed:
        show_source_index_status({u"dashboard.source_index.status.finishing"_s});
        break;
    }
}

void DashboardWidget::handle_source_ingest_finished(const IngestResult& result) {
    set_source_index_busy(false);
    if (result.discovered_count == 0) {
        status_after_refresh_ =
            StatusText{u"dashboard.source_index.status.no_supported_files"_s, {}};
    } else {
        status_after_refresh_ =
            StatusText{u"dashboard.source_index.status.complete"_s,
                       {{u"discovered"_s, format_count(result.discovered_count)},
                        {u"inserted"_s, format_count(result.inserted_count)},
                        {u"skipped"_s, format_count(result.skipped_existing_count)}}};
    }
    refresh();
}

void DashboardWidget::handle_source_ingest_failed(const QString& message) {
    set_source_index_busy(false);
    show_source_index_status(
        {u"dashboard.source_index.status.failed"_s, {{u"message"_s, message}}});
}

void DashboardWidget::clear_source_ingest_worker_references() {
    // A source without a state reports stop_possible() as false, so the destructor then has
    // nothing to stop.
    ingest_stop_ = std::stop_source(std::nostopstate);
}

} // namespace vq
