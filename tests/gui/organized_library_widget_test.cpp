/*
 * Exercises the organized library page on a small folder of files and a real database: scanning,
 * filtering, liking, queueing and adding to the basket. Scans and adds run in the background, so a
 * test starts one and then processes events until the page says it has ended; reading rows earlier
 * would see the old state. Likes, genres and the queue live in the database, and several tests
 * write there directly to set up a state the page must pick up. The genre chooser and the basket
 * are passed in as functions, which lets tests answer a dialog or make an add fail. The last test
 * covers the genre dialog by itself.
 */
#include "app/database/database_manager.h"
#include "app/gui/library/genre_filter_dialog.h"
#include "app/gui/library/organized_file_details_widget.h"
#include "app/gui/library/organized_library_widget.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/organized_library_genre_cache.h"
#include "app/library/playback_queue_store.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "support/core/test_environment.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Row numbers in these tests rely on the three files of SetUp being listed as SOS, Waterloo and
// Yesterday, in rows 0, 1 and 2.
class OrganizedLibraryPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/Library"_s;
        for (const QString& relative :
             {u"Abba/SOS.kar"_s, u"Abba/Waterloo.mid"_s, u"Beatles/Yesterday.mid"_s})
            test::write_file(root_ + u'/' + relative, "MThd");
    }

    // Without a root the setting is left out altogether, which is a different case from a path
    // that doesn't exist. The basket function is left empty by tests that don't add to the basket.
    std::unique_ptr<OrganizedLibraryWidget> make_page(const std::optional<QString>& root,
                                                      AddToFloppyBasket basket = {}) {
        Json settings = Json::object();
        if (root)
            settings[ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY] = ss(*root);
        auto page = std::make_unique<OrganizedLibraryWidget>(settings, std::move(basket));
        // Qt's model tester watches the page's model from before the first load and aborts on a
        // broken model rule, so each load, filter and tick in these tests also checks the model's
        // signals and indexes.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return page;
    }

    // Waits for the scan and then handles the events still queued, so that rows, buttons and
    // overlay are settled when it returns. A timeout is recorded as a failure, but the test goes
    // on.
    static void load(OrganizedLibraryWidget& page) {
        page.load_rows();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.is_scanning(); }, 10000));
        QCoreApplication::processEvents();
    }

    static void wait_for_add(OrganizedLibraryWidget& page) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.is_adding(); }, 10000));
    }

    // current_rows() holds the rows left by the filters, in table order, so this checks filtering
    // and order together.
    static QStringList names(const OrganizedLibraryWidget& page) {
        QStringList result;
        for (const OrganizedLibraryFile& record : page.current_rows())
            result << record.filename;
        return result;
    }

    static QString cell(const OrganizedLibraryWidget& page, int row, int column) {
        return page.model()->index(row, column).data().toString();
    }

    static QString status(const OrganizedLibraryWidget& page) {
        return page.status_banner()->text();
    }

    // Declared first and so destroyed last, after the tester below.
    test::TestEnvironment environment_{true};
    QString root_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(OrganizedLibraryPageTest, WithoutAFolderTheTableIsEmptyAndTheQueueLineStillShows) {
    // The queued file is not on disk. The queue line has to come from the database, independent of
    // the library folder.
    PlaybackQueueStore(database_manager())
        .add_organized_file_to_playback_queue(
            {u"Queued.mid"_s, {}, u".mid"_s, {}, {}, u"Queued.mid"_s, root_ + u"/Queued.mid"_s});
    struct Case {
        std::optional<QString> root;
        QString status_key;
    };
    const QString missing = environment_.work() + u"/Nowhere"_s;
    // The two reasons for an empty table have different messages, and the one for a missing folder
    // names its path.
    for (const Case& c : {Case{std::nullopt, u"organized_library.status.no_root"_s},
                          Case{missing, u"organized_library.status.root_missing"_s}}) {
        auto page = make_page(c.root);
        load(*page);
        EXPECT_EQ(page->model()->row_count(), 0);
        EXPECT_TRUE(status(*page).contains(t(c.status_key, {{u"path"_s, missing}})))
            << status(*page).toStdString();
        EXPECT_TRUE(page->queue_status_label()->text().contains(u"1 waiting"_s))
            << page->queue_status_label()->text().toStdString();
        // Refresh stays usable, so the user can try again once the folder is there.
        EXPECT_TRUE(page->refresh_button()->isEnabled());
    }
}

