/*
 * Drives the Library Organizer page through its menus and checks what a user would see: status
 * line, table cells, details text, dialogs, and the files and database rows left behind. A test
 * usually opens a page with chosen settings, calls trigger() with a menu number and an entry
 * number, and then waits until the page is idle, because planning, copying and analysis finish off
 * the window thread. A result read before that wait is still the "running" state. Tests about
 * closing put the page in a real main window whose other pages are plain title pages. Expected
 * texts are largely built with t() from the same keys as the page, so the checks cover which text
 * is chosen and with what values rather than its wording.
 */
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_analysis_run.h"
#include "app/gui/organizer/organizer_archive_actions.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/organizer/copy_job_queries.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_store.h"
#include "app/source/manual_corrections_service.h"
#include "support/core/musicbrainz_stand_in.h"
#include "support/core/organizer_fixture.h"
#include "support/gui/library_organizer_page_fixture.h"
#include "support/gui/recording_dialog_provider.h"
#include "support/gui/title_page.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vq;
using namespace vq::test;

namespace {

// The whole menu layout is pinned here because the other tests address entries by position. The
// batch size from the settings must also reach both the getter and the label of the first entry.
TEST_F(LibraryOrganizerPageDatabaseTest, MenusHoldTheirEntriesInOrderAndTheBatchSizeIsClamped) {
    LibraryOrganizerWidget& page = open_page(settings());
    // The position in this list is the menu number that trigger() takes elsewhere, so reordering
    // the buttons breaks calls such as trigger(page, 3, 0).
    const QStringList buttons{"analyze", "safe_copies", "review", "corrected_copies",
                              "execute_verify"};
    for (int index = 0; index < buttons.size(); ++index) {
        EXPECT_EQ(page.workflow_button(index)->text(),
                  t("library_organizer.workflow_button." + buttons[index]));
        EXPECT_EQ(page.workflow_button(index)->popupMode(), QToolButton::InstantPopup);
    }
    // One inner list belongs to each button, in button order. An entry's place in its list is the
    // second number given to trigger(): menu 4, entry 5 is execute_planned_copy, and menu 3, entry
    // 0 is plan_manual.
    const std::vector<QStringList> entries{
        {"musicbrainz_preview", "show_last_analysis", "refresh"},
        {"plan_auto_safe_copy"},
        {"show_review_backlog", "save_review_as_manual", "approve_selected_review",
         "show_review_approvals", "deactivate_review_approval", "reactivate_review_approval"},
        {"plan_manual", "plan_approved_review_copy"},
        {"show_midi_archive_files", "show_verified_source_archive_candidates",
         "archive_verified_source_files", "delete_selected_midi_archive_files",
         "show_planned_copies", "execute_planned_copy", "clear_preview"}};
    for (std::size_t menu = 0; menu < entries.size(); ++menu) {
        // Whole lists are compared, so a missing, extra or moved entry fails. The count is handed
        // to each key alike; 50 is the batch size under the default test settings.
        QStringList expected;
        for (const QString& key : entries[menu])
            expected << t("library_organizer." + key, {{"count", 50}});
        EXPECT_EQ(menu_labels(page.workflow_menu(static_cast<int>(menu))), expected);
    }
    EXPECT_EQ(page.status_text(), t("library_organizer.status.ready", {{"count", 0}}));

    // Whole numbers are clamped to 1..50000, so 0 becomes 1 and 60000 becomes 50000, while 300
    // passes unchanged. A string or a fraction is not clamped or rounded: "many" and 12.5 both
    // fall back to 50.
    const std::vector<std::pair<Json, int>> batch_sizes{
        {0, 1}, {60000, 50000}, {"many", 50}, {12.5, 50}, {300, 300}};
    for (const auto& [value, expected] : batch_sizes) {
        // The same page takes each new setting, so the label must be rewritten by
        // update_settings() and not just when the page is built.
        page.update_settings(settings({{"library_organizer_analysis_batch_size", value}}));
        EXPECT_EQ(page.get_analysis_batch_size(), expected) << value.dump();
        EXPECT_EQ(page.workflow_menu(0)->actions().at(0)->text(),
                  t("library_organizer.musicbrainz_preview", {{"count", expected}}));
    }
}

// Switching the view must replace headers, widths and idle text while the table keeps its model.
// The later parts check how codes, zero values and ticks are shown in two of these views.
TEST_F(LibraryOrganizerPageDatabaseTest, FiveViewsShareOneModelWithTheirColumnsWidthsAndTexts) {
    LibraryOrganizerWidget& page = open_page(settings());
    ResultTableView& table = page.table();
    EXPECT_EQ(page.current_mode(), "manual");
    EXPECT_EQ(page.details_text(), t("library_organizer.review_details.workflow_mode"));

    // The expected state right after configure_view(): mode name, header keys in column order,
    // width of column 0 in pixels, and the key of the details text shown while no row is selected.
    struct ViewCase {
        OrganizerView view;
        QString mode;
        QStringList headers;
        int first_width;
        QString idle_key;
    };
    const std::vector<ViewCase> views{
        {OrganizerView::Manual,
         "manual",
         {"status", "source_filename", "artist", "title", "confidence", "source", "collision",
          "target_path", "source_path"},
         120,
         "review_details.workflow_mode"},
        {OrganizerView::MusicBrainz,
         "musicbrainz",
         {"resolver_status", "source_filename", "direction", "artist", "title", "matched_artist",
          "mb_match", "confidence", "reason", "source_path"},
         125,
         "review_details.empty"},
        {OrganizerView::Approvals,
         "approvals",
         {"approval_status", "approved_artist", "approved_title", "original_filename",
          "approval_source", "mb_match", "updated_at", "source_path"},
         120,
         "approval_details.empty"},
        {OrganizerView::SourceArchive,
         "source_archive",
         {"archive_status", "source_filename", "source_exists", "source_size", "source_path",
          "target_path", "copy_guard_status", "copy_guard_message"},
         120,
         "source_archive_details.empty"},
        {OrganizerView::ArchiveFiles,
         "archive_files",
         {"archive_select", "archive_filename", "archive_extension", "archive_relative_folder",
          "archive_relative_path", "archive_size", "archive_modified_at", "archive_full_path"},
         90,
         "archive_file_details.empty"}};
    for (const ViewCase& view : views) {
        // Three views in a row expect a width of 120 or close to it, so a width left over from the
        // view before could go unnoticed. Setting 333 first means the expected width can only come
        // from configure_view().
        table.setColumnWidth(0, 333);
        page.configure_view(view.view);
        QStringList expected;
        for (const QString& header : view.headers)
            expected << t("library_organizer.column." + header);
        EXPECT_EQ(page.current_mode(), view.mode);
        EXPECT_EQ(table.model(), &page.model()) << "every view is the one model";
        EXPECT_EQ(header_labels(page.model()), expected) << view.mode.toStdString();
        EXPECT_EQ(table.columnWidth(0), view.first_width) << "a dragged width gives way";
        EXPECT_EQ(page.details_text(), t("library_organizer." + view.idle_key));
        // isVisibleTo() asks whether the box would show if the page were shown, so the check does
        // not depend on the page being on screen.
        EXPECT_EQ(page.select_all_checkbox().isVisibleTo(&page),
                  view.view == OrganizerView::ArchiveFiles);
    }

    // Analysis cells and the details line: codes shown as texts, unknown codes as themselves.
    page.configure_view(OrganizerView::MusicBrainz);
    // The first row mixes a code with a known text, a code without one, and markup characters in
    // the file name. The second sets just two fields, to show what defaults look like in the
    // table.
    page.fill_analysis_rows({{.resolver_status = "NEEDS_REVIEW",
                              .selected_direction = "NO_CANDIDATE",
                              .filename = "a <b>.mid",
                              .musicbrainz_match_status = "STRONG",
                              .confidence_score = 0.0,
                              .file_path = "/m/a <b>.mid"},
                             {.resolver_status = "", .filename = "b.mid"}});
    EXPECT_EQ(cell(page.model(), 0, 0), "Needs review");
    EXPECT_EQ(cell(page.model(), 0, 2), "NO_CANDIDATE");
    EXPECT_EQ(cell(page.model(), 0, 6), "Strong");
    // A confidence of exactly zero is a real value in the table and prints as "0.0", while the
    // details text further down leaves the same zero blank.
    EXPECT_EQ(cell(page.model(), 0, 7), "0.0");
    EXPECT_EQ(cell(page.model(), 1, 0), "");
    EXPECT_EQ(cell(page.model(), 1, 2), "") << "an absent pattern is an empty cell";
    // Selecting the row fills the details from it. The angle brackets of the file name must come
    // through unchanged, and the unknown code NO_CANDIDATE stands as itself in the pattern field.
    page.select_row(0);
    EXPECT_EQ(page.details_text(), t("library_organizer.review_details.template",
                                     {{"hint", t("library_organizer.review_details.normal")},
                                      {"approval", ""},
                                      {"decision", "Needs review"},
                                      {"filename", "a <b>.mid"},
                                      {"pattern", "NO_CANDIDATE"},
                                      {"parsed_artist", ""},
                                      {"parsed_title", ""},
                                      {"matched_artist", ""},
                                      {"artist_match", "Strong"},
                                      {"confidence", ""},
                                      {"reason", ""}}));
    // Just rows 0 and 1 exist, so index 7 is out of range and must give the idle text instead of
    // keeping the details of row 0.
    page.update_review_details(7);
    EXPECT_EQ(page.details_text(), t("library_organizer.review_details.empty"));

    // Ticks and rows survive a language refresh in the archive-files view; the box does not.
    page.configure_view(OrganizerView::ArchiveFiles);
    page.fill_rows({{{"filename", "x.mid"}, {"full_path", "/a/x.mid"}, {"size_bytes", 0}},
                    {{"filename", "y.mid"}, {"full_path", "/a/y.mid"}, {"size_bytes", 7}}});
    EXPECT_EQ(cell(page.model(), 0, 5), "") << "a size of 0 is empty";
    EXPECT_EQ(cell(page.model(), 1, 5), "7");
    // A real click is used instead of setting the state, so the box's own handler ticks the rows
    // and writes the status line.
    page.select_all_checkbox().click();
    EXPECT_EQ(page.model().ticked_count(), 2);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.archive_selection_updated",
                                    {{"selected", 2}, {"total", 2}}));
    page.retranslate_ui();
    EXPECT_FALSE(page.select_all_checkbox().isChecked());
    EXPECT_EQ(page.row_count(), 2);
    EXPECT_EQ(page.model().ticked_count(), 2);
    // After the refresh the box is clear although both rows are ticked, so the two are out of
    // step. The first click checks the box again with the ticks still at 2; only the second one
    // unchecks it and clears them.
    page.select_all_checkbox().click();
    page.select_all_checkbox().click();
    EXPECT_EQ(page.model().ticked_count(), 0);
}

