#pragma once

#include <QList>
#include <QString>

// The process table as the kernel shows it in /proc, to tell whether processes a test program
// started are still running.
namespace vq::test {

// The process ids written one a line to the file; none when it does not exist.
QList<qint64> read_process_ids(const QString& path);
// The process exists and is not a zombie waiting for its reaper.
bool process_is_running(qint64 pid);
// Waits up to `timeout_ms` until none of the processes runs; true when none does.
bool processes_end(const QList<qint64>& pids, int timeout_ms = 5000);
// A shell command line for a check program that starts two children and writes their ids to
// `pid_file`: one ended by SIGTERM and one that ignores it.
QByteArray start_two_children(const QString& pid_file);

} // namespace vq::test
