#pragma once

#include "app/organizer/analysis_preview_row.h"
#include "app/organizer/copy_job_queries.h"
#include "app/organizer/copy_job_store.h"

#include <QString>
#include <functional>
#include <vector>

namespace vq {

class DatabaseManager;
class LibraryOrganizerWidget;

// The planners, the planned-copies view, executing the planned copies and clearing them.
class OrganizerCopyActions {
public:
    explicit OrganizerCopyActions(LibraryOrganizerWidget& page) : page_(page) {}

    // The three planners run on a worker thread while the page is busy.
    void plan_from_manual_corrections();
    void plan_approved_review_copies();
    void plan_auto_safe_copy();
    void show_planned_copies();
    // Copies on a worker thread while the page is busy.
    void execute_planned_copies();
    void clear_planned_preview();

private:
    // After the open rows were read: shows the first n and plans from them.
    void plan_auto_safe_rows(std::vector<AnalysisPreviewRow> rows, const QString& root);
    // Runs `planner` and reads the first `shown_actions` actions of its job on a worker; then
    // shows them with `planned_text`, or the error with the text of `failed_key`.
    void plan_in_background(
        const char* context,
        std::function<OrganizerPlanResult(DatabaseManager&, const std::stop_token&)> planner,
        std::function<int(const OrganizerPlanResult&)> shown_actions,
        std::function<QString(const OrganizerPlanResult&)> planned_text, const QString& failed_key);
    // The job becomes the current one and its actions fill the planned-copies view.
    void show_job_actions(const QString& job_id, int limit);
    void show_actions(const QString& job_id, const std::vector<OrganizerJobAction>& actions);
    // The settings value without surrounding white space.
    QString organized_root() const;
    // The batch size as set, 50 when absent or not a whole number, not clamped.
    int unclamped_batch_size() const;

    LibraryOrganizerWidget& page_;
};

} // namespace vq