// The page's busy flag governs its own menus and progress bar as well as the window's permission
// to close. Setting it by hand, with no analysis running, leads to a plain refusal message and not
// to the question about stopping.
TEST_F(LibraryOrganizerPageDatabaseTest, BusyFlagDisablesTheMenusAndTheWindowRefusesToClose) {
    // A copy of the page table is changed so that the organizer alone is built for real. The
    // remaining pages become simple title pages and cannot influence whether the window closes.
    std::vector<PageEntry> entries(PAGE_ENTRIES.begin(), PAGE_ENTRIES.end());
    for (PageEntry& entry : entries)
        if (entry.key != u"library_organizer")
            entry.create = test::create_title_page;
    WindowPages pages = window_pages();
    pages.pages = entries;
    MainWindow window(pages);
    window.show();
    auto* page = window.findChild<LibraryOrganizerWidget*>();
    ASSERT_NE(page, nullptr);

    // The recorder has to exist before close() is called, since it catches the message that the
    // refusal brings up.
    test::DialogRecorder dialogs;
    page->set_busy(true);
    EXPECT_FALSE(page->workflow_button(0)->isEnabled());
    EXPECT_FALSE(page->progress_bar().isHidden());
    EXPECT_FALSE(window.close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, t("app.close_blocked.library_organizer_busy"));

    page->set_busy(false);
    EXPECT_TRUE(page->workflow_button(4)->isEnabled());
    EXPECT_TRUE(page->progress_bar().isHidden());
    EXPECT_TRUE(window.close());
}

