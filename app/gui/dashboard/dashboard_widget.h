#pragma once

#include "app/gui/shell/page_widget.h"
#include "app/source/ingest_progress.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <stop_token>

class QLabel;
class QPushButton;
class QTimer;

// The start page: hero with the artist ticker, the cockpit cards, the source-index panel with its
// own index update, and the action grid. Its figures come from the dashboard summary, which is
// built on a worker thread behind the loading overlay at each refresh.
namespace vq {

class ContextHelpButton;
class DashboardActionGridWidget;
class DashboardCockpitSummaryWidget;
class DashboardHeroWidget;
class DashboardSummaryWorker;
class DatabaseManager;
class LoadingOverlayWidget;
struct DashboardSourceState;
struct DashboardSummary;
struct ResolvedDirectoryPath;

class DashboardWidget : public PageWidget {
    Q_OBJECT

public:
    static constexpr int DEFERRED_REFRESH_MS = 250;

    explicit DashboardWidget(DatabaseManager& database, QWidget* parent = nullptr);
    // Stops a running index update between files and waits for the page's threads.
    ~DashboardWidget() override;

    void retranslate_ui() override;
    // Starts building the summary; a call while one is being built asks for one more after it.
    void refresh() override;

    void start_source_index_update();
    void update_source_ingest_progress(const IngestProgress& progress);
    void handle_source_ingest_finished(const IngestResult& result);
    void handle_source_ingest_failed(const QString& message);
    void clear_source_ingest_worker_references();

    void schedule_deferred_refresh();
    void run_deferred_refresh();
    static QString format_count(qint64 value);
    static QString format_ready_index_display(const QString& display);
    void update_source_index_status_from_summary(const DashboardSourceState& source);
    // Shows a fixed text (not one of the interface texts).
    void set_source_index_status(const QString& text);
    void set_source_index_busy(bool busy);
    // The saved source folder as resolved; none when it is not configured.
    static std::optional<ResolvedDirectoryPath> get_midi_source_root_path();

    bool refresh_scheduled() const { return refresh_scheduled_; }
    bool source_index_busy() const { return source_index_busy_; }
    bool summary_running() const { return summary_running_; }
    QString source_index_status_text() const;
    DashboardHeroWidget* hero() const { return hero_; }
    DashboardCockpitSummaryWidget* cockpit() const { return cockpit_; }
    DashboardActionGridWidget* action_grid() const { return action_grid_; }
    QPushButton* update_button() const { return update_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    ContextHelpButton* help_button() const { return help_button_; }
    LoadingOverlayWidget* loading_overlay() const { return overlay_; }

signals:
    // A refresh has ended: its summary is shown (true) or it failed and nothing changed (false).
    void refresh_finished(bool shown);

private:
    // An interface text with its placeholders, so that it can be shown again in another language.
    struct StatusText {
        QString key;
        QVariantMap values;
    };
    void show_source_index_status(const StatusText& status);
    void apply_summary(const DashboardSummary& summary, const QStringList& artist_names);
    void end_summary_run();
    QWidget* build_source_index_panel(QWidget* parent);

    DatabaseManager& database_;
    DashboardHeroWidget* hero_;
    DashboardCockpitSummaryWidget* cockpit_;
    DashboardActionGridWidget* action_grid_;
    QLabel* status_label_;
    QPushButton* update_button_;
    ContextHelpButton* help_button_;
    QPushButton* refresh_button_;
    LoadingOverlayWidget* overlay_;
    QTimer* refresh_timer_;
    bool refresh_scheduled_ = false;
    bool source_index_busy_ = false;
    // The running update's stop state; none at rest.
    std::stop_source ingest_stop_{std::nostopstate};
    bool summary_running_ = false;
    bool summary_shown_ = false;
    bool refresh_again_ = false;
    // The text an ended update shows once a refresh started after it has set the figures.
    std::optional<StatusText> status_after_refresh_;
    std::optional<StatusText> run_status_text_;
    // The status line's interface text; none while it shows a fixed text.
    std::optional<StatusText> shown_status_;
};

} // namespace vq
