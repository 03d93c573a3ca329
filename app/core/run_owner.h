#pragma once

#include <QString>

// Who does a piece of work that leaves records for a later one to settle: this process, told
// apart from a later process that got the same id by its start time, and the run within it.
namespace vq {

// A run of this process, live while the object lives.
class LiveRun {
public:
    LiveRun();
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // "<process id>:<start time or ->:<run id>", as stored with the run's records.
    const QString& owner() const { return owner_; }

private:
    QString owner_;
};

// Whether the run named by `owner` may still be at work: its process runs and is the one that
// started it (as far as the system tells), and within this process the run has not ended. An
// empty or unreadable owner names no live run.
bool run_owner_alive(const QString& owner);

} // namespace vq