// Follows one file through planning, copying and clearing. Planning must write nothing to the
// target, and clearing afterwards must leave both the copied file and the executed job alone.
TEST_F(LibraryOrganizerPageDatabaseTest, PlansAndExecutesACopyFromAManualCorrection) {
    index_sources({"song one.mid", "other.mid"});
    const QString source = source_root() + "/song one.mid";
    // Two files are indexed but one gets a correction. That is why the ready text counts 1 and the
    // plan holds 1 action with nothing skipped: the uncorrected file is not part of it at all.
    ASSERT_TRUE(ManualCorrectionsService(database_manager())
                    .save_manual_correction_for_path(source, "The Band", "First Song")
                    .success);
    LibraryOrganizerWidget& page = open_page(settings());
    EXPECT_EQ(page.status_text(), t("library_organizer.status.ready", {{"count", 1}}));

    trigger(page, 3, 0); // plan from manual corrections
    EXPECT_TRUE(page.is_busy()) << "planning runs off the GUI thread while the page is busy";
    EXPECT_EQ(page.status_text(), t("library_organizer.status.manual_running", {{"count", 50}}));
    ASSERT_TRUE(wait_until_idle(page));
    ASSERT_TRUE(page.current_job_id());
    // Copied out now because the page's current job can change. The value is compared again at the
    // end, after clearing and reloading.
    const QString job_id = *page.current_job_id();
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.planned",
                {{"planned", 1}, {"skipped", 0}, {"failed", 0}, {"job_id", job_id}}));
    ASSERT_EQ(page.row_count(), 1);
    EXPECT_EQ(cell(page.model(), 0, 0), "PLANNED");
    EXPECT_EQ(cell(page.model(), 0, 2), "The Band");
    // Column 7 of the manual view is target_path. It is read while the row is still shown, since
    // the table is emptied later, and the file check proves that planning alone copies nothing.
    const QString target = cell(page.model(), 0, 7);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(page.is_busy());

    trigger(page, 4, 5); // execute
    EXPECT_TRUE(page.is_busy()) << "copying runs off the GUI thread while the page is busy";
    EXPECT_FALSE(page.workflow_button(4)->isEnabled());
    EXPECT_EQ(page.status_text(), t("library_organizer.status.copy_running"));
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.copy_executed",
                {{"copied", 1}, {"skipped", 0}, {"failed", 0}, {"status", "EXECUTED"}}));
    // The row that said PLANNED is updated in place, so the user sees the outcome without
    // reloading the job.
    EXPECT_EQ(cell(page.model(), 0, 0), "COPIED");
    EXPECT_EQ(test::read_file(target), test::read_file(source));
    EXPECT_TRUE(QFile::exists(source)) << "a copy leaves the source in place";

    // Clearing after execution deletes nothing that was copied.
    trigger(page, 4, 6);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.cleared", {{"count", 0}}));
    EXPECT_EQ(page.row_count(), 0);
    trigger(page, 4, 4); // show planned copies: the executed job stays
    EXPECT_TRUE(page.is_busy()) << "the jobs are read off the GUI thread";
    ASSERT_TRUE(wait_until_idle(page));
    // Clearing reported 0 and emptied the table, yet the same job comes back from the database.
    // Clearing therefore removes planned work and spares what was executed.
    EXPECT_EQ(page.current_job_id(), job_id);
    EXPECT_EQ(page.row_count(), 1);
}

