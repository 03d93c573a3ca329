/*
 * Exercises the organizer page together with its engines: analysis, stored batches, review
 * approvals and the archive of source files. Tests trigger the page's menu actions by position and
 * then look at its mode, rows and status text, often checking the database or the disk as well.
 * Longer actions leave the GUI thread, so the page is busy after the trigger and a test must wait
 * until it is idle before reading results. A dialog recorder supplies the yes or no answers and
 * keeps the texts of the questions.
 */
#include "app/database/database_manager.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_analysis_run.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/shell/language_service.h"
#include "app/source/manual_corrections_service.h"
#include "support/core/musicbrainz_stand_in.h"
#include "support/gui/library_organizer_page_fixture.h"
#include "support/gui/recording_dialog_provider.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// The page over the engines of the analysis, the review approvals and the MIDI Archive.
using namespace vq;
using namespace vq::test;

namespace {

// Follows one start through its two phases, then starts again to show that the first phase is
// skipped for a folder already indexed in this session of the page.
TEST_F(LibraryOrganizerPageTest,
       AnalysisIndexesTheFolderFirstThenRunsAgainstTheServiceAndStoresABatch) {
    test::MusicBrainzStandIn stand_in;
    test::install_database_with_musicbrainz_root(env_, stand_in.root());
    test::write_file(source_root() + "/Queen - Bohemian Rhapsody.mid", midi_bytes("queen"));
    test::write_file(source_root() + "/Abba - Waterloo.kar", midi_bytes("abba"));
    LibraryOrganizerWidget& page =
        open_page(settings({{"library_organizer_analysis_batch_size", 2}}));

    trigger(page, 0, 0);
    EXPECT_TRUE(page.is_busy()) << "the ingest runs first, off the GUI thread";
    EXPECT_TRUE(page.analysis_run().ingest_running());
    // The page stays busy across the change from ingest to analysis, so waiting for idle would
    // miss this moment. The test waits for the second phase itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.analysis_run().analysis_running(); }, 60000))
        << page.status_text().toStdString();
    EXPECT_TRUE(page.is_busy());
    EXPECT_FALSE(page.workflow_button(0)->isEnabled());
    // The set of refreshed roots is what lets the second start below go directly to the analysis.
    EXPECT_TRUE(page.analysis_run().source_index_refreshed_roots().contains(source_root()));
    ASSERT_TRUE(wait_until_idle(page, 120000));

    // The summary comes from the database, so the row count and batch id on the page are compared
    // with what was really stored.
    const auto batch = organizer_engines::get_latest_analysis_preview_summary(database_manager());
    ASSERT_TRUE(batch) << page.status_text().toStdString();
    EXPECT_EQ(batch->row_count, page.row_count());
    EXPECT_EQ(page.current_mode(), "musicbrainz");
    EXPECT_TRUE(page.status_text().contains(batch->batch_id)) << page.status_text().toStdString();
    EXPECT_FALSE(stand_in.requests().empty()) << "the lookups went to the local service";
    EXPECT_TRUE(page.progress_bar().isHidden());

    // A second start goes straight to the analysis: the folder is already known as indexed.
    stand_in.clear_requests();
    trigger(page, 0, 0);
    EXPECT_TRUE(page.analysis_run().analysis_running());
    EXPECT_FALSE(page.analysis_run().ingest_running());
    ASSERT_TRUE(wait_until_idle(page, 120000));

    // Loads the stored batch instead of computing one. The second run covered the same two files,
    // so the row count still equals that of the first batch.
    trigger(page, 0, 1); // last analysis
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_EQ(page.row_count(), batch->row_count);
}

TEST_F(LibraryOrganizerPageDatabaseTest, ApprovesARowAndSwitchesTheApprovalAfterAQuestion) {
    index_sources({"waterloo.kar"});
    LibraryOrganizerWidget& page = open_page(settings());
    page.configure_view(OrganizerView::MusicBrainz);
    // The row is filled in by hand, so no lookup service is needed. Its own artist is empty while
    // the matched name is ABBA, and the approval must take the matched name. Members not named
    // here keep their default values.
    page.fill_analysis_rows({{.resolver_status = "NEEDS_REVIEW",
                              .selected_direction = "TITLE_ONLY",
                              .filename = "waterloo.kar",
                              .selected_artist = "",
                              .selected_title = "Waterloo",
                              .matched_artist_name = "ABBA",
                              .musicbrainz_match_status = "POSSIBLE",
                              .resolver_reason = "title only",
                              .file_path = source_root() + "/waterloo.kar"}});
    page.select_row(0);
    // Approving the same row twice gives the same message both times. The approvals view below
    // then has one entry, which shows that the second approval replaced the first.
    for (int approval = 0; approval < 2; ++approval) {
        trigger(page, 2, 2);
        EXPECT_EQ(page.status_text(), t("library_organizer.status.review_row_approved",
                                        {{"artist", "ABBA"}, {"title", "Waterloo"}}));
    }
    EXPECT_TRUE(page.details_text().contains(t("library_organizer.review_details.approved",
                                               {{"artist", "ABBA"}, {"title", "Waterloo"}})));

    test::DialogRecorder dialogs;
    trigger(page, 2, 3); // show approvals: the one approval, rewritten
    EXPECT_EQ(page.current_mode(), "approvals");
    ASSERT_EQ(page.row_count(), 1);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_approvals_loaded",
                                    {{"total", 1}, {"approved", 1}, {"inactive", 0}}));
    // Approving an entry that is already approved changes nothing and asks nothing; the final
    // count of two dialogs includes only the two deactivation questions.
    trigger(page, 2, 5);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_approval_already_approved"));

    // The answers are used in order: the first deactivation is declined and leaves the row
    // Approved, the second is accepted.
    dialogs.yes_no_answers = {false, true};
    trigger(page, 2, 4);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.review_approval_deactivate_cancelled"));
    EXPECT_EQ(cell(page.model(), 0, 0), "Approved");
    trigger(page, 2, 4);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_approval_deactivated",
                                    {{"artist", "ABBA"}, {"title", "Waterloo"}}));
    // A deactivated approval stays in the list with another state; the row is not deleted.
    EXPECT_EQ(cell(page.model(), 0, 0), "Inactive");
    EXPECT_EQ(dialogs.shown.back().text,
              t("library_organizer.deactivate_review_approval.confirm_message",
                {{"artist", "ABBA"}, {"title", "Waterloo"}, {"filename", "waterloo.kar"}}));
    trigger(page, 2, 4);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_approval_already_inactive"));
    EXPECT_EQ(dialogs.shown.size(), 2u) << "an inactive approval asks nothing";

    trigger(page, 4, 6); // clearing the approvals view keeps the approvals
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_approvals_cleared"));
    // Loading the view again brings the entry back, so clearing emptied the table and not the
    // stored data.
    trigger(page, 2, 3);
    EXPECT_EQ(page.row_count(), 1);
}

