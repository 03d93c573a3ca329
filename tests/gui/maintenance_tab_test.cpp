/*
 * Drives the maintenance tab the way a user does: it clicks an action's button, lets the event
 * loop turn until the work ends, then reads the status banner and the report pane. Expected status
 * texts go through the same translations and the same banner class as the tab, and several
 * expected reports come from calling the underlying service directly, so comparisons can be exact.
 * One fixture supplies a test environment with an initialized database, and a second one adds a
 * program folder where small shell scripts take the place of the check programs. A failed start or
 * a failed action must leave an earlier report in the pane, which is why several tests run more
 * than one action on the same tab.
 */
#include "app/core/program_paths.h"
#include "app/core/worker_thread.h"
#include "app/database/database_manager.h"
#include "app/gui/settings/maintenance_action_card_widget.h"
#include "app/gui/settings/maintenance_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/name_normalization_plan.h"
#include "app/library/name_normalization_preview.h"
#include "app/library/name_normalization_report.h"
#include "app/maintenance/database_health.h"
#include "app/organizer/archive_management_preview.h"
#include "app/organizer/archive_management_report.h"
#include "app/shell/language_service.h"
#include "support/core/process_table.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// The actions whose buttons are checked as a group. A new action has to be added here too, or its
// button escapes the checks that a run disables and re-enables the buttons. At namespace scope the
// array behind this list lives as long as the program, so looping over it later is valid.
constexpr auto ALL_ACTIONS = {
    MaintenanceAction::SchemaCheck,      MaintenanceAction::SchemaRepair,
    MaintenanceAction::HealthCheck,      MaintenanceAction::LanguageValidation,
    MaintenanceAction::NamePreview,      MaintenanceAction::RenamePlan,
    MaintenanceAction::RenamePlanExport, MaintenanceAction::ArchivePreview,
};

// Callers give the last part of the key: "ready" becomes "maintenance.status.ready". The values
// fill the placeholders of the translated text.
QString status_text(const char* name, const QVariantMap& values = {}) {
    return t(QStringLiteral("maintenance.status.") + QLatin1String(name), values);
}

// The banner's rich text for a message under a prefix, as the status line builds it.
QString banner_text(const QString& message, const QString& prefix = {}) {
    // Going through a real banner gives the expected text the same rich-text markup as the tab's
    // own, so whole strings can be compared for equality.
    StatusBannerWidget banner;
    banner.set_status(message, prefix);
    return banner.text();
}

// A status passes for a warning only if it carries the translated warning prefix, so a test also
// notices when the right message is shown with the wrong severity.
QString warning(const char* name, const QVariantMap& values = {}) {
    return banner_text(status_text(name, values), status_text("warning_prefix"));
}

// The values have no default because the error statuses used here carry a "message" value.
QString error(const char* name, const QVariantMap& values) {
    return banner_text(status_text(name, values), status_text("error_prefix"));
}

// A status without a prefix, used for normal progress and success.
QString plain(const char* name, const QVariantMap& values = {}) {
    return banner_text(status_text(name, values));
}

// The start of an error status whose message begins with `message_start`.
QString error_beginning(const char* name, const QString& message_start) {
    // The complete error text ends with the closing tag right after the message. Cutting those 7
    // characters leaves a string that a longer message can continue, so it works with startsWith.
    // This needs the message to be the last thing in the translated text.
    return error(name, {{QStringLiteral("message"), message_start}})
        .chopped(QStringLiteral("</span>").size());
}

