#include "app/core/child_process.h"

#include "app/core/errors.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace vq {

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
void set_up_child(QProcess& process, ChildProcessGroup group) {
#ifdef Q_OS_UNIX
    const pid_t parent = ::getpid();
    const bool own_group = group == ChildProcessGroup::Own;
    process.setChildProcessModifier([parent, own_group] {
        // A new session: the child leads a group whose id is its own process id.
        if (own_group)
            ::setsid();
#ifdef Q_OS_LINUX
        // A synthesizer left behind by a killed or crashed application would play on for good.
        // The signal comes when the thread that started the child ends; the player runs on the
        // main thread. SIGKILL, since a paused synthesizer would hold any other signal until it
        // is continued.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the signal was set up.
        if (::getppid() != parent)
            ::_exit(1);
#else
        Q_UNUSED(parent);
#endif
    });
#else
    // Elsewhere there is neither a process group nor a parent-death signal to ask for.
    Q_UNUSED(process);
    Q_UNUSED(group);
#endif
}

} // namespace

std::unique_ptr<QProcess> make_child_process(ChildProcessGroup group) {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    set_up_child(*process, group);
    return process;
}

namespace {
constexpr int STARTED_WAIT_MS = 5000;
}

bool start_child(QProcess& process, const QString& program, const QStringList& arguments,
                 QString* error) {
    process.start(program, arguments);
    if (process.waitForStarted(STARTED_WAIT_MS))
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

bool child_has_ended(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

bool end_child(QProcess& process, int terminate_wait_ms, int kill_wait_ms) {
    if (child_has_ended(process))
        return true;
    process.terminate();
    if (process.waitForFinished(terminate_wait_ms))
        return true;
    process.kill();
    return process.waitForFinished(kill_wait_ms);
}

#ifdef Q_OS_UNIX
namespace {

// Whether no process of the group is left (zombies waiting for their reaper count as left).
bool group_is_empty(pid_t group) {
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace

bool end_child_group(QProcess& process, qint64 group_id, int terminate_wait_ms, int kill_wait_ms) {
    const auto group = static_cast<pid_t>(group_id);
    if (group <= 1)
        return end_child(process, terminate_wait_ms, kill_wait_ms);
    // While any member is left, the kernel keeps the group's id from being reused.
    if (::kill(-group, SIGTERM) != 0 && errno == ESRCH)
        return child_has_ended(process);
    constexpr int POLL_MS = 20;
    QDeadlineTimer grace(terminate_wait_ms);
    while (!grace.hasExpired()) {
        if (child_has_ended(process) && group_is_empty(group))
            return true;
        if (process.state() == QProcess::NotRunning)
            QThread::msleep(POLL_MS);
        else
            process.waitForFinished(POLL_MS);
    }
    ::kill(-group, SIGKILL);
    return child_has_ended(process) || process.waitForFinished(kill_wait_ms);
}
#else
bool end_child_group(QProcess& process, qint64, int terminate_wait_ms, int kill_wait_ms) {
    return end_child(process, terminate_wait_ms, kill_wait_ms);
}
#endif

void dispose_child(std::unique_ptr<QProcess> process) {
    if (!process || child_has_ended(*process))
        return;
    // Destroying a running QProcess would block until it dies; let it go once it does.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
}

#if defined(SIGSTOP) && defined(SIGCONT)
namespace {
std::optional<QString> send_signal(qint64 pid, int signal) {
    if (pid <= 0)
        return os_error(ESRCH).message();
    if (::kill(static_cast<pid_t>(pid), signal) == 0)
        return std::nullopt;
    return os_error(errno).message();
}
} // namespace

bool process_stop_signals_available() {
    return true;
}
std::optional<QString> stop_child(qint64 pid) {
    return send_signal(pid, SIGSTOP);
}
std::optional<QString> continue_child(qint64 pid) {
    return send_signal(pid, SIGCONT);
}
#else
bool process_stop_signals_available() {
    return false;
}
std::optional<QString> stop_child(qint64) {
    return QStringLiteral("Stopping a process is not supported on this system.");
}
std::optional<QString> continue_child(qint64) {
    return QStringLiteral("Continuing a process is not supported on this system.");
}
#endif

std::optional<qint64> bytes_read_by_process(qint64 pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (pid <= 0 || !io.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (!line.startsWith("rchar:"))
            continue;
        bool ok = false;
        const qint64 value = line.mid(6).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

} // namespace vq
