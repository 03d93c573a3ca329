/*
 * Runs the search, device and failed-files pages against a database of five indexed files. A test
 * builds a page, starts a load by key press, button or call, waits until loading ends, and then
 * compares rows, cells, banner text and emitted signals. Ticks live in the page's model, and both
 * the queue and the play actions read them. Files sit on disk as well as in the database, so a
 * test can remove one and still find its row. Most expectations name rows by number and so depend
 * on the order in which the pages list names.
 */
#include "app/database/database_manager.h"
#include "app/gui/source/failed_files_widget.h"
#include "app/gui/source/hardware_widget.h"
#include "app/gui/source/search_widget.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/source/review_queue_store.h"
#include "support/gui/source_page_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Reads the loaded rows in page order, so comparing the result checks the sorting as well as the
// matches.
QStringList shown_names(const SourceListPage& page) {
    QStringList names;
    for (const SqlRow& row : page.current_rows())
        names.append(row.value(u"filename"_s).toString());
    return names;
}

// The macro keeps processing events while it waits, for at most 10 seconds. Rows must not be read
// before this returns, since a load may still be running.
void wait_for_rows(const SourceListPage& page) {
    QTRY_VERIFY_WITH_TIMEOUT(!page.is_loading(), 10000);
}

class SourceListPagesTest : public test::SourcePageTest {
protected:
    // The names sort by character code: digits, then capitals, then small letters, with X before
    // the underscore. That gives 50%.mid, B.mid, Song.MID, aXb.mid, a_b.mid, the row numbers 0 to
    // 4 used below.
    SourceListPagesTest() {
        index_files({u"a_b.mid"_s, u"aXb.mid"_s, u"50%.mid"_s, u"B.mid"_s, u"sub/Song.MID"_s});
    }

