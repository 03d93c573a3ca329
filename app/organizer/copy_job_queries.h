#pragma once

#include <QString>
#include <optional>
#include <vector>

// What the Library Organizer page shows of copy jobs, and the clearing of planned work.
namespace vq {

class DatabaseManager;
class Session;

// One action of a job as the planned-copies view shows it.
struct OrganizerJobAction {
    QString job_id;
    QString status;
    QString action_mode;
    QString source_filename;
    QString source_path;
    QString detected_artist;
    QString detected_title;
    QString detection_source;
    std::optional<double> confidence_score;
    QString target_path;
    QString collision_strategy;
};

// A job with the counts of its COPY actions by status.
struct OrganizerCopyJob {
    QString id;
    QString mode;
    QString status;
    QString organized_root;
    int planned_count = 0;
    int executed_count = 0;
    int failed_count = 0;
    int skipped_count = 0;
    QString updated_at;
    int action_count = 0;
    int planned_action_count = 0;
    int copied_action_count = 0;
    int failed_action_count = 0;
    int skipped_action_count = 0;
};

// The job's actions of every status, by target path, at most `limit`.
std::vector<OrganizerJobAction> get_job_actions(DatabaseManager& database, const QString& job_id,
                                                int limit = 100);

// The most recently changed job that has a COPY action.
std::optional<OrganizerCopyJob> get_latest_library_organizer_job(DatabaseManager& database);

// The copy that made `target_path`: a COPY action that is COPIED or SOURCE_ARCHIVED.
struct CopiedOrganizerAction {
    QString id;
    QString file_id;
    QString target_path;
    QString target_filename;
    std::optional<qint64> target_size_bytes;
    QString source_path;
    QString status;
    QString updated_at;
};

// SOURCE_ARCHIVED before COPIED, then the latest change; none for an empty or unknown path.
std::optional<CopiedOrganizerAction>
get_copied_organizer_action_for_target_path(DatabaseManager& database, const QString& target_path);
// The same inside a unit of work of the caller's (a batch).
std::optional<CopiedOrganizerAction>
get_copied_organizer_action_for_target_path(Session& session, const QString& target_path);

// Removes the PLANNED actions of the job (none or empty: of every job) and the jobs in
// PLANNING, PLANNED or NO_CANDIDATES that are left without any action, in one unit of work.
// Returns the number of actions removed.
int clear_planned_organizer_records(DatabaseManager& database,
                                    const std::optional<QString>& job_id = std::nullopt);

} // namespace vq
