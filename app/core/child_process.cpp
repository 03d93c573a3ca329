#include "app/core/child_process.h"

#include "app/core/errors.h"

#include <QFile>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace vq {

namespace {

// A synthesizer left behind by a killed or crashed application would play on for good.
void end_child_with_this_process(QProcess& process) {
#ifdef Q_OS_LINUX
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: async-signal-safe calls only. The signal comes
    // when the thread that started the child ends; the player runs on the main thread. SIGKILL,
    // since a paused synthesizer would hold any other signal until it is continued.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the signal was set up.
        if (::getppid() != parent)
            ::_exit(1);
    });
#else
    // Elsewhere there is no parent-death signal to ask for.
    Q_UNUSED(process);
#endif
}

} // namespace

std::unique_ptr<QProcess> make_child_process() {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    end_child_with_this_process(*process);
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