// The second page never planned anything itself, so clearing cannot rely on a job it remembers and
// must find the planned work in the database.
TEST_F(LibraryOrganizerPageDatabaseTest, ClearRightAfterOpeningDeletesEveryPlannedJob) {
    index_sources({"a.mid", "b.mid"});
    ManualCorrectionsService corrections(database_manager());
    ASSERT_TRUE(
        corrections
            .save_manual_correction_for_path(source_root() + "/a.mid", "Alpha Band", "One Song")
            .success);
    ASSERT_TRUE(
        corrections
            .save_manual_correction_for_path(source_root() + "/b.mid", "Beta Band", "Two Songs")
            .success);
    {
        LibraryOrganizerWidget& planner = open_page(settings());
        trigger(planner, 3, 0);
        ASSERT_TRUE(wait_until_idle(planner));
        // One planning run covers both corrections and gives two rows. This is where the count of
        // 2 in the cleared text below comes from.
        ASSERT_EQ(planner.row_count(), 2) << planner.status_text().toStdString();
    }
    LibraryOrganizerWidget& page = open_page(settings());
    trigger(page, 4, 6);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.cleared", {{"count", 2}}));
    EXPECT_FALSE(get_latest_library_organizer_job(database_manager()));

    trigger(page, 4, 5); // nothing left to execute
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_planned_job"));
    // A root made of blanks counts as not set. The refusal comes before any work is started, so
    // the page is not busy and the test need not wait.
    page.update_settings(settings({{"organized_library_output_root", "  "}}));
    trigger(page, 3, 0);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_organized_root"));
    EXPECT_FALSE(page.is_busy());
}

TEST_F(LibraryOrganizerPageDatabaseTest, AFailedOperationShowsItsErrorAndLeavesThePageUsable) {
    LibraryOrganizerWidget& page = open_page(settings());
    // The table goes away after the page has opened normally, so the errors arise in the
    // operations below and not while the page is being built.
    database_manager().session_scope(
        [](Session& s) { s.execute("DROP TABLE library_organizer_actions"); });
    // Showing planned copies on the GUI thread; the three planners on a worker.
    const std::vector<std::tuple<int, int, const char*>> operations{
        {4, 4, "operation_failed"},
        {3, 0, "operation_failed"},
        {3, 1, "approved_review_planning_failed"},
        {1, 0, "operation_failed"}};
    // The cases run one after another on a single page, so each later one also shows that the
    // failure before it left the page working. Planning from approved reviews reports under a key
    // of its own.
    for (const auto& [menu, entry, failed_key] : operations) {
        trigger(page, menu, entry);
        ASSERT_TRUE(wait_until_idle(page));
        EXPECT_TRUE(page.workflow_button(4)->isEnabled());
        // Only the beginning is compared, up to the error's type name. The database's own wording
        // follows it and is not pinned.
        EXPECT_TRUE(page.status_text().startsWith(
            t(QStringLiteral("library_organizer.status.") + failed_key,
              {{"message", "OperationalError: "}})))
            << page.status_text().toStdString();
    }
}

