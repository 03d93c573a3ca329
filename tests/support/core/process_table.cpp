/*
 * Reads process ids that shell scripts leave in a file and polls /proc until those processes have
 * ended, with a script that starts two such children.
 */
#include "support/core/process_table.h"

#include <QFile>
#include <QTest>

namespace vq::test {

QList<qint64> read_process_ids(const QString& path) {
    QFile file(path);
    QList<qint64> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool ok = false;
        const qint64 pid = line.trimmed().toLongLong(&ok);
        if (ok)
            pids.append(pid);
    }
    return pids;
}

bool process_is_running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray line = stat.readAll();
    // The name may itself hold a parenthesis: in "7 (a) b) S 1" the last one is at index 7, so the
    // state is at 9.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

bool processes_end(const QList<qint64>& pids, int timeout_ms) {
    return QTest::qWaitFor(
        [&] { return std::none_of(pids.begin(), pids.end(), process_is_running); }, timeout_ms);
}

QByteArray start_two_children(const QString& pid_file) {
    const QByteArray file = "'" + pid_file.toUtf8() + "'";
    // A signal ignored by trap stays ignored across exec, and exec keeps the id that $! reported.
    return "sleep 1000 &\necho $! >> " + file +
           "\nsh -c 'trap \"\" TERM; exec sleep 1000' &\necho $! >> " + file + "\n";
}

} // namespace vq::test
