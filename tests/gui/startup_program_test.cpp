/*
 * Runs the built executable as a child process and judges it by its standard output, standard
 * error and exit status. Startup profiling is switched on through the environment, so the program
 * prints a line per step, and the tests compare the labels and times of those lines. Runs that
 * open the window are killed once an awaited label appears; runs that are meant to fail are left
 * to end by themselves. Tests that need broken files work on a copy of the program folder.
 */
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The built application, started as the user starts it, in a temporary data root.
namespace vq {
namespace {

// Capture 1 is the label, capture 2 the seconds with exactly three decimals: "[startup] load
// settings: 0.012s" gives "load settings" and "0.012". The label may itself contain a colon, as in
// "stage: Opening dashboard...", because the first group takes as much as it can. Notes without a
// time do not match.
const QRegularExpression TIMED_LINE(QStringLiteral("^\\[startup\\] (.+): (\\d+\\.\\d{3})s$"));

class StartupProgramTest : public ::testing::Test {
protected:
    // Starts from the environment of the test run and overrides what matters. The offscreen
    // platform needs no display, and the data, config and home folders point into the temporary
    // environment, away from the user's own. The splash delay of 500 ms is the lowest value the
    // program accepts, which keeps the runs short.
    QProcessEnvironment environment() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VQ_STARTUP_PROFILE"), QStringLiteral("1"));
        e.insert(QStringLiteral("VORLAQUINTE_SPLASH_DELAY_MS"), QStringLiteral("500"));
        e.insert(QStringLiteral("VORLAQUINTE_APP_DATA_ROOT"), env_.data_root());
        e.insert(QStringLiteral("VORLAQUINTE_USER_CONFIG_DIR"), env_.config_dir());
        e.insert(QStringLiteral("HOME"), env_.home());
        return e;
    }

    // Runs the program until it prints `last_line_label`, then ends it; returns its lines.
    QStringList run_until(const QString& program, const QString& last_label) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted(10000));
        QStringList lines;
        // Holds the bytes after the last newline. A read may end in the middle of a line or of a
        // UTF-8 character, so text is decoded only once its line is complete.
        QByteArray pending;
        bool seen = false;
        // The wait returns false after 30 seconds without output or when the program has ended.
        // Either way the loop stops with the label unseen. The limit applies to one wait, not to
        // the whole run.
        while (!seen && process.waitForReadyRead(30000)) {
            pending += process.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                lines.append(QString::fromUtf8(pending.left(end)));
                pending.remove(0, end + 1);
                const auto match = TIMED_LINE.match(lines.back());
                // Once set, the flag stays set while the rest of the received bytes are split, so
                // lines that arrived together with the awaited one are returned as well.
                seen = seen || (match.hasMatch() && match.captured(1) == last_label);
            }
        }
        // A fatal assertion cannot be used in a function that returns a value, so a missing label
        // is recorded here and the lines read so far still go back to the caller.
        EXPECT_TRUE(seen) << "never printed " << last_label.toStdString()
                          << "; stderr: " << process.readAllStandardError().toStdString();
        // The program would keep running with its window open. Waiting after the kill makes sure
        // that the process is gone before its QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        return lines;
    }

    // Runs the program to its end; returns the exit status and fills the output.
    int run_to_end(const QString& program, QString* out, QString* err) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted(10000));
        // The process object collects both output channels during this wait, so a full pipe does
        // not block the program. On a timeout the program is killed, -1 is returned and neither
        // output string is filled.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        // A crash gives -2, which keeps it apart from the timeout and from the exit status 1 that
        // the tests expect.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // A copy of the program folder: the executable, its language files and its images.
    QString copy_program_folder() {
        // Tests that replace the language file or add a config file need their own folder,
        // otherwise they would damage the build that other tests start.
        const QString built = QStringLiteral(VQ_PROGRAM_DIR);
        const QString copy = env_.work() + QStringLiteral("/program");
        // Copying a file does not create its target folder, so both folders must exist first.
        QDir().mkpath(copy + QStringLiteral("/app/language"));
        QDir().mkpath(copy + QStringLiteral("/data"));
        EXPECT_TRUE(QFile::copy(built + QStringLiteral("/vorlaquinte"),
                                copy + QStringLiteral("/vorlaquinte")));
        // Takes only the files directly in each folder; subfolders are not followed.
        for (const char* folder : {"/app/language", "/data"})
            for (const QFileInfo& file :
                 QDir(built + QLatin1String(folder)).entryInfoList(QDir::Files))
                QFile::copy(file.filePath(), copy + QLatin1String(folder) + u'/' + file.fileName());
        return copy;
    }

    // Drops the measured times, which differ from run to run. A line without a time is kept whole,
    // prefix included, which is why the splash note appears in full in the expected list.
    static QStringList labels_of(const QStringList& lines) {
        QStringList labels;
        for (const QString& line : lines) {
            const auto match = TIMED_LINE.match(line);
            labels.append(match.hasMatch() ? match.captured(1) : line);
        }
        return labels;
    }

    test::TestEnvironment env_;
};