// Each planner runs off the window thread: another connection holds the database's write lock
// until a timer on the window thread has fired a few times, so planning can only end well when
// the window thread kept running meanwhile. The page then shows the job's actions and its texts.
TEST_F(LibraryOrganizerPageDatabaseTest, PlanningRunsOffTheWindowThreadAndEndsInATrueState) {
    // Each file is prepared for exactly one planner: a manual correction, an approved review, and
    // a stored analysis row marked AUTO_SAFE. Every plan must therefore hold a single row, and its
    // title tells which source it came from.
    index_sources({"manual.mid", "approved.kar", "safe.mid"});
    DatabaseManager& database = database_manager();
    ASSERT_TRUE(
        ManualCorrectionsService(database)
            .save_manual_correction_for_path(source_root() + "/manual.mid", "Band", "Corrected")
            .success);
    // Builds a complete analysis row for an indexed file. The id must be the one from the index,
    // so index_sources() has to run before this is called.
    const auto analysis_row = [&](const QString& name, const char* status, const char* title) {
        return AnalysisPreviewRow{
            .file_id = indexed_file(database, source_root() + "/" + name)["id"].toString(),
            .resolver_status = status,
            .selected_direction = "ARTIST_TITLE",
            .filename = name,
            .selected_artist = "Band",
            .selected_title = title,
            .matched_artist_name = "Band",
            .musicbrainz_match_status = "EXACT",
            .confidence_score = 1.0,
            .resolver_reason = "test",
            .file_path = source_root() + "/" + name};
    };
    // Approval goes with a NEEDS_REVIEW row, whereas the row saved below is AUTO_SAFE and needs
    // none. Swapping the two statuses would feed the wrong planner.
    organizer_engines::approve_analysis_row(
        database, analysis_row("approved.kar", "NEEDS_REVIEW", "Approved"), "test");
    organizer_engines::save_analysis_preview_rows(database,
                                                  {analysis_row("safe.mid", "AUTO_SAFE", "Safe")});
    const QVariantMap one{{"planned", 1}, {"skipped", 0}, {"failed", 0}};
    // Takes the first map by value, so the shared counts in "one" stay unchanged when a case adds
    // its own fields.
    const auto with = [](QVariantMap values, const QVariantMap& more) {
        values.insert(more);
        return values;
    };
    // The expected text is a function because the job id is known only after planning. Two of the
    // three texts ignore it and name the library root instead.
    struct Case {
        int menu;
        int entry;
        QString title;
        std::function<QString(const QString& job_id)> planned_text;
    };
    const std::vector<Case> cases{
        {3, 0, "Corrected",
         [&](const QString& job_id) {
             return t("library_organizer.status.planned", with(one, {{"job_id", job_id}}));
         }},
        {3, 1, "Approved",
         [&](const QString&) {
             return t("library_organizer.status.approved_review_planned",
                      with(one, {{"root", library_root()}}));
         }},
        {1, 0, "Safe", [&](const QString&) {
             return t("library_organizer.status.auto_safe_planned",
                      with(one, {{"candidates", 1}, {"root", library_root()}}));
         }}};
    for (const Case& planner : cases) {
        SCOPED_TRACE(planner.title.toStdString());
        LibraryOrganizerWidget& page = open_page(settings());
        Connection writer(database.database_path());
        // Takes the write lock before planning is triggered; taken later, the planner might
        // already have written its job and the test would prove nothing.
        writer.begin_immediate();
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The lock is released once, on the fifth tick, which is about 50 ms after the start
            // at 10 ms a tick. Ticks need the window thread's event loop, so a planner blocking
            // that thread would keep the lock held against itself.
            if (++ticks == 5)
                writer.rollback();
        });
        ticker.start();
        trigger(page, planner.menu, planner.entry);
        EXPECT_TRUE(page.is_busy());
        ASSERT_TRUE(wait_until_idle(page));
        // The timer has normally released the lock by now. This call covers a run that ended
        // before the fifth tick, and the tick count below then reports that case.
        writer.rollback();
        EXPECT_GE(ticks, 5);
        ASSERT_TRUE(page.current_job_id()) << page.status_text().toStdString();
        EXPECT_EQ(page.status_text(), planner.planned_text(*page.current_job_id()));
        EXPECT_EQ(page.current_mode(), "manual");
        ASSERT_EQ(page.row_count(), 1);
        EXPECT_EQ(cell(page.model(), 0, 0), "PLANNED");
        EXPECT_EQ(cell(page.model(), 0, 3), planner.title);
        EXPECT_TRUE(page.workflow_button(3)->isEnabled());
    }
}