TEST_F(OrganizedLibraryPageTest, ScanFillsTheTableOffTheGuiThreadAndReloadKeepsTheCurrentFile) {
    auto page = make_page(root_);
    // Calls load_rows() directly instead of the helper, because the state during the scan is what
    // the next checks look at.
    page->load_rows();
    EXPECT_TRUE(page->is_scanning());
    EXPECT_FALSE(page->refresh_button()->isEnabled());
    EXPECT_EQ(page->refresh_button()->text(), t(u"app.refreshing"_s));
    // The page is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the overlay would show if the page did.
    EXPECT_TRUE(page->loading_overlay()->isVisibleTo(page.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->is_scanning(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->loading_overlay()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->refresh_button()->isEnabled());
    EXPECT_EQ(page->refresh_button()->text(), t(u"organized_library.refresh"_s));

    ASSERT_EQ(names(*page), (QStringList{u"SOS.kar"_s, u"Waterloo.mid"_s, u"Yesterday.mid"_s}));
    EXPECT_EQ(cell(*page, 1, 3), u"Abba"_s);
    EXPECT_EQ(cell(*page, 1, 7), u"Abba/Waterloo.mid"_s);
    EXPECT_EQ(page->model()->index(1, 2).data(Qt::ToolTipRole).toString(),
              root_ + u"/Abba/Waterloo.mid"_s);
    EXPECT_TRUE(status(*page).contains(u"3 files, 0 ticked, 0 queued, 0 liked"_s))
        << status(*page).toStdString();
    EXPECT_EQ(page->table()->current_row(), 0);

    page->table()->setCurrentIndex(page->model()->index(2, 2));
    EXPECT_TRUE(page->details()->text().contains(u"Yesterday.mid"_s));
    // The new file sorts ahead of the others and moves Yesterday.mid from row 2 to row 3. Keeping
    // the row number would select Waterloo.mid, so the page has to find the current file again by
    // what it is.
    test::write_file(root_ + u"/Abba/Mamma Mia.mid"_s, "MThd");
    load(*page);
    EXPECT_EQ(
        page->current_rows().at(static_cast<std::size_t>(page->table()->current_row())).filename,
        u"Yesterday.mid"_s);

    // With the current file gone there is nothing to return to, so the selection falls back to the
    // first row and the details follow it.
    QFile::remove(root_ + u"/Beatles/Yesterday.mid"_s);
    load(*page);
    EXPECT_EQ(page->table()->current_row(), 0);
    EXPECT_TRUE(page->details()->text().contains(u"Mamma Mia.mid"_s));
}

TEST_F(OrganizedLibraryPageTest, ClosingThePageDuringAScanEndsTheScanFirst) {
    // The extra files lengthen the scan, so that it is still under way when the page is destroyed.
    for (int i = 0; i < 300; ++i)
        test::write_file(root_ + u"/Many/Song %1.mid"_s.arg(i), "MThd");
    auto page = make_page(root_);
    page->load_rows();
    ASSERT_TRUE(page->is_scanning());
    // The tester observes the page's model, so it goes before the page does. No check follows: the
    // test passes if destroying the page neither hangs nor crashes.
    tester_.reset();
    page.reset();
}

TEST_F(OrganizedLibraryPageTest, SearchWaitsForTypingToPauseAndLikedFilterAppliesAtOnce) {
    auto page = make_page(root_);
    load(*page);
    page->search_edit()->setText(u"water"_s);
    // Right after the text is set, the 3 rows are still there. The filter applies later, while
    // events are processed, and then matches "water" in Waterloo.mid regardless of case.
    EXPECT_EQ(page->current_rows().size(), 3u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->current_rows().size() == 1; }, 2000));
    EXPECT_EQ(names(*page), QStringList{u"Waterloo.mid"_s});
    EXPECT_TRUE(status(*page).contains(u"1 of 3 files shown"_s)) << status(*page).toStdString();

    page->clear_filters();
    // Row 2 exists only if clear_filters() has already brought all three rows back, so clearing
    // can't wait for the typing pause.
    page->toggle_like_for_row_index(2);
    // The entry is looked up by its stored value, which doesn't depend on the language or the
    // order of the list.
    page->liked_combo()->setCurrentIndex(page->liked_combo()->findData(LIKED_FILTER_LIKED));
    EXPECT_EQ(names(*page), QStringList{u"Yesterday.mid"_s});

    // The language stays the same, but refreshing the texts must not lose the chosen entry of the
    // liked filter.
    language_service().set_language("en");
    page->retranslate_ui();
    EXPECT_EQ(page->liked_combo()->currentData().toString(), LIKED_FILTER_LIKED);
}