// Shared ground for the tab's tests: environment, database and helpers that read the tab's state
// through its child widgets.
class MaintenanceTabTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the environment is in place before
    // database_manager() is first called for the line below. Keep this order.
    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();

    // The database gets its schema before a test body runs, which lets the first schema check
    // report it as healthy.
    void SetUp() override { db_.initialize_database(); }

    QString folder(const QString& name) const {
        // mkpath also succeeds for a folder that already exists, so asking twice for the same name
        // is harmless.
        const QString path = env_.work() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    static QString status(const MaintenanceWidget& tab) {
        // findChild searches the whole widget tree and returns the first match, so this relies on
        // the tab holding one banner. The report pane below is found in the same way.
        return tab.findChild<StatusBannerWidget*>()->text();
    }
    static QPlainTextEdit* report(const MaintenanceWidget& tab) {
        return tab.findChild<QPlainTextEdit*>();
    }
    // Answers whether the whole group is in the given state. With some buttons enabled and others
    // disabled it returns false for both values, so asking for false is not the opposite of asking
    // for true.
    static bool all_buttons_enabled(const MaintenanceWidget& tab, bool enabled) {
        for (MaintenanceAction action : ALL_ACTIONS)
            if (tab.action_button(action)->isEnabled() != enabled)
                return false;
        return true;
    }

    // Clicks the action's button and waits for its end: every button is disabled while it runs
    // and enabled again afterwards.
    static void run(MaintenanceWidget& tab, MaintenanceAction action) {
        // The click must start the work before it returns, since is_running() is tested with no
        // event loop turn in between. An action that stops at a missing setting therefore can't go
        // through this helper.
        tab.action_button(action)->click();
        ASSERT_TRUE(tab.is_running());
        EXPECT_TRUE(all_buttons_enabled(tab, false));
        // qWaitFor keeps processing events, so the end of the work can reach the tab. A failed
        // ASSERT leaves only this helper, and the calling test goes on with its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.is_running(); }, 60000));
        EXPECT_TRUE(all_buttons_enabled(tab, true));
    }
};

// Adds a program folder in which the check programs are looked up under "scripts". It starts
// without the check scripts, so a test decides which of them exist and how they behave.
class MaintenanceCheckProgramTest : public MaintenanceTabTest {
protected:
    // The base class is built first, so env_ is ready when this initializer uses it.
    QString program_ = env_.make_program_folder();

    // Writes a shell script with the given body below the interpreter line. With executable set to
    // false the script exists but cannot be started, which is a different case from a missing
    // script.
    QString write_script(const QString& name, const QByteArray& body, bool executable = true) {
        const QString path = program_ + QStringLiteral("/scripts/") + name;
        vq::test::write_file(path, "#!/bin/sh\n" + body);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        // setPermissions replaces the whole set, so the result depends on neither the umask nor an
        // earlier version of the file.
        QFile::setPermissions(path, permissions);
        return path;
    }
};

} // namespace