// Walks through the refusals first, then a cancelled, a rejected and a successful save. The
// database count is checked in between to show that the failed attempts stored nothing.
TEST_F(LibraryOrganizerPageDatabaseTest, SavesAManualCorrectionFromARowThatNeedsReview) {
    index_sources({"waterloo.kar"});
    const QString path = source_root() + "/waterloo.kar";
    LibraryOrganizerWidget& page = open_page(settings());
    test::DialogRecorder dialogs;
    trigger(page, 2, 1);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.manual_correction_requires_musicbrainz_preview"));

    page.configure_view(OrganizerView::MusicBrainz);
    page.fill_analysis_rows({{.resolver_status = "AUTO_SAFE", .filename = "safe.mid"},
                             {.resolver_status = "NEEDS_REVIEW",
                              .selected_direction = "TITLE_ONLY",
                              .filename = "waterloo.kar",
                              .selected_title = " Waterloo ",
                              .matched_artist_name = "ABBA",
                              .resolver_reason = "title only",
                              .file_path = path}});
    // The rows are loaded but none is selected, which is refused differently from selecting a row
    // with the wrong status, as tried next.
    trigger(page, 2, 2);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_review_row_selected"));
    page.select_row(0);
    trigger(page, 2, 2);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.approval_requires_needs_review",
                                    {{"status", "Auto-safe"}}));

    page.select_row(1);
    // Each attempt takes two answers, artist then title. The first gives "ABBA" and cancels the
    // title, the second an empty artist with "Waterloo", the third both values. The order matters,
    // since a dialog more or less would shift all later answers.
    dialogs.text_answers = {QString("ABBA"),     std::nullopt,    QString(""),
                            QString("Waterloo"), QString("ABBA"), QString("Waterloo")};
    trigger(page, 2, 1);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.manual_correction_cancelled"));
    trigger(page, 2, 1);
    // An empty message leaves the fixed start of the text to compare with, so the service's own
    // reason may follow it.
    EXPECT_TRUE(page.status_text().startsWith(
        t("library_organizer.status.manual_correction_failed", {{"message", ""}})))
        << "an empty artist is refused by the service";
    EXPECT_EQ(get_active_manual_correction_count(database_manager()), 0);
    trigger(page, 2, 1);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.manual_correction_saved",
                                    {{"artist", "ABBA"}, {"title", "Waterloo"}}));
    EXPECT_EQ(get_active_manual_correction_count(database_manager()), 1);
    EXPECT_EQ(page.row_count(), 2) << "the row stays in the view";
    // Three attempts with two dialogs each make six. The empty artist did not end its attempt
    // early: the title was still asked for before the service refused the pair.
    ASSERT_EQ(dialogs.shown.size(), 6u);
    EXPECT_EQ(dialogs.shown[0].text, t("library_organizer.manual_correction.artist_dialog_label",
                                       {{"filename", "waterloo.kar"}}));
    // The correction is looked up by file id, which comes from the indexed path. The file must be
    // in the index, or there would be no id to read.
    const auto correction =
        ManualCorrectionsService(database_manager())
            .get_active_manual_correction_by_file_id(
                ManualCorrectionsService(database_manager()).get_file_by_path(path)->id);
    ASSERT_TRUE(correction);
    // The notes keep the raw codes, such as NEEDS_REVIEW, and not the texts shown in the table,
    // such as "Needs review".
    EXPECT_EQ(correction->manual_notes,
              "Saved from Library Organizer MusicBrainz Preview. Decision=NEEDS_REVIEW; "
              "Pattern=TITLE_ONLY; Reason=title only");
}

// Two kinds of refusal are checked: the wrong view for deleting and selecting, and a blank archive
// folder for listing and archiving. Neither may leave the page stuck, so clearing still works at
// the end.
TEST_F(LibraryOrganizerPageDatabaseTest, ArchiveEntriesRefuseOutsideTheirViewOrWithoutAFolder) {
    LibraryOrganizerWidget& page = open_page(settings({{"midi_archive_root", " "}}));
    trigger(page, 4, 3);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.archive_delete_requires_archive_file_view"));
    page.archive_actions().set_all_midi_archive_file_selection(true);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.archive_selection_requires_archive_file_view"));
    // The view changes before the folder is checked. The page ends up in the archive-files view
    // even though there is nothing to list.
    trigger(page, 4, 0);
    EXPECT_EQ(page.current_mode(), "archive_files");
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_midi_archive_root"));
    trigger(page, 4, 2);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_midi_archive_root"));
    trigger(page, 4, 6);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.cleared", {{"count", 0}}));
}

// The page in a window of title pages, over a database whose MusicBrainz service is a stand-in.
class LibraryOrganizerClosingTest : public LibraryOrganizerPageTest {
protected:
    // The database and settings are put in place before the window is built, because the window
    // creates the page itself and no open_page() call hands it settings. The source folder is
    // created too, so an analysis finds it.
    void SetUp() override {
        install_database_with_musicbrainz_root(env_, stand_in_.root());
        // The window reads the interface texts from the built program folder.
        set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
        QDir().mkpath(source_root());
        save_settings(settings());
        for (PageEntry& entry : entries_)
            if (entry.key != u"library_organizer")
                entry.create = create_title_page;
        WindowPages pages = window_pages();
        pages.pages = entries_;
        window_ = std::make_unique<MainWindow>(pages);
        window_->show();
        organizer_ = window_->findChild<LibraryOrganizerWidget*>();
        ASSERT_NE(organizer_, nullptr);
    }
    // Runs the analysis and waits for its end (an ingest first restarts it).
    void analyse_to_the_end() {
        // A failed ASSERT here returns from this helper only, not from the calling test, so the
        // caller checks the stored rows afterwards.
        trigger(*organizer_, 0, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !organizer_->is_busy() && !organizer_->analysis_run().can_stop(); },
            60000));
        // The short pause lets queued events start follow-up work; the second wait then catches a
        // page that became busy again.
        QTest::qWait(50);
        ASSERT_TRUE(wait_until_idle(*organizer_));
    }
    // Returns one string per stored row, made of batch id and file path, in row order. With the
    // batch id included, replacing the rows by a new batch of the same files would also show as a
    // difference.
    QList<QVariant> stored_rows() {
        return database_manager().session_scope([](Session& session) {
            QList<QVariant> batches;
            for (const SqlRow& row :
                 session.execute(QStringLiteral("SELECT batch_id || ' ' || file_path FROM "
                                                "library_organizer_analysis_preview_rows "
                                                "ORDER BY row_position")))
                batches.append(row.at(0));
            return batches;
        });
    }

    test::MusicBrainzStandIn stand_in_;
    std::vector<PageEntry> entries_{PAGE_ENTRIES.begin(), PAGE_ENTRIES.end()};
    std::unique_ptr<MainWindow> window_;
    LibraryOrganizerWidget* organizer_ = nullptr;
};

