/*
 * Runs maintenance programs through the runner and compares the exit code, the merged output and
 * the formatted report. The fixture points the program folder at a temporary one, where tests
 * write small shell scripts under the names the runner looks for. The program folder is
 * process-wide state, so it is set back after each fixture test; the last test has no fixture and
 * needs the build tree's folder.
 */
#include "app/core/program_paths.h"
#include "app/maintenance/maintenance_script_runner.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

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

// The check programs as installed in the program folder of the build tree.
TEST(MaintenanceScriptRunnerBuilt, LanguageValidationOfTheProgramFolderPasses) {
    const MaintenanceScriptResult result = run_language_validation();
    EXPECT_TRUE(result.ok()) << result.output.toStdString();
    EXPECT_EQ(result.command,
              QStringList{QStringLiteral(VQ_PROGRAM_DIR "/scripts/validate_language_files")});
}