    // The callback stands in for the lookup of archived originals: it knows an archive path for
    // B.mid and answers nullopt for other paths, so both outcomes can be tested.
    std::unique_ptr<SearchWidget> search_page(Json settings = Json::object()) {
        auto page = std::make_unique<SearchWidget>(
            settings, database_manager(),
            [this](const QString& path) -> std::optional<ArchivedSourceAction> {
                if (path != source_path(u"B.mid"_s))
                    return std::nullopt;
                ArchivedSourceAction archived;
                archived.archive_path = u"/archive/B.mid"_s;
                return archived;
            });
        // Watches the model for broken index or signal rules during the whole test. It has no
        // parent, so the fixture's pointer is its sole owner and has to keep it alive.
        tester_ = std::make_unique<QAbstractItemModelTester>(page->model());
        return page;
    }
    // Goes through the field and the Return key as a user would, and returns after the load so
    // that callers can read rows at once.
    void search(SearchWidget& page, const QString& text) {
        page.search_field()->setText(text);
        QTest::keyClick(page.search_field(), Qt::Key_Return);
        wait_for_rows(page);
    }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(SourceListPagesTest, SearchFindsNamesLiterallyOffTheWindowThreadWithinTheLimit) {
    auto page = search_page({{"search_result_limit", 3}});
    // The summary stands in the banner before the first search, with zero counts. Banner text is
    // HTML, so the expected words are escaped before they are looked for.
    EXPECT_EQ(page->status_banner()->text().contains(
                  t(u"search.status.summary"_s,
                    {{u"rows"_s, u"0"_s}, {u"selected"_s, u"0"_s}, {u"queue"_s, u"0"_s}})
                      .toHtmlEscaped()),
              true);
    search(*page, u"a_b"_s);
    EXPECT_EQ(shown_names(*page), QStringList({u"aXb.mid"_s, u"a_b.mid"_s}));
    search(*page, u"50%"_s);
    EXPECT_EQ(shown_names(*page), QStringList({u"50%.mid"_s}));
    // Five names contain "mid" in some case, but the limit of 3 keeps the first three in sorted
    // order; aXb.mid and a_b.mid fall away.
    search(*page, u"MID"_s);
    EXPECT_EQ(shown_names(*page), QStringList({u"50%.mid"_s, u"B.mid"_s, u"Song.MID"_s}));
    EXPECT_EQ(page->model()->data(page->model()->index(0, 3)), u"PENDING"_s);
    EXPECT_TRUE(page->model()->data(page->model()->index(0, 2)).toString().endsWith(u" KB"_s));
    EXPECT_TRUE(page->rows_loaded_once());
    EXPECT_FALSE(page->offers(PageWidget::Offer::LoadRows));
}

TEST_F(SourceListPagesTest, TickedRowsGoToTheReviewQueueAndARepeatCountsAsUpdated) {
    auto page = search_page();
    // An empty search text lists all five files.
    search(*page, QString());
    QSignalSpy queue_changed(page.get(), &PageWidget::queue_changed);
    // With nothing ticked the action explains itself in the banner and must not announce a queue
    // change.
    page->add_selected_to_review_queue();
    EXPECT_TRUE(page->status_banner()->text().contains(t(u"table_actions.no_rows_selected"_s)));
    EXPECT_EQ(queue_changed.count(), 0);

    page->model()->set_ticked(0, true);
    page->model()->set_ticked(2, true);
    page->add_selected_to_review_queue();
    // The first call cleared its ticks. Had rows 0 and 2 stayed ticked, this second call would
    // process two rows instead of the one expected below.
    page->model()->set_ticked(0, true);
    page->add_selected_to_review_queue();
    // One signal for each of the two calls that had ticked rows, none for the empty one.
    EXPECT_EQ(queue_changed.count(), 2);
    EXPECT_EQ(page->model()->ticked_count(), 0);
    // Row 0 is already queued, so the repeat counts as updated 1 and added 0, and the queue stays
    // at 2.
    EXPECT_TRUE(page->status_banner()->text().contains(
        t(u"search.status.added_to_queue_detailed"_s, {{u"processed"_s, u"1"_s},
                                                       {u"added"_s, u"0"_s},
                                                       {u"updated"_s, u"1"_s},
                                                       {u"failed"_s, u"0"_s},
                                                       {u"queue"_s, u"2"_s}})
            .toHtmlEscaped()));
    // Reads the queue back through a separate store, so the check rests on what was saved and not
    // on the page's own counts.
    const auto records = ReviewQueueStore(database_manager()).get_review_queue_records();
    ASSERT_EQ(records.size(), 2u);
    for (const SqlRow& record : records) {
        EXPECT_EQ(record.value(u"reason"_s), REVIEW_REASON_MANUAL);
        EXPECT_EQ(record.value(u"source"_s), REVIEW_SOURCE_SEARCH);
    }
}

TEST_F(SourceListPagesTest, PlayTakesTheUpperTickedRowAndExplainsMovedOrMissingFiles) {
    auto page = search_page();
    search(*page, QString());
    // Neither a tick nor a highlighted row exists yet, so there is nothing to play.
    page->play_selected();
    EXPECT_TRUE(page->status_banner()->text().contains(t(u"midi_player.no_file_selected"_s)));

    // Rows: 50%.mid, B.mid, Song.MID, aXb.mid, a_b.mid.
    page->table()->selectRow(4);
    // Row 4 is highlighted, yet ticks take precedence. Of the ticked rows 3 and 2 the upper one
    // plays, although it was ticked last.
    page->model()->set_ticked(3, true);
    page->model()->set_ticked(2, true);
    page->play_selected();
    EXPECT_EQ(played_files(), QStringList({source_path(u"sub/Song.MID"_s)}));

    // The files leave the disk but not the database, so their rows stay on the page and can still
    // be ticked.
    ASSERT_TRUE(QFile::remove(source_path(u"B.mid"_s)));
    ASSERT_TRUE(QFile::remove(source_path(u"a_b.mid"_s)));
    page->model()->set_all_ticked(false);
    page->model()->set_ticked(1, true);
    page->play_selected();
    // The lookup knows B.mid, so the message names its archive path.
    EXPECT_TRUE(page->status_banner()->text().contains(
        t(u"search.playback.source_archived"_s,
          {{u"filename"_s, u"B.mid"_s}, {u"archive_path"_s, u"/archive/B.mid"_s}})
            .toHtmlEscaped()));
    // Row 1 has to be unticked first: as the upper row it would be chosen again instead of row 4.
    page->model()->set_all_ticked(false);
    page->model()->set_ticked(4, true);
    page->play_selected();
    // For a_b.mid the lookup answers nullopt, which leads to the message with the missing path.
    EXPECT_TRUE(page->status_banner()->text().contains(
        t(u"search.playback.source_missing"_s, {{u"path"_s, source_path(u"a_b.mid"_s)}})
            .toHtmlEscaped()));
    EXPECT_EQ(played_files().size(), 1) << "the playing file goes on";
}

TEST_F(SourceListPagesTest, DoubleClickOpensTheDetailExceptOnTheTickBoxColumn) {
    auto page = search_page();
    search(*page, u"song"_s);
    QSignalSpy selected(page.get(), &PageWidget::file_selected);
    // The signal is emitted directly with row and column. Column 0 holds the tick box, where a
    // double click must not open anything.
    emit page->table()->cell_double_clicked(0, 0);
    EXPECT_EQ(selected.count(), 0);
    emit page->table()->cell_double_clicked(0, 1);
    ASSERT_EQ(selected.count(), 1);
    // The signal carries the full path, including the subfolder, not just the name shown in the
    // table.
    EXPECT_EQ(selected[0][0].toString(), source_path(u"sub/Song.MID"_s));
}

TEST_F(SourceListPagesTest, SpaceTicksTheCurrentRowAndReturnOpensIt) {
    auto page = search_page();
    search(*page, QString());
    page->show();
    ResultTableView* table = page->table();
    QSignalSpy selected(page.get(), &PageWidget::file_selected);
    // Rows: 50%.mid, B.mid, Song.MID, aXb.mid, a_b.mid; the current cell outside the tick boxes.
    table->setCurrentIndex(page->model()->index(1, 3));
    // Space works from a cell outside the tick box column. One ticked row of five puts the
    // select-all box in its partial state.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(page->model()->ticked_rows(), std::vector<int>{1});
    EXPECT_EQ(page->select_all()->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(page->status_banner()->text().contains(
        t(u"search.status.summary"_s,
          {{u"rows"_s, u"5"_s}, {u"selected"_s, u"1"_s}, {u"queue"_s, u"0"_s}})
            .toHtmlEscaped()));
    // A second Space takes the tick away again, which also resets the select-all box.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(page->model()->ticked_count(), 0);
    EXPECT_EQ(page->select_all()->checkState(), Qt::Unchecked);

    // On the tick box itself Space ticks once, as a click does.
    table->setCurrentIndex(page->model()->index(2, 0));
    // Here both the cell's own toggle and the row shortcut could react. Two toggles would cancel
    // out and leave no ticked row, so finding row 2 ticked proves a single one.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(page->model()->ticked_rows(), std::vector<int>{2});
    EXPECT_EQ(selected.count(), 0);

    // Return and the keypad's Enter are different keys in Qt; both have to open the row.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(table, key);
    ASSERT_EQ(selected.count(), 2) << "Return opens the row even from its tick box";
    EXPECT_EQ(selected[0][0].toString(), source_path(u"sub/Song.MID"_s));
    EXPECT_EQ(selected[1][0].toString(), source_path(u"sub/Song.MID"_s));
}

TEST_F(SourceListPagesTest, TabGoesFromTheSearchFieldThroughTheControlsToTheResults) {
    // In a window the chain goes on past the page, as it does to the next page and the sidebar.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto page = search_page();
    layout->addWidget(page.get());
    // Adding the page to the layout made the window its parent. The guard is declared last and so
    // runs first on exit, leaving the unique pointer as the page's sole owner before either is
    // destroyed.
    const auto release = qScopeGuard([&] { page->setParent(nullptr); });
    layout->addWidget(new QPushButton(u"after the page"_s));
    window.show();
    window.activateWindow();
    // Qt reports no focus widget while no window is active, so the walk cannot start earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->search_field()->setFocus();
    QList<QWidget*> visited{QApplication::focusWidget()};
    // The bound of 12 ends the walk if Tab never reaches the table; the visited list then fails
    // the comparison instead of looping forever.
    while (visited.size() < 12 && QApplication::focusWidget() != page->table()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    QList<QWidget*> drawn;
    // Tab skips disabled and hidden widgets, so the expected chain leaves them out too, keeping
    // the order of this list.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             page->search_field(), page->search_button(), page->playback()->play_button,
             page->playback()->pause_button, page->playback()->stop_button,
             page->add_to_queue_button(), page->select_all(), page->table()})
        if (widget->isEnabled() && widget->isVisible()) // pause needs a platform that pauses
            drawn.append(widget);
    EXPECT_EQ(visited, drawn);
}

TEST_F(SourceListPagesTest, StoredNumbersShowWithoutTheTracesOfBinaryArithmetic) {
    // Both values carry binary rounding: 0.1 + 0.2 is stored as 0.30000000000000004. The cells
    // must show 0.68 and 0.3.
    run_sql(u"UPDATE files SET quality_score = 0.6799999999999999, "
            u"arrangement_density = 0.1 + 0.2 WHERE filename = 'B.mid'"_s);
    auto page = search_page();
    search(*page, u"B.mid"_s);
    // Matching ignores case, so "B.mid" also finds aXb.mid and a_b.mid. B.mid sorts first, hence
    // the check of entry 0 alone.
    ASSERT_EQ(shown_names(*page).value(0), u"B.mid"_s);
    EXPECT_EQ(page->model()->data(page->model()->index(0, 4)), u"0.68"_s);
    EXPECT_EQ(page->model()->data(page->model()->index(0, 5)), u"0.3"_s);
}

TEST_F(SourceListPagesTest, DevicePageLoadsTheChosenFlagOnlyWhenAsked) {
    run_sql(u"UPDATE files SET gs_detected = 1, manufacturer_names = '[\"Roland\"]' "
            u"WHERE filename IN ('B.mid', 'aXb.mid')"_s);
    HardwareWidget page(Json::object(), database_manager());
    QAbstractItemModelTester tester(page.model());
    EXPECT_TRUE(page.needs_first_load());
    page.device_choice()->setCurrentText(u"GS"_s);
    EXPECT_TRUE(page.current_rows().empty()) << "changing the choice does not load";
    page.load_button()->click();
    wait_for_rows(page);
    EXPECT_EQ(shown_names(page), QStringList({u"B.mid"_s, u"aXb.mid"_s}));
    // The manufacturer list is shown as the stored JSON text, brackets and quotes included.
    EXPECT_EQ(page.model()->data(page.model()->index(0, 2)), u"[\"Roland\"]"_s);
    EXPECT_TRUE(page.status_banner()->text().startsWith(u"<b>"_s));
    EXPECT_TRUE(page.status_banner()->text().contains(
        t(u"hardware.status.summary"_s, {{u"filter"_s, u"GS"_s},
                                         {u"rows"_s, u"2"_s},
                                         {u"selected"_s, u"0"_s},
                                         {u"queue"_s, u"0"_s}})
            .toHtmlEscaped()));
    // A changed limit makes the loaded rows outdated, so the page asks for a load again. With
    // limit 1, B.mid remains as the first of the two matches.
    page.update_settings({{"hardware_result_limit", 1}});
    EXPECT_TRUE(page.needs_first_load());
    page.load_rows();
    wait_for_rows(page);
    EXPECT_EQ(shown_names(page), QStringList({u"B.mid"_s}));
}

TEST_F(SourceListPagesTest, FailuresPageQueuesItsRowsAsDeepAnalysisFailures) {
    run_sql(u"UPDATE files SET deep_analysis_status = 'FAILED', deep_analysis_error = "
            u"'<b>ValueError</b>' WHERE filename = 'aXb.mid'"_s);
    FailedFilesWidget page(Json::object(), database_manager());
    QAbstractItemModelTester tester(page.model());
    page.refresh_button()->click();
    wait_for_rows(page);
    ASSERT_EQ(shown_names(page), QStringList({u"aXb.mid"_s}));
    // The model hands out the error text unchanged, angle brackets included.
    EXPECT_EQ(page.model()->data(page.model()->index(0, 2)), u"<b>ValueError</b>"_s);
    page.model()->set_ticked(0, true);
    page.add_selected_to_review_queue();
    const auto records = ReviewQueueStore(database_manager()).get_review_queue_records();
    ASSERT_EQ(records.size(), 1u);
    // The same queue action as on the search page, but this page records its own reason and
    // source.
    EXPECT_EQ(records[0].value(u"reason"_s), REVIEW_REASON_DEEP_ANALYSIS_FAILED);
    EXPECT_EQ(records[0].value(u"source"_s), REVIEW_SOURCE_DEEP_FAILED);
}

TEST_F(SourceListPagesTest, AFailedReadKeepsTheRowsAndEndsTheLoadingState) {
    HardwareWidget page(Json::object(), database_manager());
    // Nothing matches yet, so an empty result also counts as a finished load.
    page.load_rows();
    wait_for_rows(page);
    ASSERT_EQ(page.current_rows().size(), 0u);
    page.device_choice()->setCurrentText(u"Yamaha"_s);
    run_sql(u"UPDATE files SET yamaha_detected = 1"_s);
    page.load_rows();
    wait_for_rows(page);
    ASSERT_EQ(page.current_rows().size(), 5u);
    // Takes away a column the page's query reads, so the next load fails in the database.
    run_sql(u"ALTER TABLE files RENAME COLUMN detected_modes TO modes_gone"_s);
    page.load_rows();
    wait_for_rows(page);
    // The five rows of the previous load survive the failure, and the wait above could end because
    // loading was switched off.
    EXPECT_EQ(page.current_rows().size(), 5u);
    EXPECT_TRUE(page.status_banner()->text().contains(u"OperationalError"_s));
}

} // namespace
} // namespace vq