// Actions that lack a folder setting must stop at the click, before any work starts.
TEST_F(MaintenanceTabTest, AMissingFolderSettingWarnsAndStartsNothing) {
    const QString organized = folder(QStringLiteral("organized"));
    const Json nothing_set = Json::object();
    // A value made of blanks and a tab counts as not set, so the export gets past the organized
    // folder and stops at the generated-files folder. With nothing set, the same action names the
    // organized folder first.
    const Json only_organized = {
        {"organized_library_output_root", ("  " + organized).toStdString()},
        {"generated_files_root", " \t"}};
    const struct {
        // A reference is enough because the cases use the two named objects above, which outlive
        // the array.
        const Json& settings;
        MaintenanceAction action;
        const char* warning;
    } cases[] = {
        {nothing_set, MaintenanceAction::NamePreview, "no_organized_root"},
        {nothing_set, MaintenanceAction::RenamePlan, "no_organized_root"},
        {nothing_set, MaintenanceAction::RenamePlanExport, "no_organized_root"},
        {only_organized, MaintenanceAction::RenamePlanExport, "no_generated_files_root"},
        {nothing_set, MaintenanceAction::ArchivePreview, "no_midi_archive_root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        MaintenanceWidget tab(c.settings, db_);
        // Text planted in the pane shows that a refused start doesn't clear it.
        report(tab)->setPlainText(QStringLiteral("earlier report"));
        tab.action_button(c.action)->click();
        EXPECT_FALSE(tab.is_running());
        EXPECT_TRUE(all_buttons_enabled(tab, true));
        EXPECT_EQ(status(tab), warning(c.warning));
        EXPECT_EQ(report(tab)->toPlainText(), QStringLiteral("earlier report"));
    }
}

// Takes one tab through healthy, damaged and repaired, so each run also has to replace the report
// of the run before.
TEST_F(MaintenanceTabTest, SchemaCheckHealthyThenThreeMissingIndexesThenRepaired) {
    MaintenanceWidget tab(Json::object(), db_);
    EXPECT_EQ(status(tab), plain("ready"));
    EXPECT_TRUE(report(tab)->toPlainText().isEmpty());

    run(tab, MaintenanceAction::SchemaCheck);
    EXPECT_EQ(status(tab), plain("database_schema_healthy"));
    EXPECT_TRUE(
        report(tab)->toPlainText().startsWith(QStringLiteral("Local Database Schema Check")));
    EXPECT_TRUE(
        report(tab)->toPlainText().endsWith(QStringLiteral("\nNo schema repair is needed.")));

    // The indexes are dropped behind the tab's back, so the next check has to look at the database
    // again instead of repeating its first answer. Three dropped indexes give an issue_count of 3.
    db_.connection().exec_script(
        QStringLiteral("DROP INDEX ix_playback_queue_items_file_path;"
                       "DROP INDEX ix_playback_queue_items_file_path_active;"
                       "DROP INDEX ix_playback_queue_items_status_position;"));
    run(tab, MaintenanceAction::SchemaCheck);
    EXPECT_EQ(status(tab), warning("database_schema_repair_recommended", {{"issue_count", 3}}));
    EXPECT_TRUE(report(tab)->toPlainText().contains(
        QStringLiteral("Missing indexes:\n- ix_playback_queue_items_file_path\n")));

    // The repair has to end in a healthy schema by its own report, not merely finish.
    run(tab, MaintenanceAction::SchemaRepair);
    EXPECT_EQ(status(tab), plain("database_schema_repair_complete"));
    EXPECT_TRUE(
        report(tab)->toPlainText().startsWith(QStringLiteral("Local Database Schema Repair")));
    EXPECT_TRUE(report(tab)->toPlainText().contains(
        QStringLiteral("Repair complete. The local database schema is healthy.")));
}

// A check that can't read the schema is an error status, unlike a schema that was read and found
// incomplete, which is a warning.
TEST_F(MaintenanceTabTest, SchemaCheckOfAnUnreadableDatabaseIsTheFailedStatus) {
    MaintenanceWidget tab(Json::object(), db_);
    // With writable_schema on, SQLite lets sqlite_master be updated like an ordinary table. The
    // stored definition of "artists" is then no longer valid SQL, and SQLite fails when it next
    // parses the schema.
    db_.connection().exec_script(QStringLiteral("PRAGMA writable_schema = ON;"
                                                "UPDATE sqlite_master SET sql = 'garbage' "
                                                "WHERE name = 'artists';"));
    db_.connection().exec_script(QStringLiteral("PRAGMA writable_schema = OFF;"));
    // The service is asked directly for the error message the tab should show. Asserting its
    // status first makes sure that the damage took effect before the tab is judged by it.
    const DatabaseHealthSummary summary = get_database_health_summary(db_);
    ASSERT_EQ(summary.status, QStringLiteral("error"));
    run(tab, MaintenanceAction::SchemaCheck);
    EXPECT_EQ(status(tab),
              error("database_schema_check_failed", {{"message", summary.error_message}}));
    // The report is still written when the check fails, with the error in a section of its own.
    EXPECT_TRUE(report(tab)->toPlainText().contains(QStringLiteral("\nCheck error:\n")));
}

// Three ways a check program can end: it is missing, it succeeds without a word, or it exists but
// can't be started.
TEST_F(MaintenanceCheckProgramTest, MissingSilentAndUnstartableCheckPrograms) {
    MaintenanceWidget tab(Json::object(), db_);

    run(tab, MaintenanceAction::HealthCheck);
    const QString missing = program_ + QStringLiteral("/scripts/check_project_health");
    // A missing script is treated as a program that ran and failed, with 127, the code shells use
    // for a command that was not found. The status is a warning and the report names the path.
    EXPECT_EQ(status(tab), warning("project_health_failed", {{"code", 127}}));
    QString text = report(tab)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("\nStatus: FAILED\nReturn code: 127\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nScript does not exist: ") + missing + u'\n'));

    write_script(QStringLiteral("validate_language_files"), "exit 0\n");
    run(tab, MaintenanceAction::LanguageValidation);
    EXPECT_EQ(status(tab), plain("language_validation_complete"));
    text = report(tab)->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Language File Validation\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nStatus: OK\n")));
    // An empty output is spelled out as "(no output)" under its 80-dash rule, so the section never
    // looks cut off.
    EXPECT_TRUE(text.contains(QStringLiteral("\nOutput\n") + QString(80, u'-') +
                              QStringLiteral("\n(no output)\n")));

    // A program that cannot be started is the exception status; the pane keeps its report.
    write_script(QStringLiteral("check_project_health"), "exit 0\n", false);
    // At this point text holds the language validation report, and the last check of this test
    // expects exactly that to remain.
    run(tab, MaintenanceAction::HealthCheck);
    // What follows "OSError: " comes from the system, so only the beginning is compared.
    EXPECT_TRUE(status(tab).startsWith(
        error_beginning("project_health_exception", QStringLiteral("OSError: "))))
        << status(tab).toStdString();
    EXPECT_EQ(report(tab)->toPlainText(), text);
}

