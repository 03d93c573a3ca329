#include "app/core/run_owner.h"

#include "app/core/uuid_text.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace vq {

namespace {

QMutex live_runs_mutex;
QSet<QString> live_runs;

// The process's start time in clock ticks since boot ("-" where /proc does not tell), which a
// later process reusing the id does not share.
QString start_time_of(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QStringLiteral("-");
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the line, the 20th after the name.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QStringLiteral("-");
}

const QString& own_start_time() {
    static const QString start = start_time_of(::getpid());
    return start;
}

} // namespace

LiveRun::LiveRun()
    : owner_(QString::number(::getpid()) + u':' + own_start_time() + u':' + new_uuid()) {
    const QMutexLocker lock(&live_runs_mutex);
    live_runs.insert(owner_);
}

LiveRun::~LiveRun() {
    const QMutexLocker lock(&live_runs_mutex);
    live_runs.remove(owner_);
}

bool run_owner_alive(const QString& owner) {
    const QStringList parts = owner.split(u':');
    bool numeric = false;
    const qint64 pid = parts.value(0).toLongLong(&numeric);
    if (parts.size() != 3 || !numeric || pid <= 0)
        return false;
    const QString& start = parts.at(1);
    if (pid == ::getpid()) {
        if (start != own_start_time())
            return false;
        const QMutexLocker lock(&live_runs_mutex);
        return live_runs.contains(owner);
    }
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString now = start_time_of(pid);
    return start == u"-" || now == u"-" || now == start;
}

} // namespace vq
