#include "app/core/errors.h"
#include "app/core/program_paths.h"
#include "app/maintenance/check_program_output.h"
#include "app/maintenance/maintenance_script_runner.h"
#include "support/core/process_table.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>

using namespace vq;

namespace {

class MaintenanceScriptRunnerTest : public ::testing::Test {
protected:
    vq::test::TestEnvironment env_;
    QString program_ = env_.make_program_folder();

    // Without this, later tests in the same process would look for their programs in the temporary
    // folder.
    void TearDown() override { set_program_folder(QStringLiteral(VQ_PROGRAM_DIR)); }

    // The interpreter line and the owner's execute permission are both needed for the file to be
    // started directly as a program.
    void write_script(const QString& name, const QByteArray& body) {
        const QString path = program_ + QStringLiteral("/scripts/") + name;
        vq::test::write_file(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static MaintenanceScriptResult run_script(const char* name, int timeout_seconds,
                                              const std::stop_token& stop = {}) {
        return run_project_script(QLatin1String(name),
                                  QStringLiteral("scripts/") + QLatin1String(name), {},
                                  timeout_seconds, stop);
    }
};

} // namespace

TEST_F(MaintenanceScriptRunnerTest, MissingProgramIs127AndStartsNothing) {
    const MaintenanceScriptResult result = run_project_health_check();
    const QString path = program_ + QStringLiteral("/scripts/check_project_health");
    // 127 is the shell's usual code for a command that was not found, so a missing program reads
    // like any other failed run.
    EXPECT_EQ(result.return_code, 127);
    EXPECT_EQ(result.output, QStringLiteral("Script does not exist: ") + path);
    EXPECT_EQ(result.command, QStringList{path});
    EXPECT_TRUE(format_maintenance_script_report(result).contains(
        QStringLiteral("\nStatus: FAILED\nReturn code: 127\nCommand: ") + path + u'\n'));
}

TEST_F(MaintenanceScriptRunnerTest, MergedOutputExitStatusAndWorkingFolder) {
    // The echo to standard error comes last and appears last in the merged text. pwd shows that
    // the program runs inside the program folder, and the final newline is trimmed from the
    // output.
    write_script("validate_language_files", "echo out; pwd; echo err >&2; exit 3\n");
    const MaintenanceScriptResult result = run_language_validation();
    EXPECT_EQ(result.title, QStringLiteral("Language File Validation"));
    EXPECT_EQ(result.return_code, 3);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.output, QStringLiteral("out\n") + program_ + QStringLiteral("\nerr"));
}

TEST_F(MaintenanceScriptRunnerTest, SilentSuccessReportsNoOutput) {
    write_script("check_project_health", "exit 0\n");
    const MaintenanceScriptResult result = run_project_health_check();
    EXPECT_TRUE(result.ok());
    const QString report = format_maintenance_script_report(result);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Project Health Check\n") + QString(80, u'=') +
                                  QStringLiteral("\nStatus: OK\nReturn code: 0\n")));
    // A program that prints nothing gets a placeholder line, so the Output section is never blank.
    EXPECT_TRUE(report.endsWith(
        QStringLiteral("\n\nOutput\n") + QString(80, u'-') +
        QStringLiteral("\n(no output)\n\n"
                       "Safety\n") +
        QString(80, u'-') +
        QStringLiteral("\nThis maintenance action is intended to be read-only.\n"
                       "No files or database records are changed by the Maintenance UI "
                       "wrapper.\n")))
        << report.toStdString();
}

TEST_F(MaintenanceScriptRunnerTest, TimeOutKillsTheProgramAndKeepsWhatItPrinted) {
    // exec replaces the shell with sleep, so killing the started process ends the sleep too and no
    // child is left holding the output open.
    write_script("slow", "echo started\nexec sleep 60\n");
    const MaintenanceScriptResult result =
        run_project_script(QStringLiteral("Slow"), QStringLiteral("scripts/slow"), {}, 1);
    // 124 is also the code the timeout command uses.
    EXPECT_EQ(result.return_code, 124);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output, QStringLiteral("started\n\nTimed out after 1 seconds."));

    // With nothing printed, the note stands alone without the blank line that separates it from
    // earlier output.
    write_script("silent", "exec sleep 60\n");
    EXPECT_EQ(run_project_script(QStringLiteral("Silent"), QStringLiteral("scripts/silent"), {}, 1)
                  .output,
              QStringLiteral("Timed out after 1 seconds."));
}