// Stored rows come back as the rows that were saved, none and 0.0 included, and the backlog row
// the page shows is the one it approves.
TEST_F(LibraryOrganizerPageDatabaseTest, StoredRowsReadBackWholeAndTheShownRowIsTheOneApproved) {
    // The three rows cover the cases that are easy to lose in storage: a score of 0.95, no score
    // at all and a score of 0.0, as well as spaces at the start of a file name and around a title.
    const std::vector<AnalysisPreviewRow> rows{
        {"f-1", "AUTO_SAFE", "ARTIST_TITLE", "abba - waterloo.kar", "Abba", "Waterloo", "ABBA",
         "EXACT", 0.95, "Selected ARTIST_TITLE.", "/m/abba - waterloo.kar", "v6", "v8"},
        {"f-2", "NEEDS_REVIEW", "TITLE_ONLY", "  dancing queen.mid", "Unknown", " Dancing Queen ",
         std::nullopt, "NO_MATCH", std::nullopt, "title only", "/m/  dancing queen.mid", "v6",
         "v8"},
        {"f-3", "SKIPPED", "NO_CANDIDATE", "01.mid", "", "", std::nullopt, "NOT_TESTED", 0.0, "",
         "/m/01.mid", "v6", "v8"}};
    DatabaseManager& database = database_manager();
    organizer_engines::save_analysis_preview_rows(database, rows);
    // Comparing the vectors checks the order of the rows as well as their content.
    EXPECT_EQ(organizer_engines::load_analysis_preview_rows(database), rows);
    // Each filter picks one row by its status: NEEDS_REVIEW for the backlog and AUTO_SAFE for the
    // copy list. The SKIPPED row belongs to neither.
    EXPECT_EQ(organizer_engines::load_needs_review_backlog_rows(database),
              std::vector<AnalysisPreviewRow>{rows[1]});
    EXPECT_EQ(organizer_engines::load_open_auto_safe_copy_rows(database),
              std::vector<AnalysisPreviewRow>{rows[0]});

    LibraryOrganizerWidget& page = open_page(settings());
    trigger(page, 0, 1); // last analysis
    EXPECT_TRUE(page.is_busy()) << "stored rows are read off the GUI thread";
    ASSERT_TRUE(wait_until_idle(page));
    ASSERT_EQ(page.row_count(), 3);
    // A missing score shows as an empty cell and a zero score as "0.0", so the two stay
    // distinguishable in the table.
    EXPECT_EQ(cell(page.model(), 0, 7), "0.95");
    EXPECT_EQ(cell(page.model(), 1, 7), "");
    EXPECT_EQ(cell(page.model(), 2, 7), "0.0");

    trigger(page, 2, 0); // review backlog
    ASSERT_TRUE(wait_until_idle(page));
    ASSERT_EQ(page.row_count(), 1);
    EXPECT_EQ(cell(page.model(), 0, 1), "  dancing queen.mid");
    // The backlog holds only f-2, so approving now must store that record and not the first row of
    // the batch loaded before.
    trigger(page, 2, 2);
    const auto approvals = organizer_engines::list_review_approvals(database, 10);
    ASSERT_EQ(approvals.size(), 1u);
    const ReviewApprovalRecord& approval = approvals.front();
    EXPECT_EQ(approval.source_file_id, "f-2");
    // The path keeps its leading spaces because it has to match the file on disk, while the title
    // " Dancing Queen " is trimmed for the approval.
    EXPECT_EQ(approval.source_path, "/m/  dancing queen.mid");
    EXPECT_EQ(approval.approved_artist, "Unknown") << "no MusicBrainz name: the parsed artist";
    EXPECT_EQ(approval.approved_title, "Dancing Queen");
    EXPECT_EQ(approval.matched_artist_name, std::nullopt);
    EXPECT_EQ(approval.confidence_score, std::nullopt);
    EXPECT_EQ(page.status_text(), t("library_organizer.status.review_row_approved",
                                    {{"artist", "Unknown"}, {"title", "Dancing Queen"}}));
}