TEST_F(OrganizedLibraryPageTest, UnlikingLeavesTheLikedFilterAndDoubleClickOnTheHeartOnlyToggles) {
    auto page = make_page(root_);
    load(*page);
    QSignalSpy selected(page.get(), &PageWidget::file_selected);
    const QString liked = t(u"organized_library.favorite.liked_symbol"_s);
    const QString unliked = t(u"organized_library.favorite.unliked_symbol"_s);

    // The signal is emitted by hand, so no mouse position is needed. On the heart column a double
    // click counts as one toggle and must not open the file.
    emit page->table()->cell_double_clicked(1, OrganizedLibraryWidget::LIKED_COLUMN);
    EXPECT_EQ(cell(*page, 1, OrganizedLibraryWidget::LIKED_COLUMN), liked);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(status(*page).contains(u"Waterloo.mid is now liked"_s))
        << status(*page).toStdString();
    EXPECT_TRUE(page->queue_status_label()->text().contains(u"Liked files: 1"_s));

    // The same signal on another column is what selects the file, with its full path.
    emit page->table()->cell_double_clicked(2, 2);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), root_ + u"/Beatles/Yesterday.mid"_s);

    page->liked_combo()->setCurrentIndex(page->liked_combo()->findData(LIKED_FILTER_LIKED));
    ASSERT_EQ(names(*page), QStringList{u"Waterloo.mid"_s});
    // Under the liked filter, a file that is no longer liked leaves the table at once, without a
    // reload.
    emit page->table()->cell_clicked(0, OrganizedLibraryWidget::LIKED_COLUMN);
    EXPECT_TRUE(names(*page).isEmpty());

    page->clear_filters();
    // Two single clicks cancel each other out, so row 0 ends as not liked while the full list
    // stays in place.
    emit page->table()->cell_clicked(0, OrganizedLibraryWidget::LIKED_COLUMN);
    emit page->table()->cell_clicked(0, OrganizedLibraryWidget::LIKED_COLUMN);
    EXPECT_EQ(names(*page).size(), 3);
    EXPECT_EQ(cell(*page, 0, OrganizedLibraryWidget::LIKED_COLUMN), unliked);
}

