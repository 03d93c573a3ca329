#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

// What the Library Organizer page shows of copy jobs, and the clearing of planned work.
namespace vq {

class DatabaseManager;

// The job's actions of every status, by target path, at most `limit`.
std::vector<QVariantMap> get_job_actions(DatabaseManager& database, const QString& job_id,
                                         int limit = 100);

// The most recently changed job that has a COPY action, with the counts of its COPY actions.
std::optional<QVariantMap> get_latest_library_organizer_job(DatabaseManager& database);

// Removes the PLANNED actions of the job (none or empty: of every job) and the jobs in
// PLANNING, PLANNED or NO_CANDIDATES that are left without any action, in one unit of work.
// Returns the number of actions removed.
int clear_planned_organizer_records(DatabaseManager& database,
                                    const std::optional<QString>& job_id = std::nullopt);

} // namespace vq
