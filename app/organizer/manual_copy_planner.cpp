/*
 * Turns manual corrections into planned actions of one job. plan_library_organizer_job checks the
 * request, opens the job, then walks the candidate rows, each under its own savepoint;
 * plan_candidate cleans the names, asks skip_reason and either skips the file or writes an action.
 * The Walk object carries the tally and the used targets through the run and supplies the final
 * counts. The job is finished after a normal end as well as after a stop.
 */
#include "app/organizer/manual_copy_planner.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_guard.h"
#include "app/organizer/manual_name_rules.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/organizer/target_path.h"

namespace vq {

namespace {

// A user's own correction is rated as certain, so all actions planned here carry this score.
const double MANUAL_CONFIDENCE = 1.0;

// Files whose copy is already made come last, so that older corrections are still reached
// once many newer ones have been copied (corrections stay ACTIVE after their copy).
const QString CANDIDATES = QStringLiteral(
    "SELECT f.id, f.filename, f.file_path, f.extension, f.file_size_bytes, f.file_hash, "
    "c.manual_artist, c.manual_title FROM files f "
    "JOIN manual_metadata_corrections c ON c.file_id = f.id "
    "WHERE c.status = 'ACTIVE' AND c.verified_by_user = 1 "
    "AND lower(f.extension) IN ('.mid', '.midi', '.kar') "
    "AND NOT EXISTS (SELECT 1 FROM library_organizer_actions a WHERE a.file_id = f.id "
    "AND a.status IN ('PLANNED', 'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED')) "
    "ORDER BY EXISTS (SELECT 1 FROM library_organizer_actions a WHERE a.file_id = f.id "
    "AND +a.action_mode = 'COPY' AND +a.status IN ('COPIED', 'SOURCE_ARCHIVED')), "
    "c.updated_at DESC LIMIT :limit");

// Created anew for each run with an empty set: targets of actions from earlier jobs are not read
// into it.
struct Walk : PlanTally {
    QSet<QString> used_targets;
};

QString default_root() {
    return path_join(program_folder(), QStringLiteral("exports/organized_library"));
}

// The reason to pass a candidate over, or none to plan it.
std::optional<QString> skip_reason(CopyGuard& guard, const SqlRow& file, const QString& artist,
                                   const QString& title, double threshold) {
    const QString file_id = file[QStringLiteral("id")].toString();
    const QString path = file[QStringLiteral("file_path")].toString();
    // The first check that applies names the reason, so a file that is already copied counts as
    // that even if its names are unusable. CANDIDATES lets files with a COPIED action through,
    // which makes this the place where they are held back.
    if (guard.has_verified_organized_copy(file_id, path))
        return QStringLiteral("already_copied_verified");
    // The names arrive cleaned, so a correction made only of underscores is empty by now and ends
    // here.
    if (artist.isEmpty() || title.isEmpty() || is_suspicious_manual_name(artist) ||
        is_suspicious_manual_name(title))
        return QStringLiteral("not_resolved");
    // Applies only to a threshold above 1.0; with 1.01, for example, no candidate can be planned.
    if (MANUAL_CONFIDENCE < threshold)
        return QStringLiteral("below_confidence_threshold");
    // Checked last, so this look at the disk is made only for candidates that passed the other
    // checks.
    if (!path_entry_exists(path))
        return QStringLiteral("source_missing");
    return std::nullopt;
}

// Filled by position in the field order of PlannedAction. Most neighbours are QString, so a
// swapped pair would still compile and land in the wrong column.
PlannedAction planned_action(const SqlRow& file, const QString& mode, const QString& root,
                             const QString& artist, const QString& title) {
    return {file[QStringLiteral("id")].toString(),
            mode,
            file[QStringLiteral("file_path")].toString(),
            file[QStringLiteral("filename")].toString(),
            file[QStringLiteral("extension")].toString(),
            file[QStringLiteral("file_size_bytes")].toLongLong(),
            file[QStringLiteral("file_hash")].toString(),
            artist,
            title,
            QString(DETECTION_MANUAL_USER_VERIFIED),
            MANUAL_CONFIDENCE,
            QStringLiteral("User saved an ACTIVE manual metadata correction in File Detail."),
            root,
            std::nullopt};
}

void plan_candidate(Session& session, CopyGuard& guard, Walk& walk, const SqlRow& file,
                    const ManualPlanRequest& request, const QString& mode, OrganizedRoot& root) {
    // The cleaned text is both what gets checked and what gets stored: "Blue_Sky." becomes "Blue
    // Sky", and the target is built from that.
    const QString artist = clean_manual_name(file[QStringLiteral("manual_artist")].toString());
    const QString title = clean_manual_name(file[QStringLiteral("manual_title")].toString());
    // A skip is a normal return, not an exception, so the savepoint ends without an error and the
    // item is not counted as failed.
    if (const auto reason = skip_reason(guard, file, artist, title, request.confidence_threshold))
        return walk.skip(*reason);
    walk.plan(session, root, walk.used_targets,
              planned_action(file, mode, root.path(), artist, title));
}

Json summary_details(const ManualPlanRequest& request, const QString& mode, const QString& root) {
    return {{"mode", ss(mode)},
            {"organized_root", ss(root)},
            {"confidence_threshold", request.confidence_threshold},
            {"dry_run", request.dry_run},
            {"max_files", request.max_files},
            {"max_scan_rows", request.max_scan_rows},
            {"resolver_mode", "manual_user_verified_only"}};
}

} // namespace

OrganizerPlanResult plan_library_organizer_job(DatabaseManager& database,
                                               const ManualPlanRequest& request,
                                               const std::stop_token& stop) {
    // Both checks stand before open_job, so a refused request leaves no job row behind.
    if (request.max_files <= 0)
        raise_error("ValueError", QStringLiteral("max_files must be greater than zero."));
    // Upper-cased first, so "copy" is accepted and the job, its actions and the summary share one
    // spelling.
    const QString mode = to_upper(request.mode);
    if (mode != ACTION_MODE_COPY && mode != ACTION_MODE_MOVE)
        raise_error("ValueError", QStringLiteral("mode must be COPY or MOVE."));
    const QString root = organized_root_text(request.organized_root.value_or(default_root()));

    Walk walk;
    // The last value sets started_at_planning. The job gets no first summary, so summary_json is
    // null until finish_job.
    walk.open_job(database, {mode, root, request.max_files, request.confidence_threshold,
                             request.dry_run, true});
    walk_planning_steps(database, stop, [&](Session& session, PlanningSteps& steps) {
        const SqlRows candidates =
            session.execute(CANDIDATES, {{QStringLiteral("limit"), request.max_scan_rows}});
        CopyGuard guard(session);
        OrganizedRoot organized_root(root);
        for (const SqlRow& file : candidates) {
            // max_files limits planned actions, not files looked at: with max_files 25 and
            // max_scan_rows 5000, 40 skipped files do not use up the limit, and the walk goes on
            // until 25 are planned or the rows run out.
            if (walk.result.planned_count >= request.max_files || steps.stopped())
                break;
            steps.run(
                [&] { plan_candidate(session, guard, walk, file, request, mode, organized_root); },
                [&](const std::exception& e) {
                    // Only the kind of error goes into the key, so failures of one kind share a
                    // count instead of each message making its own entry.
                    walk.fail(QStringLiteral("error:") + qs(error_kind(e)));
                });
        }
    });
    // Needs the walk's transaction to be over, as it opens its own unit of work. A stopped walk
    // gets here too and is finished with the counts it reached.
    walk.finish_job(database, summary_details(request, mode, root));
    return walk.result;
}

// Counts corrections without looking at file extension or existing actions, so the number can be
// higher than what a planning run finds.
int get_active_manual_correction_count(DatabaseManager& database) {
    return database.session_scope([](Session& session) {
        return session
            .scalar(QStringLiteral("SELECT count(*) FROM manual_metadata_corrections "
                                   "WHERE status = 'ACTIVE' AND verified_by_user = 1"))
            .toInt();
    });
}

} // namespace vq