TEST_F(OrganizedLibraryPageTest, GenreFilterComesFromTheCacheAndSurvivesARefresh) {
    auto page = make_page(root_);
    load(*page);
    // The chooser below reads and writes these two by reference, so a test step can change the
    // answer before it opens the dialog again and then look at what was offered.
    std::vector<GenreFilterOption> offered;
    std::optional<QString> answer = GENRE_FILTER_WITH_GENRE;
    page->set_genre_chooser(
        [&](QWidget*, const std::vector<GenreFilterOption>& options, const QString&) {
            offered = options;
            return answer;
        });
    page->open_genre_filter_dialog();
    // With an empty cache just the 3 fixed options are offered. No file has a known genre, so
    // asking for files with one leaves the table empty.
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_TRUE(names(*page).isEmpty());

    upsert_organized_library_genre_cache_record(
        database_manager(), {root_ + u"/Abba/SOS.kar"_s, {u"Pop"_s, u"Disco"_s}, u"COPY_ACTION"_s});
    // The record was written straight to the database, so the page needs a reload to learn of it.
    load(*page);
    answer = u"genre::pop"_s;
    page->open_genre_filter_dialog();
    // The two cached genres follow the 3 fixed options, making 5, in alphabetical order: Disco is
    // at index 3 although Pop was stored first. The filter value is the lower-case name behind
    // "genre::".
    ASSERT_EQ(offered.size(), 5u);
    EXPECT_EQ(offered[3], (GenreFilterOption{u"genre::disco"_s, u"Disco"_s}));
    EXPECT_EQ(names(*page), QStringList{u"SOS.kar"_s});
    EXPECT_EQ(page->genre_button()->text(), u"Pop"_s);
    // The cell keeps the order in which the genres were stored, unlike the list of options.
    EXPECT_EQ(cell(*page, 0, 4), u"Pop, Disco"_s);

    load(*page);
    EXPECT_EQ(names(*page), QStringList{u"SOS.kar"_s});
    EXPECT_EQ(page->genre_button()->text(), u"Pop"_s);

    // Storing the same path again replaces its genres with none. Pop then no longer exists as a
    // choice, and the page returns to showing everything instead of an empty table.
    upsert_organized_library_genre_cache_record(database_manager(),
                                                {root_ + u"/Abba/SOS.kar"_s, {}, u"COPY_ACTION"_s});
    load(*page);
    EXPECT_EQ(page->genre_filter_value(), GENRE_FILTER_ALL);
    EXPECT_EQ(names(*page).size(), 3);
}

TEST_F(OrganizedLibraryPageTest, TickedFilesGoToTheQueueAndQueueButtonsReport) {
    auto page = make_page(root_);
    load(*page);
    QSignalSpy changed(page.get(), &PageWidget::queue_changed);
    // Playing an empty queue reports it and sends no signal, while clearing an empty queue shows
    // the same text but does signal a change. That is why the count goes from 0 to 1.
    page->play_queue();
    EXPECT_TRUE(status(*page).contains(t(u"organized_library.playback_queue.empty"_s)));
    EXPECT_EQ(changed.count(), 0);
    page->clear_queue();
    EXPECT_TRUE(status(*page).contains(t(u"organized_library.playback_queue.empty"_s)));
    EXPECT_EQ(changed.count(), 1);

    // With nothing ticked the page answers at once and no background add is started, so there is
    // nothing to wait for.
    page->add_checked_to_playback_queue();
    EXPECT_TRUE(status(*page).contains(t(u"organized_library.playback_queue.no_selection"_s)));
    // Row 0 is queued beforehand, so of the two ticked rows it is the duplicate and row 2 is the
    // new one: 2 processed, 1 added, 1 already queued, 2 waiting.
    PlaybackQueueStore(database_manager())
        .add_organized_file_to_playback_queue(page->current_rows()[0]);
    page->model()->set_ticked(0, true);
    page->model()->set_ticked(2, true);
    page->add_checked_to_playback_queue();
    wait_for_add(*page);
    EXPECT_TRUE(
        status(*page).contains(u"2 processed, 1 added, 1 already queued, 0 failed; 2 waiting"_s))
        << status(*page).toStdString();
    EXPECT_EQ(page->model()->ticked_count(), 0);
    // The whole add sends one signal, not one for each file, which takes the count from 1 to 2.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(page->queue_status_label()->text().contains(u"2 waiting"_s));
}

