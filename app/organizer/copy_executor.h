#pragma once

#include <QString>
#include <functional>
#include <stop_token>

// Executes the planned COPY actions of a job: each source is checked against its plan, copied
// under a temporary name, proven by its digest and only then published, never over anything.
namespace vq {

class DatabaseManager;

// Called with the action id after a copy is recorded (the genre cache); its failures are
// ignored.
using AfterCopyHook = std::function<void(const QString& action_id)>;

// What one execution did: its actions' counts and the job status it set.
struct CopyExecutionOutcome {
    QString job_id;
    int copied_count = 0;
    int failed_count = 0;
    int skipped_count = 0;
    QString status;
};

// A database error outside the per-action steps ends the run with that error; finished actions
// stay recorded. A stop requested on `stop` ends the run with InterruptedError after the group of
// copies under way is recorded; the job and its other actions stay planned for the next run.
CopyExecutionOutcome execute_planned_copy_actions(DatabaseManager& database, const QString& job_id,
                                                  const AfterCopyHook& after_copy = {},
                                                  const std::stop_token& stop = {});

} // namespace vq
