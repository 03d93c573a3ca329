#pragma once

#include "app/gui/organizer/organizer_task_worker.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/gui/shell/page_widget.h"
#include "app/organizer/copy_executor.h"

#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;

namespace vq {

class DatabaseManager;
class OrganizerAnalysisRun;
class OrganizerArchiveActions;
class OrganizerCopyActions;
class OrganizerReviewActions;
class ResultTableView;
class RowTableModel;
class SelectAllCheckbox;
class StatusBannerWidget;

// The Library Organizer page: one table whose columns follow the current view, a details line, a
// status line with a progress bar, and five workflow menus whose entries call the organizer's
// services. The operations live in four action groups; this class is their common frame.
class LibraryOrganizerWidget : public PageWidget {
    Q_OBJECT

public:
    static constexpr int DEFAULT_BATCH_SIZE = 50;
    static constexpr int MAX_BATCH_SIZE = 50000;

    // Makes the callback that runs after each recorded copy of one copy run (the genre cache).
    using AfterCopyHookFactory = std::function<AfterCopyHook()>;

    LibraryOrganizerWidget(const Json& settings, DatabaseManager& database,
                           AfterCopyHookFactory after_copy_hooks = {}, QWidget* parent = nullptr);
    ~LibraryOrganizerWidget() override;

    void update_settings(const Json& settings) override;
    void retranslate_ui() override;
    bool is_busy() const override { return busy_; }
    // A running analysis (with the indexing before it) can be stopped for closing.
    QString stop_busy_work_question() const override;
    void stop_busy_work() override;

    DatabaseManager& database() { return database_; }
    AfterCopyHook after_copy_hook() const {
        return after_copy_hooks_ ? after_copy_hooks_() : AfterCopyHook{};
    }
    // The batch size: 50 when absent or not a whole number, else clamped to 1..50000.
    int get_analysis_batch_size() const;

    void set_status(const QString& message);
    QString status_text() const;
    void set_busy(bool busy);
    // Lets Qt paint the disabled menus and the running text before a GUI-thread operation.
    void process_pending_events();
    // The menu entry Refresh: the ready status with the count of active corrections.
    void refresh_status();
    void rebuild_workflow_menus();

    // Switches the table to a view: columns, default widths, the view's idle details text; the
    // rows stay until the caller fills the table.
    void configure_view(OrganizerView view);
    OrganizerView current_view() const { return view_; }
    QString current_mode() const { return organizer_view_name(view_); }
    // Takes the maps as current_rows and fills the table of the current view; the analysis and
    // approvals views are filled from their records below.
    void fill_rows(const std::vector<QVariantMap>& rows);
    void clear_rows() { fill_rows({}); }
    // Fills the analysis view with the rows, none of them approved yet.
    void fill_analysis_rows(const std::vector<AnalysisPreviewRow>& rows);
    void fill_approval_rows(std::vector<ReviewApprovalRecord> approvals);
    int row_count() const;
    // The record behind a row of the analysis or approvals view; none for another row.
    const ShownAnalysisRow* analysis_row(int row) const;
    const ReviewApprovalRecord* approval_row(int row) const;
    // Records the approval given to an analysis row and shows it in the row.
    void set_analysis_row_approval(int row, ReviewApprovalRecord approval);
    // Replaces an approval row by the record as it is stored now.
    void set_approval_row(int row, ReviewApprovalRecord approval);
    void select_row(int row);
    RowTableModel& model() { return *model_; }
    ResultTableView& table() { return *table_; }

    const std::optional<QString>& current_job_id() const { return current_job_id_; }
    void set_current_job_id(std::optional<QString> job_id) { current_job_id_ = std::move(job_id); }

    // The details line for the given row of the current view (-1: the table's current row).
    void update_review_details(int current_row = -1);
    QString details_text() const;
    void set_details_text(const QString& text);
    int get_selected_preview_row_index() const;
    int get_selected_approval_row_index() const;

    QProgressBar& progress_bar() { return *progress_; }
    SelectAllCheckbox& select_all_checkbox() { return *select_all_; }
    // The five workflow buttons in order; each owns its menu.
    QToolButton* workflow_button(int index) const { return buttons_.at(index); }
    QMenu* workflow_menu(int index) const { return menus_.at(index); }

    // Runs `task` on a worker thread while the page is busy; the busy flag is cleared before
    // `on_success` or `on_failure` runs on the GUI thread.
    void run_in_background(const char* context, OrganizerTaskWorker::Task task,
                           std::function<void(const QVariant&)> on_success,
                           std::function<void(const QString&)> on_failure);

    OrganizerAnalysisRun& analysis_run() { return *analysis_; }
    OrganizerArchiveActions& archive_actions() { return *archive_; }

private:
    void build_layout();
    void add_menu_entry(QMenu* menu, const char* label_key, std::function<void()> operation,
                        const QVariantMap& values = {});
    QString analysis_details_text(int row) const;
    QString approval_details_text(int row) const;

    DatabaseManager& database_;
    AfterCopyHookFactory after_copy_hooks_;
    OrganizerView view_ = OrganizerView::Manual;
    std::optional<QString> current_job_id_;
    bool busy_ = false;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* workflow_ = nullptr;
    std::array<QToolButton*, 5> buttons_{};
    std::array<QMenu*, 5> menus_{};
    StatusBannerWidget* status_ = nullptr;
    QString status_message_;
    QProgressBar* progress_ = nullptr;
    SelectAllCheckbox* select_all_ = nullptr;
    RowTableModel* model_ = nullptr;
    ResultTableView* table_ = nullptr;
    QLabel* details_ = nullptr;
    // The records behind the rows of the analysis and approvals views, by table row.
    std::vector<ShownAnalysisRow> analysis_rows_;
    std::vector<ReviewApprovalRecord> approval_rows_;

    std::unique_ptr<OrganizerCopyActions> copy_;
    std::unique_ptr<OrganizerReviewActions> review_;
    std::unique_ptr<OrganizerArchiveActions> archive_;
    std::unique_ptr<OrganizerAnalysisRun> analysis_;
};

} // namespace vq
