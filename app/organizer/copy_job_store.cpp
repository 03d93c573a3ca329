/*
 * Writes the database rows of a planning run and supplies the values that go into them. A planner
 * first calls insert_copy_job, adds one action per accepted file with insert_planned_action, using
 * target_fields for the target columns, and closes with finish_copy_job_planning. PlanTally
 * gathers the counts and reasons in memory between those steps, and they reach the job row only at
 * the end. The functions that take a Session leave its scope to the caller, who decides which
 * writes belong together.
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

// The id is made before the insert, so the caller can attach actions to the job as soon as this
// returns. One time stamp serves created_at, updated_at and, if requested, started_at, which keeps
// them equal on a new job.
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

void finish_copy_job_planning(Session& session, const QString& job_id,
                              const OrganizerPlanResult& counts, const Json& summary) {
    const QString now = iso_utc_stamp(now_utc());
    // Only the planned count decides the status: 0 planned with 5 skipped and 2 failed still ends
    // as NO_CANDIDATES, and 1 planned with 7 failed ends as PLANNED.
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

// The map is taken by value, so the additions do not reach the caller's copy. A key the caller
// already set for the id, job, status or times is overwritten here, so a new action cannot start
// in another status.
QString insert_planned_action(Session& session, const QString& job_id, QVariantMap fields) {
    const QString id = new_uuid();
    const QString now = iso_utc_stamp(now_utc());
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("job_id"), job_id);
    fields.insert(QStringLiteral("status"), QString(ACTION_STATUS_PLANNED));
    fields.insert(QStringLiteral("created_at"), now);
    fields.insert(QStringLiteral("planned_at"), now);
    fields.insert(QStringLiteral("updated_at"), now);
    // The column names are the planners' own fixed keys, never outside text.
    QStringList placeholders;
    // Columns and placeholders both come from fields.keys(), so they have the same order and
    // length. A column file_id gets the placeholder :file_id, which is bound from the map entry of
    // that name; a key that is no column makes the statement fail.
    for (const QString& column : fields.keys())
        placeholders << u':' + column;
    session.run(
        QStringLiteral("INSERT INTO library_organizer_actions (%1) VALUES (%2)")
            .arg(fields.keys().join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
        fields);
    return id;
}

// Skips and failures share one reason map, so its counts add up to skipped_count plus failed_count
// when both are raised through these two methods. A new reason starts at 0 before the increment.
void PlanTally::skip(const QString& reason) {
    ++result.skipped_count;
    ++skip_reasons[reason];
}

void PlanTally::fail(const QString& reason) {
    ++result.failed_count;
    ++skip_reasons[reason];
}

// Starting from an object makes a run without skips or failures store an empty object.
Json PlanTally::skip_reasons_json() const {
    Json reasons = Json::object();
    for (const auto& [reason, count] : skip_reasons)
        reasons[ss(reason)] = count;
    return reasons;
}

// The folder and file names are cut from the final path, so they agree with it:
// /lib/Artist/Song.mid gives Artist and Song.mid. The disk is looked at during this call, so it
// has to run before anything is written to the target.
QVariantMap target_fields(const TargetChoice& target) {
    return {
        {QStringLiteral("target_artist_dir"), path_name(path_parent(target.target_path))},
        {QStringLiteral("target_filename"), path_name(target.target_path)},
        {QStringLiteral("target_path"), target.target_path},
        {QStringLiteral("collision_strategy"), target.collision_strategy},
        {QStringLiteral("collision_original_target_path"),
         target.unnumbered_path ? QVariant(*target.unnumbered_path) : QVariant()},
        {QStringLiteral("target_exists_before"), path_entry_exists(target.target_path) ? 1 : 0},
    };
}

// FAILED and SKIPPED actions reserve nothing, which leaves their targets free for a new plan.
// Paths with the same key collapse into one entry, and a lookup in the set has to use
// target_path_key as well.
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