TEST_F(LibraryOrganizerClosingTest, ClosingOffersToStopARunningAnalysisWhichThenStoresNothing) {
    // A name without an artist and a title needs no lookup: the first batch ends at once.
    index_sources({QStringLiteral("01.mid")});
    analyse_to_the_end();
    const QList<QVariant> first_batch = stored_rows();
    ASSERT_EQ(first_batch.size(), 1) << organizer_->status_text().toStdString();

    // The next file's lookup waits for an answer that does not come.
    stand_in_.set_responder(
        [](const test::StandInRequest&) { return test::StandInReply::stall(20000); });
    index_sources({QStringLiteral("Calexico - Alone Again Or.mid")});
    trigger(*organizer_, 0, 0);
    // Waiting for the first request makes sure the analysis is really inside a lookup. Closing
    // earlier would test a different moment, such as the indexing of the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stand_in_.requests().empty(); }, 30000));
    ASSERT_TRUE(organizer_->is_busy());

    DialogRecorder dialogs;
    // The first close is answered with No and must be refused; the second is answered with Yes and
    // must stop the analysis and go through.
    dialogs.yes_no_answers = {false, true};
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].title, t("app.close_blocked.title"));
    EXPECT_EQ(dialogs.shown[0].text, t("app.close_stop.library_organizer_analysis"));
    EXPECT_TRUE(organizer_->analysis_run().analysis_running()) << "No leaves the analysis running";

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(window_->close());
    EXPECT_LT(clock.elapsed(), 5000) << "the stop does not wait for the stalled answer";
    EXPECT_FALSE(window_->isVisible());
    // Gives a late result time to arrive before the rows are read. They must equal the first batch
    // exactly, so the stopped run has neither added to it nor replaced it.
    QTest::qWait(50);
    EXPECT_EQ(stored_rows(), first_batch);
}

TEST_F(LibraryOrganizerPageDatabaseTest, ASecondAnalysisOfAnAnalysedFolderSaysSo) {
    LibraryOrganizerWidget& page = open_page(settings());
    index_sources({QStringLiteral("01.mid")});
    trigger(page, 0, 0);
    // Both conditions are needed: the page must be idle and the run must have nothing left to
    // stop. The first run has to finish completely, or the second would not find the folder
    // analysed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page.is_busy() && !page.analysis_run().can_stop(); }, 60000));
    trigger(page, 0, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page.is_busy() && !page.analysis_run().can_stop(); }, 60000));
    // The expected text is cut at its first opening parenthesis and only the part before it is
    // compared, so an elapsed time after it may differ from 0:00.
    EXPECT_TRUE(page.status_text().startsWith(t("library_organizer.status.musicbrainz_all_analysed",
                                                {{"target", 50}, {"elapsed", "0:00"}})
                                                  .section(u'(', 0, 0)))
        << page.status_text().toStdString();
}

// Goes through three states of the source folder: not set, set but missing, and present but empty.
// The first two are refused at once; the last one starts a real search of the folder.
TEST_F(LibraryOrganizerPageDatabaseTest,
       AnalysisChecksTheSourceFolderAndIndexesAnEmptyOneEachTime) {
    LibraryOrganizerWidget& page = open_page(settings({{"midi_source_root", ""}}));
    trigger(page, 0, 0);
    EXPECT_EQ(page.current_mode(), "musicbrainz");
    EXPECT_EQ(page.status_text(), t("library_organizer.status.no_midi_source_root"));

    const QString missing = env_.work() + "/nowhere";
    // The setting is given with quotes around it and a slash at the end, yet the message must show
    // the bare path. The page thus tidies the value before it checks and displays it.
    page.update_settings(settings({{"midi_source_root", ss("\"" + missing + "/\"")}}));
    trigger(page, 0, 0);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.midi_source_root_missing", {{"path", missing}}));
    EXPECT_FALSE(page.is_busy());

    QDir().mkpath(source_root());
    page.update_settings(settings({{"midi_source_root", ss(source_root() + "/")}}));
    // The second round starts with the root already recorded as refreshed. It must search again
    // all the same, so files added to a folder that was empty before can be found.
    for (int start = 0; start < 2; ++start) {
        trigger(page, 0, 0);
        EXPECT_TRUE(page.is_busy());
        EXPECT_EQ(page.status_text(), t("library_organizer.status.source_discovery_running",
                                        {{"path", source_root()}}));
        ASSERT_TRUE(wait_until_idle(page));
        EXPECT_EQ(page.status_text(),
                  t("library_organizer.status.source_discovery_no_supported_files",
                    {{"path", source_root()}}));
        // The root is recorded without the trailing slash it had in the setting, so a lookup has
        // to use the tidied form. With no files found, no analysis follows the search.
        EXPECT_TRUE(page.analysis_run().source_index_refreshed_roots().contains(source_root()));
        EXPECT_FALSE(page.analysis_run().analysis_running());
    }
}