// The page over one source with a verified copy in the library, planned and copied through
// its menus.
class LibraryOrganizerArchiveTest : public LibraryOrganizerPageDatabaseTest {
protected:
    // Indexes one source, stores a correction that gives it an artist and a title, then runs the
    // plan and the copy. Each step must be idle before the next, since the copy works from the
    // finished plan. EXPECT is used because ASSERT cannot return from a function with a result.
    LibraryOrganizerWidget& page_with_verified_copy() {
        index_sources({"keep/song one.mid"});
        EXPECT_TRUE(ManualCorrectionsService(database_manager())
                        .save_manual_correction_for_path(source_root() + "/keep/song one.mid",
                                                         "The Band", "First Song")
                        .success);
        LibraryOrganizerWidget& page = open_page(settings());
        trigger(page, 3, 0);
        EXPECT_TRUE(wait_until_idle(page));
        trigger(page, 4, 5);
        EXPECT_TRUE(wait_until_idle(page));
        return page;
    }
};

// Walks one source through listing, a declined move, an accepted move, and finally deletion from
// the archive. The page is reused throughout, so each stage starts from the view the previous one
// left.
TEST_F(LibraryOrganizerArchiveTest, MovesVerifiedSourcesIntoTheArchiveAndDeletesTickedFiles) {
    const QString source = source_root() + "/keep/song one.mid";
    LibraryOrganizerWidget& page = page_with_verified_copy();

    test::DialogRecorder dialogs;
    trigger(page, 4, 1);
    EXPECT_TRUE(page.is_busy()) << "the candidates are read off the GUI thread";
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_EQ(page.current_mode(), "source_archive");
    ASSERT_EQ(page.row_count(), 1);
    EXPECT_EQ(cell(page.model(), 0, 0), "Ready");
    EXPECT_EQ(cell(page.model(), 0, 2), "Yes");

    dialogs.yes_no_answers = {false, true};
    // The action reads the candidates again before it asks, which is why no dialog exists right
    // after the trigger. The question appears later, and the first answer declines it.
    trigger(page, 4, 2);
    EXPECT_TRUE(page.is_busy()) << "the candidates are read off the GUI thread";
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_EQ(page.status_text(), t("library_organizer.status.source_archive_cancelled"));
    EXPECT_TRUE(QFile::exists(source));
    trigger(page, 4, 2);
    // Waiting for the second question instead of idle catches the page between the confirmation
    // and the end of the move, when it must still be busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown.size() == 2u; }));
    EXPECT_EQ(dialogs.shown[1].text,
              t("library_organizer.archive_verified_source_files.confirm_message",
                {{"count", "1"}, {"total", "1"}, {"archive_root", archive_root()}}));
    EXPECT_TRUE(page.is_busy()) << "moving runs off the GUI thread";
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_FALSE(QFile::exists(source));
    // The path below the source root, here the keep folder, is preserved inside the archive.
    EXPECT_TRUE(QFile::exists(archive_root() + "/keep/song one.mid"));
    EXPECT_EQ(page.current_mode(), "source_archive");
    EXPECT_EQ(page.row_count(), 0);
    EXPECT_EQ(
        page.status_text(),
        t("library_organizer.status.source_archive_complete",
          {{"archived", 1}, {"skipped", 0}, {"failed", 0}, {"archive_root", archive_root()}}));

    // Two more files, of 5 and 3 bytes, join the moved one, so the listing must show three.
    test::write_file(archive_root() + "/b.mid", "12345");
    test::write_file(archive_root() + "/c/d.kar", "123");
    trigger(page, 4, 0);
    EXPECT_TRUE(page.is_busy()) << "the archive is listed off the GUI thread";
    EXPECT_EQ(page.status_text(), t("library_organizer.status.midi_archive_files_reading",
                                    {{"archive_root", archive_root()}}));
    ASSERT_TRUE(wait_until_idle(page));
    ASSERT_EQ(page.row_count(), 3);
    // The sum is taken from the listed rows, because the size of the moved file is not written out
    // in this test.
    qint64 total = 0;
    for (const TableRow& row : page.model().rows())
        total += row.value("size_bytes").toLongLong();
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.midi_archive_files_loaded",
                {{"count", 3}, {"total_size", total}, {"archive_root", archive_root()}}));

    trigger(page, 4, 3);
    EXPECT_EQ(page.status_text(),
              t("library_organizer.status.no_archive_files_selected_for_delete"));
    page.select_all_checkbox().click();
    // This file disappears after it was listed and ticked. The question still speaks of 3 files
    // and the listed total, but the result counts 2 deleted and 1 skipped, and its size is 5 bytes
    // smaller.
    ASSERT_TRUE(QFile::remove(archive_root() + "/b.mid"));
    dialogs.yes_no_answers = {true};
    trigger(page, 4, 3);
    EXPECT_EQ(dialogs.shown.back().text,
              t("library_organizer.delete_selected_midi_archive_files.confirm_message",
                {{"count", 3}, {"total_size", total}, {"archive_root", archive_root()}}));
    ASSERT_TRUE(wait_until_idle(page));
    // The skipped file leaves the table as well, since it no longer exists in the archive.
    EXPECT_EQ(page.row_count(), 0);
    EXPECT_FALSE(QFile::exists(archive_root() + "/c/d.kar"));
    EXPECT_EQ(page.status_text(), t("library_organizer.status.archive_delete_complete",
                                    {{"deleted", 2},
                                     {"skipped", 1},
                                     {"failed", 0},
                                     {"total_size", total - 5},
                                     {"archive_root", archive_root()}}));
}

