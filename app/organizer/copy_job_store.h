#pragma once

#include "app/core/json_text.h"

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <map>
#include <optional>

// The rows of copy jobs and copy actions as the planners write them.
namespace vq {

class Session;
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

    void skip(const QString& reason);
    void fail(const QString& reason);
    Json skip_reasons_json() const;
};

// Inserts a job in PLANNING with all counts 0; returns its id.
QString insert_copy_job(Session& session, const NewCopyJob& job);

// Ends planning: PLANNED when anything was planned, else NO_CANDIDATES, with the counts and
// the summary (stored JSON form).
void finish_copy_job_planning(Session& session, const QString& job_id,
                              const OrganizerPlanResult& counts, const Json& summary);

// One PLANNED action. `fields` holds every column the planner decides (file, source, detected
// names, detection, confidence, target and collision fields, notes); the id, the status and the
// times are added here. Returns the action id.
QString insert_planned_action(Session& session, const QString& job_id, QVariantMap fields);

// The target columns of an action: artist folder name, file name, path, collision strategy and
// unnumbered path, and whether something existed at the target when the action was written.
QVariantMap target_fields(const TargetChoice& target);

// The keys (target_path_key) of the targets of every action in PLANNED, COPIED, MOVED,
// SOURCE_ARCHIVED or SOURCE_DELETED: the targets a planner that reserves all existing
// actions starts with.
QSet<QString> read_reserved_target_keys(Session& session);

// A path text given by the user: "~" expanded, the written form kept otherwise.
QString organized_root_text(const QString& root);

} // namespace vq
