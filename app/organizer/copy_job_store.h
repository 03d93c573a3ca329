#pragma once

#include "app/core/json_text.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>

// The rows of copy jobs and copy actions as the planners write them.
namespace vq {

class DatabaseManager;
class OrganizedRoot;
class Session;
struct PlannedAction;
struct TargetChoice;

struct OrganizerPlanResult {
    QString job_id;
    int planned_count = 0;
    int skipped_count = 0;
    int failed_count = 0;
    QString organized_root;
    int max_files = 0;

    bool operator==(const OrganizerPlanResult&) const = default;
};

struct NewCopyJob {
    QString mode;
    QString organized_root;
    int max_files = 0;
    double confidence_threshold = 1.0;
    bool dry_run = false;
    // The manual planner starts its job at planning; the other planners at the first execution.
    bool started_at_planning = false;
    // The summary stored while the job is planning (stored JSON form); none leaves it null.
    std::optional<Json> first_summary = std::nullopt;
};

// The counts of one planning run with the number of files behind each skip or failure key.
struct PlanTally {
    OrganizerPlanResult result;
    std::map<QString, int> skip_reasons;

    // Inserts the run's job (in its own unit of work) and takes its id, root and file limit.
    void open_job(DatabaseManager& database, const NewCopyJob& job);
    // Writes `action` with a free target below `root` for its artist, title and extension, and
    // counts it planned.
    void plan(Session& session, OrganizedRoot& root, QSet<QString>& used_targets,
              const PlannedAction& action);
    void skip(const QString& reason);
    void fail(const QString& reason);
    Json skip_reasons_json() const;
    // Ends the job's planning (in its own unit of work) with a summary of the counts, the skip
    // reasons and then `details`.
    void finish_job(DatabaseManager& database, const Json& details) const;
};

// Walks the items of one planning run inside one unit of work: each item under a savepoint, so a
// failed item undoes only its own writes and the walk goes on, and a commit whenever the
// transaction has been open for a quarter of a second, so another writer never waits long for
// the lock while what is planned stays recorded. Once a stop is requested no further item runs
// and the walk should end: the job is then finished with what was planned so far.
class PlanningSteps {
public:
    PlanningSteps(Session& session, std::stop_token stop)
        : session_(session), stop_(std::move(stop)) {}

    bool stopped() const { return stop_.stop_requested(); }

    // Runs `plan_one` under a savepoint. Its error, with its writes undone, goes to `on_error`;
    // a LostWritesError (earlier items' writes gone with the transaction) ends the walk instead.
    void run(const std::function<void()>& plan_one,
             const std::function<void(const std::exception&)>& on_error);

private:
    Session& session_;
    std::stop_token stop_;
    std::chrono::steady_clock::time_point began_at_;
};

// Runs `walk` in one unit of work with its steps. When the walk ends with an error, the items it
// planned before stay recorded, as they would after a commit of each.
void walk_planning_steps(DatabaseManager& database, const std::stop_token& stop,
                         const std::function<void(Session&, PlanningSteps&)>& walk);

// Inserts a job in PLANNING with all counts 0; returns its id.
QString insert_copy_job(Session& session, const NewCopyJob& job);

// Ends planning: PLANNED when anything was planned, else NO_CANDIDATES, with the counts and
// the summary (stored JSON form).
void finish_copy_job_planning(Session& session, const QString& job_id,
                              const OrganizerPlanResult& counts, const Json& summary);

// What a planner decides for one PLANNED action; the id, the status and the times are added
// when it is written.
struct PlannedAction {
    QString file_id;
    QString action_mode;
    QString source_path;
    QString source_filename;
    QString source_extension;
    qint64 source_size_bytes = 0;
    QString source_hash;
    QString detected_artist;
    QString detected_title;
    QString detection_source;
    double confidence_score = 1.0;
    QString confidence_reason;
    QString organized_root;
    // The stored JSON form; none leaves the column null.
    std::optional<QString> notes;
};

// Writes the action with its target: artist folder name, file name, path, collision strategy and
// unnumbered path, and whether something exists at the target now. Returns the action id.
QString insert_planned_action(Session& session, const QString& job_id, const PlannedAction& action,
                              const TargetChoice& target);

// The keys (target_path_key) of the targets of every action in PLANNED, COPIED, MOVED,
// SOURCE_ARCHIVED or SOURCE_DELETED: the targets a planner that reserves all existing
// actions starts with.
QSet<QString> read_reserved_target_keys(Session& session);

// A path text given by the user: "~" expanded, the written form kept otherwise.
QString organized_root_text(const QString& root);

} // namespace vq