TEST_F(MaintenanceCheckProgramTest, ATimedOutCheckProgramIsAWarningWithCode124AndKeepsThePageBusy) {
    SettingsMaintenanceWidget page(Json::object(), db_);
    MaintenanceWidget& tab = *page.maintenance();
    // The health check gets the same script with a time limit of 1 second, and the language check
    // keeps its usual runner. Passing the stop token on keeps the run stoppable.
    tab.set_check_program_runners_for_tests(
        [](const std::stop_token& stop) {
            return run_project_script(QStringLiteral("Project Health Check"),
                                      QStringLiteral("scripts/check_project_health"), {}, 1, stop);
        },
        run_language_validation);
    // The echo comes before the wait so that there is output to keep. exec replaces the shell with
    // sleep, so the process being timed is the sleeping one itself.
    write_script(QStringLiteral("check_project_health"), "echo checking\nexec sleep 30\n");

    tab.action_button(MaintenanceAction::HealthCheck)->click();
    // The running status and the page's busy state are read before events are processed, so both
    // must be set by the click itself.
    EXPECT_EQ(status(tab), plain("project_health_running"));
    EXPECT_TRUE(page.is_busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.is_running(); }, 30000));
    EXPECT_FALSE(page.is_busy());
    EXPECT_TRUE(all_buttons_enabled(tab, true));
    // A timeout is reported with 124, the code the timeout command uses, and takes the same
    // warning path as any other failing code.
    EXPECT_EQ(status(tab), warning("project_health_failed", {{"code", 124}}));
    const QString text = report(tab)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("\nStatus: FAILED\nReturn code: 124\n")));
    // What the program printed before it was stopped stays in the report, followed by the timeout
    // note.
    EXPECT_TRUE(text.contains(QStringLiteral("\nchecking\n\nTimed out after 1 seconds.\n")))
        << text.toStdString();
}

// Closing the tab or the application mid-run ends the program and what it started instead of
// waiting out its 240 s.
TEST_F(MaintenanceCheckProgramTest, ClosingWhileAProgramRunsEndsItsWholeGroup) {
    // The first round ends the run through the tab's destructor. The second stops the worker
    // threads first, and the destructor then finds the work already stopped.
    for (const bool application : {false, true}) {
        SCOPED_TRACE(application ? "the application closes" : "the tab closes");
        // The flag becomes 0 or 1 in the name, so the second round can't mistake the process ids
        // of the first for its own.
        const QString pid_file = env_.work() + QStringLiteral("/children%1.pids").arg(application);
        // The script sleeps far longer than the waits in this test, so its processes can be gone
        // in time only if closing ended them.
        write_script(QStringLiteral("check_project_health"),
                     vq::test::start_two_children(pid_file) + "sleep 1000\n");
        QList<qint64> children;
        {
            MaintenanceWidget tab(Json::object(), db_);
            tab.action_button(MaintenanceAction::HealthCheck)->click();
            ASSERT_TRUE(tab.is_running());
            // Closing before both children have written their ids would leave nothing to check, so
            // the test waits for two entries.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return vq::test::read_process_ids(pid_file).size() == 2; }, 30000));
            children = vq::test::read_process_ids(pid_file);
            if (application)
                stop_running_worker_threads();
        }
        // Checked after the tab is destroyed. Ending the script alone would not pass, since the
        // two children it started must be gone as well.
        EXPECT_TRUE(vq::test::processes_end(children));
    }
}

