/*
 * Plans copy jobs from three sources, shows the actions stored for a job, executes them and clears
 * them, all on behalf of the organizer page. The planners read the settings and write a status
 * first, then go through plan_in_background(), whose worker runs the planner and reads back the
 * job's actions for show_actions() to display. The page's current job id ties the steps together:
 * show_actions() sets it, execute_planned_copies() reads it and clear_planned_preview() drops it.
 * Work lambdas hold copies of settings and ids plus a reference to the database; the page is
 * touched only outside them, before the run or in its callbacks.
 */
#include "app/gui/organizer/organizer_copy_actions.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/copy_job_queries.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"

#include <algorithm>
#include <limits>

namespace vq {

namespace {

// Holds the placeholders that the planners' status texts share; each caller inserts its own extra
// ones, such as "root" or "candidates", into the returned map.
QVariantMap plan_counts(const OrganizerPlanResult& result) {
    return {{"planned", result.planned_count},
            {"skipped", result.skipped_count},
            {"failed", result.failed_count}};
}

// What a worker hands back: the run's result and the job's actions to show.
struct PlannedJob {
    OrganizerPlanResult result;
    std::vector<OrganizerJobAction> actions;
};

// The actions are read after the run, so they show the state the copying left behind and not the
// one it started from.
struct ExecutedJob {
    CopyExecutionOutcome result;
    std::vector<OrganizerJobAction> actions;
};

// The newest job, if any, with its first actions.
struct SavedJob {
    // Empty when no job is stored; `actions` then stays empty too, and the reader has to test
    // `job` before using either.
    std::optional<OrganizerCopyJob> job;
    std::vector<OrganizerJobAction> actions;
};

} // namespace

// Stripping makes a root of nothing but blanks count as empty, so the planners stop at their
// isEmpty() check instead of planning into a folder named by spaces.
QString OrganizerCopyActions::organized_root() const {
    return strip(setting_text(page_.settings(), ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY));
}

int OrganizerCopyActions::unclamped_batch_size() const {
    // The setting is read as 64 bits and limited to the range of int, so the cast cannot change
    // its value: 3000000000 becomes 2147483647. Zero and negative values pass through as they are.
    return static_cast<int>(
        std::clamp<std::int64_t>(setting_int(page_.settings(), ANALYSIS_BATCH_SIZE_KEY,
                                             LibraryOrganizerWidget::DEFAULT_BATCH_SIZE),
                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Queries the database on the calling thread. Worker callbacks use show_actions() instead, because
// their actions have already been read.
void OrganizerCopyActions::show_job_actions(const QString& job_id, int limit) {
    show_actions(job_id, get_job_actions(page_.database(), job_id, limit));
}

// Needs no database access, which lets the callbacks call it with what the worker read. It also
// makes the job current, so a following execute or clear applies to the job on display.
void OrganizerCopyActions::show_actions(const QString& job_id,
                                        const std::vector<OrganizerJobAction>& actions) {
    page_.set_current_job_id(job_id);
    page_.configure_view(OrganizerView::Manual);
    page_.fill_rows(organizer_row_maps(actions));
}

void OrganizerCopyActions::plan_from_manual_corrections() {
    // The view changes before the root is checked, so the planned-copies view is shown even when
    // planning stops for want of a root.
    page_.configure_view(OrganizerView::Manual);
    const int batch_size = page_.get_analysis_batch_size();
    const QString root = organized_root();
    if (root.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_organized_root")));
        return;
    }
    page_.set_status(
        t(QStringLiteral("library_organizer.status.manual_running"), {{"count", batch_size}}));
    ManualPlanRequest request;
    request.organized_root = root;
    request.max_files = batch_size;
    request.confidence_threshold = 1.0;
    request.mode = QStringLiteral("COPY");
    request.dry_run = true;
    // The scan limit is at least 500 and never below the number of files asked for: a batch size
    // of 50 scans up to 500 rows, one of 800 up to 800.
    request.max_scan_rows = std::max(batch_size, 500);
    plan_in_background(
        "plan from manual corrections",
        [request](DatabaseManager& database, const std::stop_token& stop) {
            return plan_library_organizer_job(database, request, stop);
        },
        [batch_size](const OrganizerPlanResult&) { return batch_size; },
        [](const OrganizerPlanResult& result) {
            QVariantMap values = plan_counts(result);
            values.insert("job_id", result.job_id);
            return t(QStringLiteral("library_organizer.status.planned"), values);
        },
        QStringLiteral("library_organizer.status.operation_failed"));
}

// Leaves the current view alone until planning succeeds; only show_actions() then switches to the
// planned copies. A missing root or a failed run changes nothing but the status.
void OrganizerCopyActions::plan_approved_review_copies() {
    const int batch_size = page_.get_analysis_batch_size();
    const QString root = organized_root();
    if (root.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_organized_root")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.approved_review_planning")));
    plan_in_background(
        "plan approved review copies",
        [root, batch_size](DatabaseManager& database, const std::stop_token& stop) {
            return organizer_engines::create_approved_review_copy_job(database, root, batch_size,
                                                                      stop);
        },
        [batch_size](const OrganizerPlanResult&) { return batch_size; },
        [](const OrganizerPlanResult& result) {
            QVariantMap values = plan_counts(result);
            values.insert("root", result.organized_root);
            return t(QStringLiteral("library_organizer.status.approved_review_planned"), values);
        },
        QStringLiteral("library_organizer.status.approved_review_planning_failed"));
}

// Works in two background runs: the first loads the open rows, and its success callback starts the
// second through plan_auto_safe_rows(). The page must therefore accept a new run from within that
// callback. The root is captured once, so a setting changed in between does not affect the job.
void OrganizerCopyActions::plan_auto_safe_copy() {
    const QString root = organized_root();
    if (root.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_organized_root")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.busy")));
    DatabaseManager& database = page_.database();
    page_.run_in_background(
        "load open auto-safe rows",
        [&database](const std::stop_token&) {
            // The type stored here must be exactly the one the callback asks for with value<>().
            // On a mismatch QVariant returns a default-made value, here an empty list, which would
            // be reported as having no open rows.
            return QVariant::fromValue(organizer_engines::load_open_auto_safe_copy_rows(database));
        },
        [this, root](const QVariant& loaded) {
            plan_auto_safe_rows(loaded.value<std::vector<AnalysisPreviewRow>>(), root);
        },
        [this](const QString& text) {
            page_.set_status(t(QStringLiteral("library_organizer.status.operation_failed"),
                               {{"message", text}}));
        });
}

