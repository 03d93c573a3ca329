/*
 * Runs a program from below the program folder as a child process and condenses what happened into
 * a return code and one output text. A missing program, a normal end, a crash and a time-out all
 * come back as results; only a failed start raises. The two named checks merely fix title, path
 * and time limit, and the formatter turns any result into a report.
 */
#include "app/maintenance/maintenance_script_runner.h"

#include "app/core/child_process.h"
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"

#include <QFileInfo>

namespace vq {

namespace {

QString rule(char16_t c) {
    return QString(80, QChar(c));
}

// The captured text loses its trailing white space first, so exactly one blank line stands before
// the note. With nothing captured, the outer strip removes the leading line feeds and only the
// note is left. The number is filled into the note alone, so a "%1" in the captured text stays
// untouched.
QString timed_out_output(const QByteArray& captured, int timeout_seconds) {
    return strip(rstrip(QString::fromUtf8(captured)) +
                 QStringLiteral("\n\nTimed out after %1 seconds.").arg(timeout_seconds));
}

} // namespace

MaintenanceScriptResult run_project_script(const QString& title,
                                           const QString& script_relative_path,
                                           const QStringList& args, int timeout_seconds) {
    const QString script_path = path_join(program_folder(), script_relative_path);
    // Recorded before anything can go wrong, so the report can show the full command even for a
    // missing program.
    MaintenanceScriptResult result{title, QStringList{script_path} + args};
    if (!QFileInfo::exists(script_path)) {
        result.return_code = 127;
        result.output = QStringLiteral("Script does not exist: ") + script_path;
        return result;
    }
    const std::unique_ptr<QProcess> process = make_child_process();
    // Relative paths used by the program resolve against the program folder, wherever the caller
    // was started. This and the channel mode must be set before the start to take effect.
    process->setWorkingDirectory(program_folder());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QString error;
    if (!start_child(*process, script_path, args, &error))
        raise_error("OSError", error);
    // The limit is given in seconds and Qt waits in milliseconds: 180 becomes 180000.
    if (process->waitForFinished(timeout_seconds * 1000)) {
        // After a crash the exit code means nothing, so -1 stands in and ok() is false.
        result.return_code =
            process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.output = rstrip(QString::fromUtf8(process->readAll()));
        return result;
    }
    // Read once before the child is ended and once after, so output written in between is kept as
    // well.
    const QByteArray captured = process->readAll();
    end_child(*process, 0, 5000);
    result.return_code = 124;
    result.timed_out = true;
    result.output = timed_out_output(captured + process->readAll(), timeout_seconds);
    return result;
}

MaintenanceScriptResult run_project_health_check() {
    return run_project_script(QStringLiteral("Project Health Check"),
                              QStringLiteral("scripts/check_project_health"), {},
                              PROJECT_HEALTH_TIMEOUT_SECONDS);
}

MaintenanceScriptResult run_language_validation() {
    return run_project_script(QStringLiteral("Language File Validation"),
                              QStringLiteral("scripts/validate_language_files"), {},
                              LANGUAGE_VALIDATION_TIMEOUT_SECONDS);
}

QString format_maintenance_script_report(const MaintenanceScriptResult& result) {
    // The command is joined with blanks and without quoting, so an argument that contains a blank
    // looks like two.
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
    return lines.join(u'\n') + u'\n';
}

} // namespace vq
