/*
 * Starts a check program in its own process group, gathers its output while polling for a stop
 * request and the deadline, and turns the way it ended into a result. run_project_script does this
 * work for both named checks, which supply only a title, a path and a time limit. The report is
 * built from the finished result alone.
 */
#include "app/maintenance/maintenance_script_runner.h"

#include "app/core/child_process.h"
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/stop_token.h"
#include "app/core/text_rules.h"
#include "app/maintenance/check_program_output.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

namespace vq {

namespace {

// How often a wait for output looks at the stop request and the time-out.
constexpr int POLL_MS = 50;
// A program and what it started get this long to end after SIGTERM, then SIGKILL.
constexpr int TERMINATE_GRACE_MS = 500;
constexpr int GROUP_KILL_WAIT_MS = 2000;

QString rule(char16_t c) {
    return QString(80, QChar(c));
}

// Without captured output the outer strip removes the two leading line breaks, leaving just "Timed
// out after 240 seconds." for a limit of 240.
QString timed_out_output(const QString& captured, int timeout_seconds) {
    return strip(rstrip(captured) +
                 QStringLiteral("\n\nTimed out after %1 seconds.").arg(timeout_seconds));
}

// Exited covers a crash as well; run_project_script tells the two apart by the exit status.
enum class RunEnd { Exited, TimedOut, Stopped };

// Reads the program's output as it comes until it ends, the time-out passes or a stop is asked.
RunEnd read_until_end(QProcess& process, CheckProgramOutput& output, int timeout_seconds,
                      const std::stop_token& stop) {
    const QDeadlineTimer deadline{std::chrono::seconds(timeout_seconds)};
    while (process.state() != QProcess::NotRunning) {
        if (stop.stop_requested())
            return RunEnd::Stopped;
        if (deadline.hasExpired())
            return RunEnd::TimedOut;
        // With 20 ms left the wait lasts at most 20 ms, otherwise at most 50 ms, so the time-out
        // is not overshot by a full poll. The wait's return value is ignored because a slice
        // without output is normal; the loop condition decides whether the program has ended.
        const qint64 slice = std::clamp<qint64>(deadline.remainingTime(), 0, POLL_MS);
        process.waitForReadyRead(static_cast<int>(slice));
        output.append(process.readAll());
    }
    return RunEnd::Exited;
}

} // namespace

MaintenanceScriptResult run_project_script(const QString& title,
                                           const QString& script_relative_path,
                                           const QStringList& args, int timeout_seconds,
                                           const std::stop_token& stop) {
    const QString script_path = path_join(program_folder(), script_relative_path);
    MaintenanceScriptResult result{title, QStringList{script_path} + args};
    if (!QFileInfo::exists(script_path)) {
        result.return_code = 127;
        result.output = QStringLiteral("Script does not exist: ") + script_path;
        return result;
    }
    const std::unique_ptr<QProcess> process = make_child_process(ChildProcessGroup::Own);
    process->setWorkingDirectory(program_folder());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QString error;
    if (!start_child(*process, script_path, args, &error))
        raise_error("OSError", error);
    CheckProgramOutput output;
    RunEnd end = RunEnd::Exited;
    {
        // Whatever the program started ends with it, however the run ends.
        const qint64 group = process->processId();
        // The group id is read while the program has just started, since processId() gives 0 once
        // it has ended. The guard runs when this block closes, even if reading throws.
        const auto end_group = qScopeGuard(
            [&] { end_child_group(*process, group, TERMINATE_GRACE_MS, GROUP_KILL_WAIT_MS); });
        end = read_until_end(*process, output, timeout_seconds, stop);
    }
    // Read after the group has been ended, so the last bytes, including those written while it was
    // shutting down, are kept.
    output.append(process->readAll());
    if (end == RunEnd::Exited) {
        // exitCode() means nothing after a crash, so -1 stands in for it and makes ok() false.
        result.return_code =
            process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.output = rstrip(output.text());
        return result;
    }
    // Only a stop or a time-out gets this far. A stop always raises here, also one requested while
    // a timed-out group was being ended, so what follows handles the time-out alone.
    throw_if_stop_requested(stop, QStringLiteral("The check program was stopped."));
    result.return_code = 124;
    result.timed_out = true;
    result.output = timed_out_output(output.text(), timeout_seconds);
    return result;
}

// The program exits with 1 when a finding fails, so a check that ran to its end can still be
// reported as FAILED, with the reasons in its output.
MaintenanceScriptResult run_project_health_check(const std::stop_token& stop) {
    return run_project_script(QStringLiteral("Project Health Check"),
                              QStringLiteral("scripts/check_project_health"), {},
                              PROJECT_HEALTH_TIMEOUT_SECONDS, stop);
}

MaintenanceScriptResult run_language_validation(const std::stop_token& stop) {
    return run_project_script(QStringLiteral("Language File Validation"),
                              QStringLiteral("scripts/validate_language_files"), {},
                              LANGUAGE_VALIDATION_TIMEOUT_SECONDS, stop);
}

QString format_maintenance_script_report(const MaintenanceScriptResult& result) {
    const QStringList lines{
        result.title,
        rule(u'='),
        QStringLiteral("Status: ") +
            (result.ok() ? QStringLiteral("OK") : QStringLiteral("FAILED")),
        QStringLiteral("Return code: %1").arg(result.return_code),
        QStringLiteral("Command: ") + result.command.join(u' '),
        QString(),
        QStringLiteral("Output"),
        rule(u'-'),
        result.output.isEmpty() ? QStringLiteral("(no output)") : result.output,
        QString(),
        QStringLiteral("Safety"),
        rule(u'-'),
        QStringLiteral("This maintenance action is intended to be read-only."),
        QStringLiteral("No files or database records are changed by the Maintenance UI wrapper."),
    };
    // Joining puts breaks only between lines, so the last one is added by hand; the empty strings
    // in the list become blank lines.
    return lines.join(u'\n') + u'\n';
}

} // namespace vq