// The basket add runs on a worker thread: the window thread's 10 ms timer keeps firing while the
// add waits for it, the add's buttons are disabled meanwhile, and the page ends with the counts
// (or the failure) on its status and its buttons back.
TEST_F(OrganizedLibraryPageTest, BasketAddRunsOffTheWindowThreadAndEndsInATrueState) {
    // These are shared between the worker and the window thread, so they are atomic. They are
    // declared before the page so that they outlive it and the basket function that refers to
    // them.
    std::atomic<int> ticks = 0;
    std::atomic<QThread*> add_thread = nullptr;
    std::atomic<bool> fail = false;
    auto page = make_page(root_, [&](const std::vector<OrganizedLibraryFile>& records) {
        add_thread = QThread::currentThread();
        // Ends once the window thread has shown it is free (bounded, should it never be).
        QDeadlineTimer deadline(10000);
        // The worker waits for three ticks of the window thread's timer. If the click blocked that
        // thread until the add ended, no tick could come and the check for at least 3 ticks would
        // fail after the deadline.
        while (ticks < 3 && !deadline.hasExpired())
            QThread::msleep(1);
        if (fail)
            throw std::runtime_error("basket unavailable");
        const auto count = static_cast<qint64>(records.size());
        return FloppyBasketAddCounts{count, count, 0, 0, count};
    });
    load(*page);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QSignalSpy changed(page.get(), &PageWidget::basket_changed);

    page->model()->set_all_ticked(true);
    page->basket_button()->click();
    // Read before events are processed, so the click itself must have disabled the button and set
    // the status.
    EXPECT_TRUE(page->is_adding());
    EXPECT_FALSE(page->basket_button()->isEnabled());
    EXPECT_TRUE(status(*page).contains(
        t(u"organized_library.disk_image_basket.adding"_s, {{u"count"_s, u"3"_s}})));
    wait_for_add(*page);
    EXPECT_GE(ticks, 3);
    EXPECT_NE(add_thread.load(), QThread::currentThread());
    EXPECT_TRUE(page->basket_button()->isEnabled());
    EXPECT_TRUE(status(*page).contains(u"3 processed, 3 added"_s)) << status(*page).toStdString();
    EXPECT_EQ(page->model()->ticked_count(), 0);
    EXPECT_EQ(changed.count(), 1);

    // The ticks start again from 0, so the failing add also has to wait for a responsive window
    // thread before it throws.
    fail = true;
    ticks = 0;
    page->model()->set_ticked(1, true);
    page->basket_button()->click();
    wait_for_add(*page);
    EXPECT_TRUE(status(*page).contains(u"basket unavailable"_s)) << status(*page).toStdString();
    EXPECT_TRUE(page->basket_button()->isEnabled());
    // A success clears the ticks and signals a change. A failure does neither, so the user can
    // repeat the add with the same files and the signal count stays at 1.
    EXPECT_EQ(page->model()->ticked_count(), 1) << "a failed add keeps the ticks";
    EXPECT_EQ(changed.count(), 1);
}

TEST(OrganizedLibraryGenreDialog, SearchNarrowsTheListAndKeepsTheChosenValueCurrent) {
    const std::vector<GenreFilterOption> options{{GENRE_FILTER_ALL, u"All genres"_s},
                                                 {u"genre::pop"_s, u"Pop"_s},
                                                 {u"genre::synth pop"_s, u"Synth Pop"_s},
                                                 {u"genre::rock"_s, u"Rock"_s}};
    GenreFilterDialog dialog(options, u"genre::synth pop"_s);
    EXPECT_EQ(dialog.list()->count(), 4);
    EXPECT_EQ(dialog.chosen_value(), u"genre::synth pop"_s);
    // Blanks around the search text and its case are ignored, so Pop and Synth Pop remain. Synth
    // Pop stays chosen although Pop comes first in the list.
    dialog.search_edit()->setText(u" POP "_s);
    EXPECT_EQ(dialog.list()->count(), 2);
    EXPECT_EQ(dialog.chosen_value(), u"genre::synth pop"_s);
    // The chosen genre is filtered out here, so the choice moves to the entry that remains.
    dialog.search_edit()->setText(u"rock"_s);
    EXPECT_EQ(dialog.chosen_value(), u"genre::rock"_s);
    // With an empty list there is no value to give, and the result is nullopt instead of the last
    // choice.
    dialog.search_edit()->setText(u"jazz"_s);
    EXPECT_EQ(dialog.chosen_value(), std::nullopt);
}

} // namespace
} // namespace vq