// The order is part of the check, because the result is compared as a list with the lines the
// program prints. A page that is added or moved in the program needs the same change here.
QStringList page_construction_labels() {
    QStringList labels;
    for (const char* name : {"DashboardWidget", "SearchWidget", "HardwareWidget",
                             "FailedFilesWidget", "ReviewQueueWidget", "LibraryOrganizerWidget",
                             "OrganizedLibraryWidget", "PlaybackQueueWidget", "FloppyCreatorWidget",
                             "ImgViewerWidget", "SettingsMaintenanceWidget", "FileDetailWidget"})
        labels.append(QStringLiteral("construct ") + QLatin1String(name));
    return labels;
}

TEST_F(StartupProgramTest, StartsInOrderAndShowsTheWindowAfterTheSplashDelay) {
    const QStringList lines = run_until(QStringLiteral(VQ_PROGRAM_DIR "/vorlaquinte"),
                                        QStringLiteral("main window visible"));
    QStringList startup_lines;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("[startup] ")))
            startup_lines.append(line);
    EXPECT_EQ(startup_lines, lines) << "only profile lines on standard output";

    // This is the complete sequence, so an extra, missing or moved step fails the test. The splash
    // note is the one entry with its prefix, as it carries no time.
    QStringList expected{
        "load settings",
        "set language",
        "create QApplication",
        "create early splash",
        "[startup] splash is enabled; main_window schedules window.show() after its splash delay",
        "stage: Preparing local library database...",
        "initialize database schema",
        "stage: Checking configured library folders...",
        "stage: First-run setup is ready.",
        "startup reconciliation checks",
        "stage: Loading application screens...",
        "import main_window",
        "stage: Preparing application screens...",
    };
    expected += page_construction_labels();
    expected +=
        QStringList{"construct MainWindow total",        "construct main window and schedule show",
                    "total until window show scheduled", "stage: Opening dashboard...",
                    "show main window and close splash", "main window visible"};
    EXPECT_EQ(labels_of(lines), expected);

    // Gives the time of the first line with this label, or -1.0 if there is none. The check below
    // subtracts two such times, so both labels must count from the same start: 1.200 and 1.750,
    // for example, give 0.550, which is enough for a delay of 0.5.
    auto seconds_at = [&](const QString& label) {
        for (const QString& line : lines) {
            const auto match = TIMED_LINE.match(line);
            if (match.hasMatch() && match.captured(1) == label)
                return match.captured(2).toDouble();
        }
        return -1.0;
    };
    // The window shows no sooner than the splash delay after its construction ended.
    EXPECT_GE(seconds_at(QStringLiteral("main window visible")) -
                  seconds_at(QStringLiteral("total until window show scheduled")),
              0.5);
    // Finding the database here shows that the program took its data root from the environment.
    EXPECT_TRUE(QFileInfo::exists(env_.data_root() + QStringLiteral("/database/vorlaquinte.db")));
}

TEST_F(StartupProgramTest, WithoutTheSplashTheWindowIsShownAsSoonAsItIsBuilt) {
    // The settings must be on disk before the program starts, since loading them is its first
    // profiled step.
    test::write_file(env_.data_root() + QStringLiteral("/settings/gui_settings.json"),
                     R"({"show_splash": false})");
    const QStringList labels = labels_of(run_until(QStringLiteral(VQ_PROGRAM_DIR "/vorlaquinte"),
                                                   QStringLiteral("main window visible")));
    EXPECT_FALSE(labels.join(u'\n').contains(QStringLiteral("splash is enabled")));
    const qsizetype shown = labels.indexOf(QStringLiteral("show main window and close splash"));
    ASSERT_GE(shown, 0);
    // Without a splash the window is shown directly after it is built. With one, the scheduling
    // lines and the dashboard stage come in between.
    EXPECT_EQ(labels[shown - 1], "construct MainWindow total");
    EXPECT_EQ(labels.mid(labels.size() - 2),
              QStringList({"stage: Opening dashboard...", "main window visible"}));
}

TEST_F(StartupProgramTest, AnInvalidEnglishFileEndsTheStartBeforeAnythingElse) {
    const QString program = copy_program_folder();
    test::write_file(program + QStringLiteral("/app/language/en.json"), " {\"app.title\": \"x\"}");
    QString out, err;
    EXPECT_EQ(run_to_end(program + QStringLiteral("/vorlaquinte"), &out, &err), 1);
    EXPECT_TRUE(err.contains(
        QStringLiteral(
            "English language file is invalid. Fix app/language/en.json before starting the app. "
            "Invalid JSON in ") +
        program + QStringLiteral("/app/language/en.json")))
        << err.toStdString();
    // Profiling is on, so any finished step would have left a line here.
    EXPECT_EQ(out, QString()) << "not even the settings were loaded";
}

TEST_F(StartupProgramTest, ADatabaseFailureEndsTheStartWithStatus1) {
    const QString program = copy_program_folder();
    // The line has neither a key nor a section header, so reading this config file fails while the
    // database is being prepared.
    test::write_file(program + QStringLiteral("/config/global.ini"),
                     "[MOUNTS]\nthis line is neither a key nor a section\n");
    QString out, err;
    EXPECT_EQ(run_to_end(program + QStringLiteral("/vorlaquinte"), &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("ValueError: ")) && err.contains("global.ini"))
        << err.toStdString();
    // The stage is announced but the schema step is not logged, which places the failure between
    // the two.
    EXPECT_TRUE(
        out.contains(QStringLiteral("[startup] stage: Preparing local library database...")));
    EXPECT_FALSE(out.contains(QStringLiteral("initialize database schema")));
}

} // namespace
} // namespace vq