TEST_F(MaintenanceTabTest, ReadOnlyPreviewsShowTheirServicesReports) {
    const QString organized = folder(QStringLiteral("organized"));
    const QString archive = folder(QStringLiteral("archive"));
    vq::test::write_file(archive + QStringLiteral("/Artist/Song.mid"), "MThd");
    // The archive path gets a trailing blank, which the tab has to strip: the expected report
    // below is made with the clean path.
    MaintenanceWidget tab({{"organized_library_output_root", organized.toStdString()},
                           {"midi_archive_root", (archive + u' ').toStdString()}},
                          db_);

    run(tab, MaintenanceAction::NamePreview);
    // The organized folder is empty, so there is nothing to rename, collide or miss.
    EXPECT_EQ(status(tab),
              plain("preview_complete",
                    {{"rename_count", 0}, {"collision_count", 0}, {"missing_count", 0}}));
    // The service is called with the same database and folder. Both are left unchanged by a
    // preview, so the two reports must be equal.
    EXPECT_EQ(report(tab)->toPlainText(),
              format_name_normalization_preview_report(
                  preview_organized_library_name_normalization(db_, organized)));

    run(tab, MaintenanceAction::RenamePlan);
    EXPECT_EQ(status(tab), plain("apply_plan_complete",
                                 {{"direct_count", 0}, {"suffix_count", 0}, {"blocked_count", 0}}));
    EXPECT_EQ(report(tab)->toPlainText(),
              format_name_normalization_apply_plan_report(
                  plan_organized_library_name_normalization_apply(db_, organized)));

    run(tab, MaintenanceAction::ArchivePreview);
    // The single Song.mid counts as one archive file. The database knows of no archive actions or
    // indexed rows, so the other counts are 0.
    EXPECT_EQ(status(tab),
              plain("archive_preview_complete",
                    {{"archive_files", 1}, {"archived_actions", 0}, {"indexed_rows", 0}}));
    EXPECT_EQ(report(tab)->toPlainText(),
              format_archive_management_preview_report(preview_archive_management(db_, archive)));
}

