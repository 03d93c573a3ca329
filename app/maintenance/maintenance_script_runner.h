#pragma once

#include <QString>
#include <QStringList>
#include <stop_token>

// Runs the check programs of the program folder's scripts/ and reports on them. Blocks the
// calling thread until the program ends, its time-out passes or a stop is requested. Each program
// runs in a process group of its own that is ended with it, so nothing it started outlives it.
namespace vq {

struct MaintenanceScriptResult {
    QString title;
    QStringList command;
    // 127 when the program does not exist, 124 when it ran out of time.
    int return_code = 0;
    // Output and error output as one text, trailing white space removed; of a long output only
    // its first and last few MiB (CheckProgramOutput).
    QString output;
    bool timed_out = false;

    bool ok() const { return return_code == 0 && !timed_out; }
};

inline constexpr int PROJECT_HEALTH_TIMEOUT_SECONDS = 240;
inline constexpr int LANGUAGE_VALIDATION_TIMEOUT_SECONDS = 120;

// A program that cannot be started raises OSError; one that does not exist gives 127. A stop
// request ends the program's group within about a second and raises InterruptedError.
MaintenanceScriptResult run_project_script(const QString& title,
                                           const QString& script_relative_path,
                                           const QStringList& args = {}, int timeout_seconds = 180,
                                           const std::stop_token& stop = {});
MaintenanceScriptResult run_project_health_check(const std::stop_token& stop = {});
MaintenanceScriptResult run_language_validation(const std::stop_token& stop = {});

QString format_maintenance_script_report(const MaintenanceScriptResult& result);

} // namespace vq
