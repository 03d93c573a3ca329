#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Child processes of the player and the check programs: started from argument lists (never
// through a shell), polled, stopped and continued, and ended within bounded waits.
namespace vq {

// Whether a child shares this process's group or leads a group (and session) of its own, so that
// whatever it starts can be ended with it.
enum class ChildProcessGroup { Shared, Own };

// A process whose standard input is the null device and that opens no console window. On Linux
// it is sent SIGKILL when the thread that starts it ends, and so when this process ends, however
// it ends.
std::unique_ptr<QProcess> make_child_process(ChildProcessGroup group = ChildProcessGroup::Shared);

// Starts `program` (an absolute path) and waits until it runs; false, with the reason in
// `error`, when it cannot.
bool start_child(QProcess& process, const QString& program, const QStringList& arguments,
                 QString* error = nullptr);

// Whether the child has ended; reaps it without blocking when it has.
bool child_has_ended(QProcess& process);

// Asks the child to terminate and waits up to `terminate_wait_ms`; then kills it and waits up to
// `kill_wait_ms`. True when it has ended.
bool end_child(QProcess& process, int terminate_wait_ms, int kill_wait_ms);
// Ends a child started with its own group (`group_id`: its process id, taken while it ran) and
// every process left in that group: SIGTERM to the group, up to `terminate_wait_ms` for the group
// to empty, then SIGKILL to the group and up to `kill_wait_ms` for the child. True when the child
// has ended. Where there are no process groups, only the child is ended.
bool end_child_group(QProcess& process, qint64 group_id, int terminate_wait_ms, int kill_wait_ms);
// The player's two waits when it ends a child.
inline constexpr int TERMINATE_WAIT_MS = 2000;
inline constexpr int KILL_WAIT_MS = 2000;

// Drops a process object without blocking: one that still runs deletes itself once it ends.
void dispose_child(std::unique_ptr<QProcess> process);

// Whether this system can stop and continue a process (SIGSTOP and SIGCONT).
bool process_stop_signals_available();
// The error text when the signal cannot be sent.
std::optional<QString> stop_child(qint64 pid);
std::optional<QString> continue_child(qint64 pid);

// Bytes the process has read so far (Linux "rchar"); none where the system does not tell.
std::optional<qint64> bytes_read_by_process(qint64 pid);

} // namespace vq