// Progress can arrive faster than it is worth painting, so a map is held until the timer's next
// repaint and a newer one replaces it. The test calls the flush itself instead of waiting for the
// 500 ms timer.
TEST_F(LibraryOrganizerPageDatabaseTest, AnalysisProgressPaintsOnlyTheLatestMapPerRepaint) {
    LibraryOrganizerWidget& page = open_page(settings());
    OrganizerAnalysisRun& run = page.analysis_run();
    EXPECT_EQ(run.progress_timer().interval(), 500);
    // The completed count is one less than the scanned count, as the file being looked at is not
    // finished. The progress bar value below follows from this: 3 scanned gives 2.
    auto map = [&](const char* phase, const QString& filename, int scanned) {
        return MusicBrainzAnalysisProgress{.phase = phase,
                                           .scanned = scanned,
                                           .completed = scanned - 1,
                                           .target = 4,
                                           .filename = filename,
                                           .artist = "A",
                                           .title = "T",
                                           .auto_safe = 1,
                                           .needs_review = 2,
                                           .skipped = 0};
    };
    run.update_musicbrainz_progress(map("started", "", 0));
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.musicbrainz_progress_scanning", {{"scanned", 0},
                                                                           {"target", 4},
                                                                           {"filename", ""},
                                                                           {"auto_safe", 1},
                                                                           {"needs_review", 2},
                                                                           {"skipped", 0}}))
        << "the start is painted at once";

    const QString long_name(50, QLatin1Char('n'));
    // Two maps arrive with no event loop turn between them, so the timer cannot fire and the
    // status line keeps its old text. The flush then paints the second map; the first is never
    // shown.
    run.update_musicbrainz_progress(map("lookup", "first.mid", 1));
    run.update_musicbrainz_progress(map("lookup", long_name, 3));
    EXPECT_FALSE(page.status_text().contains("first.mid")) << "nothing painted before the repaint";
    run.flush_pending_musicbrainz_progress();
    EXPECT_EQ(page.status_text(), t("library_organizer.status.musicbrainz_progress_lookup",
                                    {{"scanned", 3},
                                     {"target", 4},
                                     {"filename", QString(43, QLatin1Char('n')) + QChar(0x2026)},
                                     {"artist", "A"},
                                     {"title", "T"},
                                     {"auto_safe", 1},
                                     {"needs_review", 2},
                                     {"skipped", 0}}));
    EXPECT_EQ(page.progress_bar().maximum(), 4);
    EXPECT_EQ(page.progress_bar().value(), 2);
    const QString painted = page.status_text();
    run.flush_pending_musicbrainz_progress();
    EXPECT_EQ(page.status_text(), painted) << "a map is painted once";
}

// Both helpers are static and need neither a page nor a database, so this is a plain test without
// a fixture.
TEST(LibraryOrganizerProgressTextTest, ShortensTextsAndWritesElapsedTimes) {
    const QString fifty(50, QLatin1Char('x'));
    // The limit includes the ellipsis: at 44, a text of 50 keeps 43 characters and the ellipsis is
    // the 44th.
    EXPECT_EQ(OrganizerAnalysisRun::compact_progress_text(fifty, 44),
              QString(43, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(OrganizerAnalysisRun::compact_progress_text("  short  ", 44), "short");
    // At a limit as small as 3 the text is simply cut, without an ellipsis.
    EXPECT_EQ(OrganizerAnalysisRun::compact_progress_text("abcdef", 3), "abc");
    // Cutting to 5 characters gives "abc" and two blanks. The blanks are dropped before the
    // ellipsis is added, so the result is shorter than the limit of 6.
    EXPECT_EQ(OrganizerAnalysisRun::compact_progress_text("abc   defgh", 6),
              "abc" + QString(QChar(0x2026)));
    // Seconds are rounded before they are split, so 59.6 becomes 60 and shows as 1:00, not 0:60.
    // The tie 2.5 goes down to 2, which std::round would not do. Hours appear only when needed:
    // 3725 is 1 hour, 2 minutes and 5 seconds. Negative times show as 0:00.
    const std::vector<std::pair<double, QString>> elapsed{{0.4, "0:00"},     {65, "1:05"},
                                                          {3725, "1:02:05"}, {59.6, "1:00"},
                                                          {2.5, "0:02"},     {-3, "0:00"}};
    for (const auto& [seconds, text] : elapsed)
        EXPECT_EQ(OrganizerAnalysisRun::format_elapsed_seconds(seconds), text) << seconds;
}

} // namespace