// Takes the rows by value because it shortens the list and then moves it into the worker's lambda.
void OrganizerCopyActions::plan_auto_safe_rows(std::vector<AnalysisPreviewRow> rows,
                                               const QString& root) {
    if (rows.empty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_open_auto_safe_rows")));
        return;
    }
    // With 120 rows and a batch size of 50 the first 50 are kept; with 30 rows all 30 are. The
    // batch size must not be negative, since the cast would turn it into a huge number and lift
    // the limit.
    const auto kept = std::min<std::size_t>(
        rows.size(), static_cast<std::size_t>(page_.get_analysis_batch_size()));
    rows.resize(kept);
    const int count = static_cast<int>(kept);
    page_.configure_view(OrganizerView::MusicBrainz);
    // These rows belong to no job yet. Without the reset, a failed planning would leave an older
    // job's id current beside them, and executing would run that older job.
    page_.set_current_job_id(std::nullopt);
    page_.fill_analysis_rows(rows);
    page_.select_row(0);
    page_.update_review_details(0);
    page_.set_status(
        t(QStringLiteral("library_organizer.status.auto_safe_planning"), {{"count", count}}));
    // The rows are moved away here, so they must be displayed and counted before this call.
    // `count` also serves as the file limit and matches the rows handed over, so it cuts off none
    // of them. At least 100 actions are read back: 20 planned ones give a limit of 100, 180 give
    // 180.
    plan_in_background(
        "plan auto-safe copies",
        [rows = std::move(rows), root, count](DatabaseManager& database,
                                              const std::stop_token& stop) {
            return organizer_engines::create_musicbrainz_auto_safe_copy_job(database, rows, root,
                                                                            count, stop);
        },
        [](const OrganizerPlanResult& result) { return std::max(result.planned_count, 100); },
        [count](const OrganizerPlanResult& result) {
            QVariantMap values = plan_counts(result);
            values.insert("candidates", count);
            values.insert("root", result.organized_root);
            return t(QStringLiteral("library_organizer.status.auto_safe_planned"), values);
        },
        QStringLiteral("library_organizer.status.operation_failed"));
}

// The failure text is built from `failed_key` with the single placeholder "message", so a key
// passed here has to work with that one.
void OrganizerCopyActions::plan_in_background(
    const char* context,
    std::function<OrganizerPlanResult(DatabaseManager&, const std::stop_token&)> planner,
    std::function<int(const OrganizerPlanResult&)> shown_actions,
    std::function<QString(const OrganizerPlanResult&)> planned_text, const QString& failed_key) {
    DatabaseManager& database = page_.database();
    // The callbacks outlive this call, so the functions are moved into them and `failed_key` is
    // copied. The database and this object are not copied and must live until the run has ended.
    page_.run_in_background(
        context,
        [&database, planner = std::move(planner),
         shown_actions = std::move(shown_actions)](const std::stop_token& stop) {
            // The planner has to finish first, as its result supplies both the job id and the
            // number of actions to read. The stop token reaches the planner only, not the reading
            // that follows.
            PlannedJob planned{planner(database, stop), {}};
            planned.actions =
                get_job_actions(database, planned.result.job_id, shown_actions(planned.result));
            return QVariant::fromValue(planned);
        },
        [this, planned_text = std::move(planned_text)](const QVariant& outcome) {
            const auto planned = outcome.value<PlannedJob>();
            show_actions(planned.result.job_id, planned.actions);
            page_.set_status(planned_text(planned.result));
        },
        [this, failed_key](const QString& text) {
            page_.set_status(t(failed_key, {{"message", text}}));
        });
}