// A source the run cannot move (its archive folder is a link elsewhere) is reported failed and
// stays listed as a candidate: the page never says "archived" for a source still in place.
TEST_F(LibraryOrganizerArchiveTest, SourceTheRunCannotMoveStaysACandidateAndCountsFailed) {
    const QString source = source_root() + "/keep/song one.mid";
    LibraryOrganizerWidget& page = page_with_verified_copy();
    const QString elsewhere = source_root() + "/../elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(archive_root()));
    // The link must be in place before the run. The archive target for this source is keep/song
    // one.mid, so following the link would put the file outside the archive root.
    ASSERT_TRUE(QFile::link(elsewhere, archive_root() + "/keep"));

    test::DialogRecorder dialogs;
    dialogs.yes_no_answers = {true};
    trigger(page, 4, 2);
    // The question comes after the candidates have been read, so the test first waits for it and
    // then for the end of the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }));
    ASSERT_TRUE(wait_until_idle(page));
    EXPECT_EQ(
        page.status_text(),
        t("library_organizer.status.source_archive_complete",
          {{"archived", 0}, {"skipped", 0}, {"failed", 1}, {"archive_root", archive_root()}}));
    EXPECT_TRUE(QFile::exists(source));
    // An empty target folder shows that nothing was written through the link, not even a partial
    // copy.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(page.current_mode(), "source_archive");
    ASSERT_EQ(page.row_count(), 1);
    // Column 4 holds the source path, so the remaining candidate is the very file that could not
    // be moved.
    EXPECT_EQ(cell(page.model(), 0, 4), source);
}

} // namespace
