/*
 * Writes the rows of a planning run: one job, then its planned actions. PlanTally::open_job stores
 * the job in PLANNING. walk_planning_steps then runs the planner's walk, which hands each item to
 * PlanningSteps::run and records its outcome through PlanTally::plan, skip or fail. finish_job
 * comes last and turns the tally into the job's counts, status and summary. These three stages are
 * separate units of work, so the job is stored before the first action refers to it, and the
 * counts live in memory until the end.
 */
#include "app/organizer/copy_job_store.h"

#include "app/core/file_io.h"
#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/organizer/target_path.h"

#include <QStringList>

namespace vq {

namespace {

// Compared only after an item has ended, so one slow item can hold the transaction open longer
// than this.
const auto PLANNING_COMMIT_INTERVAL = std::chrono::milliseconds(250);

// One fixed statement, so every planned action reuses one prepared statement.
const QString INSERT_ACTION = QStringLiteral(
    "INSERT INTO library_organizer_actions (id, job_id, status, created_at, planned_at, "
    "updated_at, file_id, action_mode, source_path, source_filename, source_extension, "
    "source_size_bytes, source_hash, detected_artist, detected_title, detection_source, "
    "confidence_score, confidence_reason, organized_root, target_artist_dir, target_filename, "
    "target_path, collision_strategy, collision_original_target_path, target_exists_before, "
    "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// A missing text becomes an invalid QVariant rather than an empty string, so the column can tell
// "none" from "empty".
QVariant or_null(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

} // namespace

// After a stop neither callback is called, so the item counts as neither skipped nor failed.
void PlanningSteps::run(const std::function<void()>& plan_one,
                        const std::function<void(const std::exception&)>& on_error) {
    if (stopped())
        return;
    // The clock starts only when no transaction is open, so short items add up: with items of 60
    // ms, four make 240 ms and stay uncommitted, and the fifth reaches 300 ms and triggers the
    // commit.
    if (!session_.in_transaction())
        began_at_ = std::chrono::steady_clock::now();
    try {
        // The savepoint covers database writes only. What plan_one has changed in memory, such as
        // a counter or a set, stays changed when it throws, so such changes belong after the last
        // call that can fail.
        session_.savepoint(plan_one);
    } catch (const LostWritesError&) {
        // Must not reach the handler below: it would count as the failure of one item, and the
        // walk would go on with a tally that includes rows which are gone.
        throw;
    } catch (const std::exception& error) {
        // Runs outside the savepoint and outside this try block, so an exception thrown by
        // on_error itself leaves run() and ends the walk.
        on_error(error);
    }
    if (session_.in_transaction() &&
        std::chrono::steady_clock::now() - began_at_ >= PLANNING_COMMIT_INTERVAL)
        session_.commit_so_far();
}

// `steps` lives as long as the session scope, so one commit clock serves all items of the walk.
void walk_planning_steps(DatabaseManager& database, const std::stop_token& stop,
                         const std::function<void(Session&, PlanningSteps&)>& walk) {
    database.session_scope([&](Session& session) {
        PlanningSteps steps(session, stop);
        try {
            walk(session, steps);
        } catch (...) {
            // Commits the items finished before the error, because the exception is about to leave
            // the unit of work. After a LostWritesError the transaction is gone and there is
            // nothing to commit, hence the check.
            if (session.in_transaction())
                session.commit_so_far();
            // The planner still sees the error and so does not get to finish_job; the job row
            // stays in PLANNING with the actions committed so far.
            throw;
        }
    });
}

// The id is made here and not by the database, so it can be returned without reading the row back.
// A single time stamp serves created_at, updated_at and, if the planner asks for it, started_at,
// so these are equal on a new job.
QString insert_copy_job(Session& session, const NewCopyJob& job) {
    const QString id = new_uuid();
    const QString now = iso_utc_stamp(now_utc());
    session.run(
        QStringLiteral("INSERT INTO library_organizer_jobs (id, mode, status, organized_root, "
                       "max_files, confidence_threshold, dry_run, planned_count, executed_count, "
                       "failed_count, skipped_count, rolled_back_count, summary_json, created_at, "
                       "started_at, updated_at) VALUES (:id, :mode, :status, :root, :max_files, "
                       ":threshold, :dry_run, 0, 0, 0, 0, 0, :summary, :now, :started_at, :now)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("mode"), job.mode},
         {QStringLiteral("status"), QString(JOB_STATUS_PLANNING)},
         {QStringLiteral("root"), job.organized_root},
         {QStringLiteral("max_files"), job.max_files},
         {QStringLiteral("threshold"), job.confidence_threshold},
         {QStringLiteral("dry_run"), job.dry_run ? 1 : 0},
         {QStringLiteral("summary"),
          job.first_summary ? QVariant(QString::fromStdString(json_stored(*job.first_summary)))
                            : QVariant()},
         {QStringLiteral("now"), now},
         {QStringLiteral("started_at"), job.started_at_planning ? QVariant(now) : QVariant()}});
    return id;
}

// Only the planned count decides the status: 1 planned with 40 failed gives PLANNED, while 0
// planned with 12 skipped and 3 failed gives NO_CANDIDATES. finished_at receives the end of
// planning here, whether or not there is work left to execute.
void finish_copy_job_planning(Session& session, const QString& job_id,
                              const OrganizerPlanResult& counts, const Json& summary) {
    const QString now = iso_utc_stamp(now_utc());
    const QLatin1StringView status =
        counts.planned_count > 0 ? JOB_STATUS_PLANNED : JOB_STATUS_NO_CANDIDATES;
    session.run(QStringLiteral("UPDATE library_organizer_jobs SET status = :status, "
                               "planned_count = :planned, skipped_count = :skipped, "
                               "failed_count = :failed, summary_json = :summary, "
                               "finished_at = :now, updated_at = :now WHERE id = :id"),
                {{QStringLiteral("status"), QString(status)},
                 {QStringLiteral("planned"), counts.planned_count},
                 {QStringLiteral("skipped"), counts.skipped_count},
                 {QStringLiteral("failed"), counts.failed_count},
                 {QStringLiteral("summary"), QString::fromStdString(json_stored(summary))},
                 {QStringLiteral("now"), now},
                 {QStringLiteral("id"), job_id}});
}

QString insert_planned_action(Session& session, const QString& job_id, const PlannedAction& action,
                              const TargetChoice& target) {
    const QString id = new_uuid();
    const QString now = iso_utc_stamp(now_utc());
    // Values are bound by position, so their order must match the column list of INSERT_ACTION; a
    // new column needs a name, a placeholder and a value at the same place. The three equal stamps
    // are created_at, planned_at and updated_at. target_exists_before records the state of the
    // disk at this moment, which may differ by the time the action is executed.
    session.run_positional(INSERT_ACTION, {id,
                                           job_id,
                                           QString(ACTION_STATUS_PLANNED),
                                           now,
                                           now,
                                           now,
                                           action.file_id,
                                           action.action_mode,
                                           action.source_path,
                                           action.source_filename,
                                           action.source_extension,
                                           action.source_size_bytes,
                                           action.source_hash,
                                           action.detected_artist,
                                           action.detected_title,
                                           action.detection_source,
                                           action.confidence_score,
                                           action.confidence_reason,
                                           action.organized_root,
                                           target.artist_dir,
                                           target.filename,
                                           target.target_path,
                                           target.collision_strategy,
                                           or_null(target.unnumbered_path),
                                           path_entry_exists(target.target_path) ? 1 : 0,
                                           or_null(action.notes)});
    return id;
}

// Has to run before plan and finish_job, since both write with result.job_id.
void PlanTally::open_job(DatabaseManager& database, const NewCopyJob& job) {
    result.organized_root = job.organized_root;
    result.max_files = job.max_files;
    result.job_id =
        database.session_scope([&](Session& session) { return insert_copy_job(session, job); });
}

// The count goes up last: if choosing the target or inserting the row throws, planned_count is
// unchanged and the caller can count the item once, as failed.
void PlanTally::plan(Session& session, OrganizedRoot& root, QSet<QString>& used_targets,
                     const PlannedAction& action) {
    // The same used_targets set has to be passed for the whole run, so that the choice can take
    // account of targets which have no file on disk yet.
    const TargetChoice target = make_target_path(
        root, action.detected_artist, action.detected_title, action.source_extension, used_targets);
    insert_planned_action(session, result.job_id, action, target);
    ++result.planned_count;
}

void PlanTally::skip(const QString& reason) {
    ++result.skipped_count;
    ++skip_reasons[reason];
}

// Shares the reason map with skip, so its values add up to skipped plus failed: two skips for
// "source_missing" and one failure give skipped_count 2, failed_count 1 and a map total of 3.
void PlanTally::fail(const QString& reason) {
    ++result.failed_count;
    ++skip_reasons[reason];
}

Json PlanTally::skip_reasons_json() const {
    // Starts as an object, so a run without skips or failures stores {} and not null.
    Json reasons = Json::object();
    for (const auto& [reason, count] : skip_reasons)
        reasons[ss(reason)] = count;
    return reasons;
}

void PlanTally::finish_job(DatabaseManager& database, const Json& details) const {
    Json summary{{"planned_count", result.planned_count},
                 {"skipped_count", result.skipped_count},
                 {"failed_count", result.failed_count},
                 {"skip_reasons", skip_reasons_json()}};
    // Copied in after the counts, so a key in `details` that repeats one of theirs, such as
    // "planned_count", replaces it in the summary. The job's count columns are not affected, as
    // they come from `result`.
    for (const auto& [key, value] : details.items())
        summary[key] = value;
    database.session_scope([&](Session& session) {
        finish_copy_job_planning(session, result.job_id, result, summary);
    });
}

// Goes through target_path_key, so a planner must build its own keys with the same function before
// comparing. Paths with equal keys collapse into one entry, and an action in a status outside the
// list does not reserve its target.
QSet<QString> read_reserved_target_keys(Session& session) {
    QSet<QString> keys;
    const SqlRows rows = session.execute(QStringLiteral(
        "SELECT target_path FROM library_organizer_actions WHERE status IN ('PLANNED', "
        "'COPIED', 'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED')"));
    for (const SqlRow& row : rows)
        keys.insert(target_path_key(row.at(0).toString()));
    return keys;
}

QString organized_root_text(const QString& root) {
    return expand_user(root);
}

} // namespace vq
