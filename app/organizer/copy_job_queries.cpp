/*
 * Reads copy jobs and their actions for display or lookup, and clears plans that were not carried
 * out. The row mappers take values by position, so a SELECT list and the mapper that reads it must
 * change together. Each function that takes the database runs its statements in one unit of work;
 * the target lookup can also join a session its caller already holds.
 */
#include "app/organizer/copy_job_queries.h"

#include "app/database/database_manager.h"

namespace vq {

namespace {

// Times have whole seconds: of jobs changed in the same second the later written wins.
const QString LATEST_JOB = QStringLiteral(
    "SELECT j.id, j.mode, j.status, j.organized_root, j.planned_count, j.executed_count, "
    "j.failed_count, j.skipped_count, j.updated_at, "
    "count(a.id) AS action_count, "
    "sum(a.status = 'PLANNED') AS planned_action_count, "
    "sum(a.status = 'COPIED') AS copied_action_count, "
    "sum(a.status = 'FAILED') AS failed_action_count, "
    "sum(a.status = 'SKIPPED') AS skipped_action_count "
    "FROM library_organizer_jobs j JOIN library_organizer_actions a "
    "ON a.job_id = j.id AND a.action_mode = 'COPY' "
    "GROUP BY j.id ORDER BY j.updated_at DESC, j.rowid DESC LIMIT 1");

// Jobs that never executed and own no action any more; a job that still owns a COPIED,
// SKIPPED or FAILED action (an interrupted execution leaves it PLANNED) stays with them.
const QString DELETE_EMPTY_JOBS = QStringLiteral(
    "DELETE FROM library_organizer_jobs WHERE status IN ('PLANNED', 'NO_CANDIDATES', "
    "'PLANNING') AND (:job_id IS NULL OR id = :job_id) AND NOT EXISTS (SELECT 1 FROM "
    "library_organizer_actions a WHERE a.job_id = library_organizer_jobs.id)");

// Keeps a null apart from a real zero, which a plain conversion would merge: a null confidence
// score gives nullopt, a stored 0 gives 0.0.
template <class T> std::optional<T> optional_of(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<T>(value.value<T>());
}

// Positions 0 to 10 follow the SELECT in get_job_actions. Swapping two text columns there would
// still compile and silently swap the fields.
OrganizerJobAction job_action_of(const SqlRow& row) {
    return {row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
            row.at(3).toString(), row.at(4).toString(), row.at(5).toString(),
            row.at(6).toString(), row.at(7).toString(), optional_of<double>(row.at(8)),
            row.at(9).toString(), row.at(10).toString()};
}

// Positions 4 to 7 are the counters stored on the job, and 9 to 13 are counted from its COPY
// actions at query time. The two sets can differ: clearing three planned actions of a partly
// copied job lowers the planned action count by three but leaves the stored planned_count as it
// was.
OrganizerCopyJob copy_job_of(const SqlRow& row) {
    return {row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(3).toString(),
            row.at(4).toInt(),    row.at(5).toInt(),    row.at(6).toInt(),    row.at(7).toInt(),
            row.at(8).toString(), row.at(9).toInt(),    row.at(10).toInt(),   row.at(11).toInt(),
            row.at(12).toInt(),   row.at(13).toInt()};
}

} // namespace

// Returns actions of every mode and status. Sorting happens before the limit, so a limit of 100
// keeps the first 100 target paths; an unknown job gives an empty list.
std::vector<OrganizerJobAction> get_job_actions(DatabaseManager& database, const QString& job_id,
                                                int limit) {
    const SqlRows rows = database.session_scope([&](Session& session) {
        return session.execute(
            QStringLiteral("SELECT job_id, status, action_mode, source_filename, source_path, "
                           "detected_artist, detected_title, detection_source, "
                           "confidence_score, target_path, collision_strategy FROM "
                           "library_organizer_actions WHERE job_id = :job_id "
                           "ORDER BY target_path LIMIT :limit"),
            {{QStringLiteral("job_id"), job_id}, {QStringLiteral("limit"), limit}});
    });
    std::vector<OrganizerJobAction> actions;
    actions.reserve(rows.size());
    for (const SqlRow& row : rows)
        actions.push_back(job_action_of(row));
    return actions;
}

// The query's inner join passes over jobs without a COPY action, even when one of them changed
// last. If no job has such an action, the result is nullopt.
std::optional<OrganizerCopyJob> get_latest_library_organizer_job(DatabaseManager& database) {
    const auto row =
        database.session_scope([](Session& session) { return session.fetch_one(LATEST_JOB); });
    if (!row)
        return std::nullopt;
    return copy_job_of(*row);
}

std::optional<CopiedOrganizerAction>
get_copied_organizer_action_for_target_path(DatabaseManager& database, const QString& target_path) {
    return database.session_scope([&](Session& session) {
        return get_copied_organizer_action_for_target_path(session, target_path);
    });
}

std::optional<CopiedOrganizerAction>
get_copied_organizer_action_for_target_path(Session& session, const QString& target_path) {
    // An empty path names no target, so it is answered without a query.
    if (target_path.isEmpty())
        return std::nullopt;
    // The comparison in ORDER BY yields 1 for SOURCE_ARCHIVED and 0 for COPIED, so with DESC an
    // archived action wins even over a COPIED one updated later. Update time and then rowid decide
    // only between actions of equal status.
    const auto row = session.fetch_one(
        QStringLiteral("SELECT id, file_id, target_path, target_filename, target_size_bytes, "
                       "source_path, status, updated_at FROM library_organizer_actions "
                       "WHERE action_mode = 'COPY' AND status IN ('COPIED', 'SOURCE_ARCHIVED') "
                       "AND target_path = :target_path ORDER BY status = 'SOURCE_ARCHIVED' "
                       "DESC, updated_at DESC, rowid DESC LIMIT 1"),
        {{QStringLiteral("target_path"), target_path}});
    if (!row)
        return std::nullopt;
    return CopiedOrganizerAction{row->at(0).toString(),           row->at(1).toString(),
                                 row->at(2).toString(),           row->at(3).toString(),
                                 optional_of<qint64>(row->at(4)), row->at(5).toString(),
                                 row->at(6).toString(),           row->at(7).toString()};
}

int clear_planned_organizer_records(DatabaseManager& database,
                                    const std::optional<QString>& job_id) {
    // A missing and an empty job id both bind null, which turns off the job filter in both
    // statements: an empty string therefore clears the plans of every job.
    const QVariant job = job_id && !job_id->isEmpty() ? QVariant(*job_id) : QVariant();
    const SqlParams params{{QStringLiteral("job_id"), job}};
    return database.session_scope([&](Session& session) {
        // Planned actions of any mode are removed, not just copies. This must run before the job
        // delete, which spares jobs that still own an action.
        const int removed = session.run(
            QStringLiteral("DELETE FROM library_organizer_actions WHERE status = 'PLANNED' AND "
                           "(:job_id IS NULL OR job_id = :job_id)"),
            params);
        // A job with three PLANNED actions and one COPIED loses the three but stays. The result of
        // this statement is not added to the returned number, which concerns actions only.
        session.run(DELETE_EMPTY_JOBS, params);
        return removed;
    });
}

} // namespace vq