// A program that starts children (one of them ignoring SIGTERM) leaves none running, whether it
// exits by itself, also while a child still holds its output open, or runs out of time.
TEST_F(MaintenanceScriptRunnerTest, EveryEndOfAProgramEndsWhatItStarted) {
    const struct {
        const char* name;
        QByteArray rest;
        int timeout_seconds;
        int return_code;
        QString output;
    } cases[] = {
        {"leaves_children", "echo done\n", 60, 0, QStringLiteral("done")},
        {"runs_too_long", "echo started\nsleep 1000\n", 1, 124,
         QStringLiteral("started\n\nTimed out after 1 seconds.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pid_file =
            env_.work() + u'/' + QLatin1String(c.name) + QStringLiteral(".pids");
        write_script(QLatin1String(c.name), vq::test::start_two_children(pid_file) + c.rest);
        const MaintenanceScriptResult result = run_script(c.name, c.timeout_seconds);
        EXPECT_EQ(result.return_code, c.return_code);
        EXPECT_EQ(result.output, c.output);
        const QList<qint64> children = vq::test::read_process_ids(pid_file);
        EXPECT_EQ(children.size(), 2);
        EXPECT_TRUE(vq::test::processes_end(children));
    }
}

TEST_F(MaintenanceScriptRunnerTest, AStopRequestEndsTheProgramsGroupAndRaises) {
    const QString pid_file = env_.work() + QStringLiteral("/stopped.pids");
    write_script(QStringLiteral("stopped"),
                 vq::test::start_two_children(pid_file) + "sleep 1000\n");
    std::stop_source stop;
    std::jthread stopper([&] {
        while (vq::test::read_process_ids(pid_file).size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });
    try {
        run_script("stopped", 600, stop.get_token());
        ADD_FAILURE() << "the run was not stopped";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "InterruptedError");
    }
    EXPECT_TRUE(vq::test::processes_end(vq::test::read_process_ids(pid_file)));
}

// 70,000,011 bytes of output keep their first and last 2 MiB and say how much was left out.
TEST_F(MaintenanceScriptRunnerTest, ALongOutputKeepsItsBeginningAndItsEnd) {
    write_script(QStringLiteral("chatty"),
                 "echo FIRST\nyes middle | head -n 10000000\necho LAST\n");
    const MaintenanceScriptResult result = run_script("chatty", 600);
    ASSERT_EQ(result.return_code, 0);
    const qint64 kept = CHECK_PROGRAM_OUTPUT_HEAD_BYTES + CHECK_PROGRAM_OUTPUT_TAIL_BYTES;
    const QString left_out = QStringLiteral("\n[65,805,707 bytes of output left out]\n");
    EXPECT_EQ(result.output.size(), kept + left_out.size() - 1); // less the final line feed
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("FIRST\nmiddle\nmiddle\n")));
    EXPECT_TRUE(result.output.endsWith(QStringLiteral("\nmiddle\nLAST")));
    EXPECT_EQ(result.output.count(left_out), 1);
    EXPECT_EQ(result.output.indexOf(left_out), CHECK_PROGRAM_OUTPUT_HEAD_BYTES);
}

// A program that writes without end still runs out of time, and its output stays bounded.
TEST_F(MaintenanceScriptRunnerTest, AProgramWritingWithoutEndTimesOut) {
    write_script(QStringLiteral("endless"), "exec yes\n");
    const MaintenanceScriptResult result = run_script("endless", 1);
    EXPECT_EQ(result.return_code, 124);
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("y\ny\n")));
    EXPECT_TRUE(result.output.contains(QStringLiteral(" bytes of output left out]\n")));
    EXPECT_TRUE(result.output.endsWith(QStringLiteral("y\n\nTimed out after 1 seconds.")));
    EXPECT_LE(result.output.size(),
              CHECK_PROGRAM_OUTPUT_HEAD_BYTES + CHECK_PROGRAM_OUTPUT_TAIL_BYTES + 100);
}

// The check programs as installed in the program folder of the build tree.
TEST(MaintenanceScriptRunnerBuilt, LanguageValidationOfTheProgramFolderPasses) {
    const MaintenanceScriptResult result = run_language_validation();
    EXPECT_TRUE(result.ok()) << result.output.toStdString();
    EXPECT_EQ(result.command,
              QStringList{QStringLiteral(VQ_PROGRAM_DIR "/scripts/validate_language_files")});
}