void OrganizerCopyActions::show_planned_copies() {
    page_.configure_view(OrganizerView::Manual);
    page_.set_status(t(QStringLiteral("library_organizer.status.loading_planned_copies")));
    DatabaseManager& database = page_.database();
    // Worked out before the run starts, so that the worker need not ask the page. A batch size of
    // 50 gives 100, one of 250 stays 250.
    const int limit = std::max(page_.get_analysis_batch_size(), 100);
    // The newest job is found by counting every action of every job: off the GUI thread.
    page_.run_in_background(
        "show planned copies",
        [&database, limit](const std::stop_token&) {
            SavedJob saved{get_latest_library_organizer_job(database), {}};
            if (saved.job)
                saved.actions = get_job_actions(database, saved.job->id, limit);
            return QVariant::fromValue(saved);
        },
        [this](const QVariant& loaded) {
            const auto saved = loaded.value<SavedJob>();
            if (!saved.job) {
                // Dropping the id and the rows together keeps an earlier list from standing under
                // a message that nothing is saved.
                page_.set_current_job_id(std::nullopt);
                page_.clear_rows();
                page_.set_status(
                    t(QStringLiteral("library_organizer.status.no_saved_planned_copies")));
                return;
            }
            const OrganizerCopyJob& job = *saved.job;
            show_actions(job.id, saved.actions);
            // The counts come from the job record, not from the rows read, which are limited. A
            // job of 400 actions shown with a limit of 100 still reports 400.
            page_.set_status(
                t(QStringLiteral("library_organizer.status.saved_planned_copies_loaded"),
                  {{"job_id", job.id},
                   {"job_status", job.status},
                   {"actions", job.action_count},
                   {"planned", job.planned_action_count},
                   {"copied", job.copied_action_count},
                   {"failed", job.failed_action_count},
                   {"skipped", job.skipped_action_count}}));
        },
        [this](const QString& text) {
            page_.set_status(t(QStringLiteral("library_organizer.status.operation_failed"),
                               {{"message", text}}));
        });
}

// Runs the current job or, when there is none, the newest stored one, which is looked up and
// displayed on the calling thread before the copying starts.
void OrganizerCopyActions::execute_planned_copies() {
    const int limit = unclamped_batch_size();
    if (!page_.current_job_id()) {
        const std::optional<OrganizerCopyJob> job =
            get_latest_library_organizer_job(page_.database());
        if (!job) {
            page_.set_status(t(QStringLiteral("library_organizer.status.no_planned_job")));
            return;
        }
        show_job_actions(job->id, limit);
    }
    // The dereference relies on the branch above: it either returns or lets show_job_actions() set
    // the page's current job id.
    const QString job_id = *page_.current_job_id();
    page_.set_status(t(QStringLiteral("library_organizer.status.copy_running")));
    DatabaseManager& database = page_.database();
    page_.run_in_background(
        "execute planned copies",
        [&database, job_id, limit,
         after_copy = page_.after_copy_hook()](const std::stop_token& stop) {
            // The batch size is not passed to the copying; `limit` only bounds the actions read
            // afterwards for display. With a limit of 10, a job of 200 actions is still handed
            // over whole.
            ExecutedJob executed{execute_planned_copy_actions(database, job_id, after_copy, stop),
                                 {}};
            executed.actions = get_job_actions(database, job_id, limit);
            return QVariant::fromValue(executed);
        },
        [this, job_id](const QVariant& outcome) {
            const auto executed = outcome.value<ExecutedJob>();
            const CopyExecutionOutcome& result = executed.result;
            // Uses the id captured at the start, so the list belongs to the job that was run
            // whatever the page's current id is by now.
            show_actions(job_id, executed.actions);
            page_.set_status(t(QStringLiteral("library_organizer.status.copy_executed"),
                               {{"copied", result.copied_count},
                                {"skipped", result.skipped_count},
                                {"failed", result.failed_count},
                                {"status", result.status}}));
        },
        [this](const QString& text) {
            page_.set_status(
                t(QStringLiteral("library_organizer.status.copy_failed"), {{"message", text}}));
        });
}

// Deletes stored records only in the planned-copies view; in the other views it merely empties the
// display. The deletion must come before the id is reset, or it would receive an empty id instead
// of the displayed job's.
void OrganizerCopyActions::clear_planned_preview() {
    int deleted = 0;
    const OrganizerView view = page_.current_view();
    if (view == OrganizerView::Manual)
        deleted = clear_planned_organizer_records(page_.database(), page_.current_job_id());
    page_.set_current_job_id(std::nullopt);
    page_.clear_rows();
    // No row is left to describe, and -1 is not a valid row index.
    page_.update_review_details(-1);
    if (view == OrganizerView::MusicBrainz)
        page_.set_status(t(QStringLiteral("library_organizer.status.musicbrainz_cleared")));
    else if (view == OrganizerView::Approvals)
        page_.set_status(t(QStringLiteral("library_organizer.status.review_approvals_cleared")));
    else
        page_.set_status(
            t(QStringLiteral("library_organizer.status.cleared"), {{"count", deleted}}));
}

} // namespace vq