TEST_F(MaintenanceTabTest, TheExportWritesItsFolderAndAFailedExportKeepsTheReport) {
    const QString organized = folder(QStringLiteral("organized"));
    const QString generated = folder(QStringLiteral("generated"));
    MaintenanceWidget tab({{"organized_library_output_root", organized.toStdString()},
                           {"generated_files_root", generated.toStdString()}},
                          db_);
    run(tab, MaintenanceAction::RenamePlanExport);

    // The export picks the name of its folder itself, so the test reads it from disk and builds
    // the expected paths from it.
    const QStringList written = QDir(generated + QStringLiteral("/organized_library_maintenance"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(written.size(), 1);
    const QString out = generated + QStringLiteral("/organized_library_maintenance/") + written[0];
    // The files carry the name of their folder: a folder X holds X.txt, X.tsv and X.json.
    const QString base = out + u'/' + written[0];
    EXPECT_EQ(status(tab),
              plain("export_plan_complete", {{"planned_count", 0}, {"output_dir", out}}));
    const QString expected =
        QStringLiteral("Organized Library apply plan exported\n") + QString(80, u'=') +
        QStringLiteral("\nREAD-ONLY EXPORT: no files were renamed and no "
                       "database rows were changed.\n\nOutput folder: ") +
        out + QStringLiteral("\nTXT report: ") + base + QStringLiteral(".txt\nTSV table: ") + base +
        QStringLiteral(".tsv\nJSON data: ") + base +
        QStringLiteral(".json\n\nPlanned items exported: 0\n"
                       "Direct renames planned: 0\n"
                       "Suffix renames planned: 0\n"
                       "Blocked rename plans: 0");
    EXPECT_EQ(report(tab)->toPlainText(), expected);
    for (const char* suffix : {".txt", ".tsv", ".json"})
        EXPECT_TRUE(QFile::exists(base + QLatin1String(suffix))) << suffix;

    // A generated-files "folder" that is a file: the export fails and nothing is reported over
    // the last report.
    const QString blocker = vq::test::write_file(env_.work() + QStringLiteral("/blocker"), "x");
    // The open tab takes the new settings for its next run. No folder can be created below a
    // regular file, so the export has to fail after it has started.
    tab.update_settings({{"organized_library_output_root", organized.toStdString()},
                         {"generated_files_root", blocker.toStdString()}});
    run(tab, MaintenanceAction::RenamePlanExport);
    // The empty message start leaves the system's reason open and checks just the error prefix and
    // the fixed words before it.
    EXPECT_TRUE(status(tab).startsWith(error_beginning("export_plan_failed", {})))
        << status(tab).toStdString();
    EXPECT_EQ(report(tab)->toPlainText(), expected);
}

TEST_F(MaintenanceTabTest, ALanguageChangeResetsEveryCardAndButtonText) {
    // The real English texts are read before the program folder is replaced by a test one.
    const QByteArray english = vq::test::read_file(QStringLiteral(VQ_PROGRAM_DIR) +
                                                   QStringLiteral("/app/language/en.json"));
    const QJsonObject texts = QJsonDocument::fromJson(english).object();
    QJsonObject german;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it.key().startsWith(QStringLiteral("maintenance.")))
            german[it.key()] = QStringLiteral("DE ") + it.value().toString();
    const QString program = env_.make_program_folder();
    vq::test::write_file(program + QStringLiteral("/app/language/en.json"), english);
    vq::test::write_file(program + QStringLiteral("/app/language/de.json"),
                         QJsonDocument(german).toJson());

    // The tab is built in English and the language is switched afterwards, so the German texts can
    // only come from retranslate_ui().
    MaintenanceWidget tab(Json::object(), db_);
    language_service().set_language(QStringLiteral("de"));
    // The language outlives this tab, so it is set back on the way out, or later tests would
    // compare against German texts.
    const auto restore_english = qScopeGuard([] { language_service().set_language("en"); });
    tab.retranslate_ui();

    auto german_of = [&](const QString& key) {
        return QStringLiteral("DE ") + texts.value(key).toString();
    };
    const char* card_parts[] = {"database_schema", "project_health", "organized_library",
                                "archive_management"};
    // The numbers follow the order of card_parts and add up to the 8 actions: 2 + 2 + 3 + 1.
    const int buttons_per_card[] = {2, 2, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        const QString part = QStringLiteral("maintenance.") + QLatin1String(card_parts[i]);
        const MaintenanceActionCardWidget* card = tab.cards()[i];
        EXPECT_EQ(card->title_label()->text(), german_of(part + QStringLiteral(".title")));
        EXPECT_EQ(card->summary_label()->text(), german_of(part + QStringLiteral(".summary")));
        EXPECT_EQ(card->help_button()->help_title(),
                  german_of(part + QStringLiteral(".help.title")));
        EXPECT_EQ(card->help_button()->help_message(),
                  german_of(part + QStringLiteral(".help.message")));
        EXPECT_EQ(card->buttons().size(), buttons_per_card[i]);
    }
    // Two buttons share the text "action.preview" but have different tooltips, so the tooltip is
    // what shows that they were not swapped.
    const struct {
        MaintenanceAction action;
        const char* text;
        const char* tooltip;
    } buttons[] = {
        {MaintenanceAction::SchemaCheck, "database_schema.check", "database_schema.check.tooltip"},
        {MaintenanceAction::SchemaRepair, "database_schema.repair",
         "database_schema.repair.tooltip"},
        {MaintenanceAction::HealthCheck, "project_health.run_health_check",
         "project_health.run_health_check.tooltip"},
        {MaintenanceAction::LanguageValidation, "project_health.validate_language_files",
         "project_health.validate_language_files.tooltip"},
        {MaintenanceAction::NamePreview, "action.preview", "name_normalization.preview.tooltip"},
        {MaintenanceAction::RenamePlan, "action.plan_apply",
         "name_normalization.plan_apply.tooltip"},
        {MaintenanceAction::RenamePlanExport, "action.export_plan",
         "name_normalization.export_plan.tooltip"},
        {MaintenanceAction::ArchivePreview, "action.preview", "archive_management.preview.tooltip"},
    };
    for (const auto& b : buttons) {
        const QPushButton* button = tab.action_button(b.action);
        EXPECT_EQ(button->text(),
                  german_of(QStringLiteral("maintenance.") + QLatin1String(b.text)));
        EXPECT_EQ(button->toolTip(),
                  german_of(QStringLiteral("maintenance.") + QLatin1String(b.tooltip)));
    }
    // The width bounds hold for a short text and give way to a longer one, never cutting it.
    const QPushButton* repair = tab.action_button(MaintenanceAction::SchemaRepair);
    // A hint of 200 gives bounds of 200 and 280, and a hint of 300 gives 300 for both, so the
    // minimum never passes the maximum.
    EXPECT_EQ(repair->minimumWidth(), std::max(176, repair->sizeHint().width()));
    EXPECT_EQ(repair->maximumWidth(), std::max(280, repair->sizeHint().width()));
    // Makes sure the prefixed text really is wider than 176. Otherwise the two checks above would
    // pass without the growing case being tried.
    EXPECT_GT(repair->minimumWidth(), 176);
    // The short preview text fits, so this button keeps its own plain bounds.
    EXPECT_EQ(tab.action_button(MaintenanceAction::ArchivePreview)->minimumWidth(), 132);
    EXPECT_EQ(tab.action_button(MaintenanceAction::ArchivePreview)->maximumWidth(), 240);
}
