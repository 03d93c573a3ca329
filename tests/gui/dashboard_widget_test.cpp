/*
 * Checks the dashboard from its parts up to the whole page. The cockpit cards, the action grid,
 * the artist ticker and the hero are tested alone, with values handed to them directly. The page
 * tests then use a real database, where a summary refresh and an index update run in the
 * background and report through signals. Those tests must let the event loop run and wait for
 * refresh_finished before they read figures. The status line is shared by refresh and update, so
 * several tests check which of the two may write it.
 */
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/dashboard/dashboard_action_grid_widget.h"
#include "app/gui/dashboard/dashboard_artist_ticker_widget.h"
#include "app/gui/dashboard/dashboard_cockpit_widget.h"
#include "app/gui/dashboard/dashboard_hero_widget.h"
#include "app/gui/dashboard/dashboard_widget.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"
#include "app/source/review_queue_store.h"
#include "support/core/test_environment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Joins label and value, so a comparison also notices rows that swapped their labels.
QStringList row_texts(const DashboardCockpitCard* card) {
    QStringList texts;
    for (const DashboardDetailRow* row : card->detail_rows())
        texts << row->label_text() + u" = "_s + row->value_text();
    return texts;
}

QStringList row_values(const DashboardCockpitCard* card) {
    QStringList values;
    for (const DashboardDetailRow* row : card->detail_rows())
        values << row->value_text();
    return values;
}

TEST(DashboardCockpitCards, FillFromTheSummaryAndReplaceTheirRows) {
    DashboardCockpitSummaryWidget cockpit;
    EXPECT_EQ(cockpit.deep_card()->title(), t(u"dashboard.panel.deep.title"_s));

    // An empty summary must give zeros and not a division by zero, and the schema row says Unknown
    // instead of staying blank.
    cockpit.refresh_summary({});
    EXPECT_EQ(cockpit.deep_card()->primary(), u"0.00%"_s);
    EXPECT_EQ(cockpit.deep_card()->progress_bar()->value(), 0);
    EXPECT_EQ(row_values(cockpit.deep_card()), (QStringList{u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(row_values(cockpit.archive_card()).last(), u"Unknown"_s);

    DashboardSummary summary;
    // The progress counts finished attempts, failed ones included: 1 done and 1 failed out of 3
    // make 66.67%. The total of 1,234,567 files plays no part in it. The Korg figure is left unset
    // on purpose, to show that it reads as 0.
    summary.archive = {.total_files = 1234567,
                       .deep_done = 1,
                       .deep_failed = 1,
                       .deep_pending = 1,
                       .yamaha_detected = 1234,
                       .roland_detected = 2,
                       .korg_detected = std::nullopt,
                       .xg_detected = 5};
    summary.source.organized_physical_display = u""_s;
    summary.organized_library.organized_library_index_display = u"3 indexed"_s;
    summary.database_health.database_schema_display = u"OK"_s;
    // The second pass fills the same cards again; rows that were added instead of replaced would
    // show up as a longer list.
    for (int pass = 0; pass < 2; ++pass) {
        cockpit.refresh_summary(summary);
        QCoreApplication::processEvents();
        EXPECT_EQ(cockpit.deep_card()->primary(), u"66.67%"_s);
        // The bar counts hundredths of a percent and cuts off the rest: 66.666... becomes 6666,
        // while the text beside it rounds to 66.67.
        EXPECT_EQ(cockpit.deep_card()->progress_bar()->value(), 6666);
        // The sum of the three makers: 1,234 + 2 + 0 = 1,236. The 5 XG files are not added; they
        // appear in the first row after the slash.
        EXPECT_EQ(cockpit.device_card()->primary(), u"1,236"_s);
        EXPECT_EQ(row_values(cockpit.device_card()),
                  (QStringList{u"1,234 / 5"_s, u"2 / 0"_s, u"0 / 0"_s}));
        EXPECT_EQ(cockpit.archive_card()->primary(), u"1,234,567"_s);
        // Display texts that are empty or were not set read as Not configured.
        EXPECT_EQ(row_values(cockpit.archive_card()),
                  (QStringList{u"0"_s, u"0"_s, u"0"_s, u"Not configured"_s, u"Not configured"_s,
                               u"OK"_s}));
        EXPECT_EQ(
            row_texts(cockpit.queue_card()),
            (QStringList{t(u"dashboard.panel.queue.organized_files"_s) + u" = 0"_s,
                         t(u"dashboard.panel.queue.artists"_s) + u" = 0"_s,
                         t(u"dashboard.panel.queue.playback"_s) + u" = 0"_s,
                         t(u"dashboard.panel.queue.organized_status"_s) + u" = Not configured"_s,
                         t(u"dashboard.panel.queue.organized_index"_s) + u" = 3 indexed"_s}));
    }
    EXPECT_EQ(calculate_percent(5, 0), 0.0);
}

TEST(DashboardActionGrid, SixCardsInTwoRowsLeadToTheirPages) {
    DashboardActionGridWidget grid;
    // The keys stand in reading order, three to a row, which the position checks below rely on.
    const QStringList expected_keys{
        u"search"_s,         u"review_queue"_s,  u"library_organizer"_s, u"organized_library"_s,
        u"playback_queue"_s, u"floppy_creator"_s};
    QSignalSpy requested(&grid, &DashboardActionGridWidget::navigate_requested);
    ASSERT_EQ(grid.cards().size(), 6);
    // The cards get their places only once the grid is shown and its events are handled; before
    // that the coordinates would mean nothing.
    grid.resize(1200, 600);
    grid.show();
    QApplication::processEvents();
    for (int i = 0; i < 6; ++i) {
        DashboardActionCard* card = grid.cards()[i];
        // Integer division finds the first card of the row and the remainder the top card of the
        // column: for i = 4 these are cards 3 and 1.
        const DashboardActionCard* row_start = grid.cards()[i / 3 * 3];
        const DashboardActionCard* column_top = grid.cards()[i % 3];
        EXPECT_EQ(card->y(), row_start->y());
        EXPECT_EQ(card->x(), column_top->x());
        if (i % 3) {
            EXPECT_GT(card->x(), grid.cards()[i - 1]->x());
        }
        if (i >= 3) {
            EXPECT_GT(card->y(), column_top->y());
        }
        EXPECT_EQ(card->spec().page_key, expected_keys[i]);
        // The tooltip's text key is built from the page key, so search needs a text named
        // nav.search.tooltip.
        EXPECT_EQ(card->toolTip(), t(u"nav."_s + expected_keys[i] + u".tooltip"_s));
        EXPECT_EQ(card->open_button()->toolTip(), card->toolTip());
        card->open_button()->click();
    }
    QStringList sent;
    // Each click must have sent one signal with its own page key, in the order of the clicks.
    for (const QList<QVariant>& call : requested)
        sent << call.at(0).toString();
    EXPECT_EQ(sent, expected_keys);
    EXPECT_EQ(grid.cards()[5]->spec().icon, u"\U0001F4BE"_s);
}

TEST(DashboardArtistTicker, ScrollsInStepsAndPausesUnderTheMouse) {
    DashboardArtistTickerWidget ticker;
    ticker.resize(300, 34);
    ticker.show();
    EXPECT_EQ(ticker.fallback_text(), t(u"dashboard.artist_ticker.empty"_s));
    ticker.set_artist_names({});
    // Leaving the widget normally resumes the scrolling; with no names there is nothing to scroll,
    // so it must stay still.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&ticker, &leave);
    EXPECT_FALSE(ticker.is_scrolling());
    ticker.advance();
    EXPECT_EQ(ticker.offset_pixels(), 0);

    ticker.set_artist_names({u"Abba"_s, u"Blondie"_s});
    const QString joint = u"  "_s + t(u"dashboard.artist_ticker.separator"_s) + u"  "_s;
    EXPECT_EQ(ticker.full_text(),
              t(u"dashboard.artist_ticker.prefix"_s) + joint + u"Abba"_s + joint + u"Blondie"_s);
    EXPECT_TRUE(ticker.is_scrolling());
    ticker.advance();
    ticker.advance();
    // Two steps of 2 pixels each.
    EXPECT_EQ(ticker.offset_pixels(), 4);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&ticker, &enter);
    EXPECT_FALSE(ticker.is_scrolling());
    QCoreApplication::sendEvent(&ticker, &leave);
    EXPECT_TRUE(ticker.is_scrolling());
    // The pause keeps the place, so the text goes on from where it stopped instead of jumping
    // back.
    EXPECT_EQ(ticker.offset_pixels(), 4);

    // A language change keeps the names and the place and sets the words around them anew.
    language_service().set_language(u"de"_s);
    // Setting the language doesn't reach this lone widget by itself, so the test asks it to set
    // its texts again.
    ticker.retranslate_ui();
    const QString german_joint = u"  "_s + t(u"dashboard.artist_ticker.separator"_s) + u"  "_s;
    EXPECT_EQ(ticker.full_text(), t(u"dashboard.artist_ticker.prefix"_s) + german_joint +
                                      u"Abba"_s + german_joint + u"Blondie"_s);
    EXPECT_EQ(ticker.offset_pixels(), 4);
    // The language service is shared with the other tests, which compare English texts.
    language_service().set_language(u"en"_s);
    ticker.retranslate_ui();

    // The offset wraps after one cycle: the text width plus the gap.
    const int cycle = ticker.cycle_width();
    EXPECT_EQ(cycle, ticker.fontMetrics().horizontalAdvance(ticker.full_text()) + 56);
    // Stops at the last offset from which one more step would reach or pass the end of the cycle.
    while (ticker.offset_pixels() + DashboardArtistTickerWidget::SCROLL_STEP_PIXELS < cycle)
        ticker.advance();
    const int last = ticker.offset_pixels();
    ticker.advance();
    // The remainder is carried over. With a cycle of 401, the last offset is 400 and the next is
    // 402 % 401 = 1; with 400 it goes from 398 to 0. Either way it lands below one step.
    EXPECT_EQ(ticker.offset_pixels(), (last + 2) % cycle);
    EXPECT_LT(ticker.offset_pixels(), 2);
    ticker.hide();
    EXPECT_FALSE(ticker.is_scrolling());
    // New names start from the beginning, but a hidden ticker must not start moving because of
    // them.
    ticker.set_artist_names({u"Abba"_s});
    EXPECT_EQ(ticker.offset_pixels(), 0);
    EXPECT_FALSE(ticker.is_scrolling());
}

TEST(DashboardHero, LogoFallsBackToTheIconAndHidesWithoutAnImage) {
    test::TestEnvironment environment;
    t(u"dashboard.hero.title"_s); // the texts are loaded before the program folder moves
    const QString program = environment.make_program_folder();
    {
        // The first hero is built while no image exists and is gone before the icon is written; a
        // new one is built afterwards to pick it up.
        DashboardHeroWidget hero;
        EXPECT_TRUE(hero.logo_label()->isHidden());
    }
    QImage icon(400, 100, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // QImage::save does not create folders, so the data folder has to exist first.
    QDir().mkpath(program + u"/data"_s);
    ASSERT_TRUE(icon.save(program + u"/data/app-icon.png"_s));
    EXPECT_EQ(get_hero_logo_path(), program + u"/data/app-icon.png"_s);
    DashboardHeroWidget hero;
    EXPECT_FALSE(hero.logo_label()->isHidden());
    // The 400 by 100 icon keeps its ratio of 4 to 1: a width of 168 gives a height of 42.
    EXPECT_EQ(hero.logo_label()->pixmap().size(), QSize(168, 42));
}

// Gives each page test its own environment with an initialized database. The pages are local to
// the tests, so they are gone before the environment is.
class DashboardPageTest : public ::testing::Test {
protected:
    void SetUp() override { database_manager().initialize_database(); }

    // Names the folder without creating it; one test depends on it being absent until a file is
    // written there.
    QString source() const { return environment_.work() + u"/source"_s; }

    // Loads the stored settings and changes the one entry, so the others are kept.
    void save_source(const QString& folder) {
        Json settings = load_settings();
        set_setting_text(settings, MIDI_SOURCE_ROOT_KEY, folder);
        save_settings(settings);
    }

    // Waits for the refresh that is running or about to start.
    static bool wait_for_refresh(DashboardWidget& page) {
        // The spy sees only signals sent from now on, so call this before the event loop gets a
        // chance to finish the refresh. The result is false both after 20 seconds without a signal
        // and for a refresh that reports failure.
        QSignalSpy finished(&page, &DashboardWidget::refresh_finished);
        return finished.wait(20000) && finished.first().at(0).toBool();
    }

    test::TestEnvironment environment_{true};
};

TEST_F(DashboardPageTest, FirstRefreshComesAfterTheDeferredDelay) {
    DashboardWidget page(database_manager());
    // Building the page plans the refresh but doesn't start it; that happens once the event loop
    // runs, which is in the wait below.
    EXPECT_TRUE(page.refresh_scheduled());
    page.schedule_deferred_refresh(); // a second request adds no refresh
    EXPECT_FALSE(page.summary_running());
    ASSERT_TRUE(wait_for_refresh(page));
    EXPECT_FALSE(page.refresh_scheduled());
    EXPECT_TRUE(page.loading_overlay()->isHidden());
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.ready"_s, {{u"index"_s, u"Not configured"_s}}));
    EXPECT_EQ(page.cockpit()->archive_card()->primary(), u"0"_s);
}

TEST_F(DashboardPageTest, StatusLineFollowsTheSourceIndexStatus) {
    DashboardWidget page(database_manager());
    // The texts for a needed update and for a source problem are filled from these two places; the
    // others use the index text alone or none.
    const QVariantMap places{{u"source"_s, u"12 MIDI files"_s}, {u"index"_s, u"3 indexed"_s}};
    const struct {
        const char* status;
        const char* display;
        QString expected;
    } cases[] = {
        {"update_needed", "3 indexed", t(u"dashboard.source_index.status.update_needed"_s, places)},
        {"folder_missing", "3 indexed",
         t(u"dashboard.source_index.status.source_problem"_s, places)},
        {"empty", "", t(u"dashboard.source_index.status.empty"_s)},
        {"indexed", " 1,234 indexed ",
         t(u"dashboard.source_index.status.ready"_s, {{u"index"_s, u"1,234 files indexed"_s}})},
        {"indexed_quick_check_limited", "1,234 indexed; quick check limited",
         t(u"dashboard.source_index.status.ready"_s,
           {{u"index"_s, u"1,234 indexed; quick check limited"_s}})},
        {"not_configured", "",
         t(u"dashboard.source_index.status.ready"_s, {{u"index"_s, u"Not configured"_s}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Hands the page a made-up summary directly. The event loop doesn't run in this test, so
        // the planned first refresh can't overwrite the line.
        page.update_source_index_status_from_summary(
            {.source_index_status = QString::fromLatin1(c.status),
             .source_index_display = QString::fromLatin1(c.display),
             .source_physical_display = u"12 MIDI files"_s});
        EXPECT_EQ(page.source_index_status_text(), c.expected);
    }
    // The word files is put in only when a plain number comes before indexed: " 1,234 indexed " is
    // trimmed and becomes "1,234 files indexed", while 1,2a4 is no number and stays as it is.
    EXPECT_EQ(DashboardWidget::format_ready_index_display(u"1,2a4 indexed"_s), u"1,2a4 indexed"_s);
}

TEST_F(DashboardPageTest, UpdateIndexesTheSourceFolderAndRefreshesTheFigures) {
    // The .txt file must not be counted, so the update below discovers two files and not three.
    for (const char* name : {"a.mid", "b.kar", "c.txt"})
        test::write_file(source() + u"/Band/"_s + QString::fromLatin1(name), name);
    save_source(source());
    DashboardWidget page(database_manager());
    // Gets the first refresh out of the way, so that the next wait sees the one that follows the
    // update.
    ASSERT_TRUE(wait_for_refresh(page));
    QSignalSpy navigation(&page, &PageWidget::navigate_requested);

    page.start_source_index_update();
    EXPECT_TRUE(page.source_index_busy());
    EXPECT_FALSE(page.update_button()->isEnabled());
    EXPECT_FALSE(page.refresh_button()->isEnabled());
    // A second start during an update starts nothing new and only says that one is running.
    page.start_source_index_update();
    EXPECT_EQ(page.source_index_status_text(), t(u"dashboard.source_index.status.busy"_s));
    // A finished update refreshes the summary by itself, and this waits for the end of that
    // refresh.
    ASSERT_TRUE(wait_for_refresh(page));
    EXPECT_FALSE(page.source_index_busy());
    EXPECT_TRUE(page.refresh_button()->isEnabled());
    // The result of the update has to outlast the refresh that came after it, which would
    // otherwise put the ready text here.
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.complete"_s,
                {{u"discovered"_s, u"2"_s}, {u"inserted"_s, u"2"_s}, {u"skipped"_s, u"0"_s}}));
    EXPECT_EQ(page.cockpit()->archive_card()->primary(), u"2"_s);

    // A refresh while an update runs leaves the status line to the update.
    ReviewQueueStore(database_manager()).add_file_to_review_queue(source() + u"/Band/a.mid"_s);
    // Sets the busy state by hand, to look like a running update without a worker that might end
    // too early.
    page.set_source_index_busy(true);
    page.set_source_index_status(u"still indexing"_s);
    page.refresh();
    ASSERT_TRUE(wait_for_refresh(page));
    // The figures are brought up to date although the status line is left alone.
    EXPECT_EQ(page.cockpit()->queue_card()->primary(), u"1"_s);
    EXPECT_EQ(page.source_index_status_text(), u"still indexing"_s);
    page.set_source_index_busy(false);

    // The card's request must come out of the page's own navigation signal, where the spy listens.
    page.action_grid()->cards()[5]->open_button()->click();
    ASSERT_EQ(navigation.size(), 1);
    EXPECT_EQ(navigation.first().at(0).toString(), u"floppy_creator"_s);
}

TEST_F(DashboardPageTest, UpdateRefusesAMissingFolderAndReportsOneWithoutFiles) {
    DashboardWidget page(database_manager());
    // With no folder set the refusal comes at once, without a worker, so the text can be read
    // without waiting.
    page.start_source_index_update();
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.no_source_root"_s));

    // The folder is now saved in the settings but doesn't exist on disk yet.
    save_source(source());
    page.start_source_index_update();
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.source_missing"_s, {{u"path"_s, source()}}));
    EXPECT_FALSE(page.source_index_busy());

    // Writing the file also creates the folder, which turns a missing source into one without MIDI
    // files.
    test::write_file(source() + u"/notes.txt"_s, "no midi here");
    // It has been pending since the page was built. Left to run later, it would be mistaken for
    // the end of the update.
    ASSERT_TRUE(wait_for_refresh(page)); // the deferred first refresh
    page.start_source_index_update();
    ASSERT_TRUE(wait_for_refresh(page));
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.no_supported_files"_s));
}

TEST_F(DashboardPageTest, FailedRefreshKeepsTheFiguresAndEndsTheLoadingState) {
    DashboardWidget page(database_manager());
    ASSERT_TRUE(wait_for_refresh(page));
    const QString status = page.source_index_status_text();
    // Without this table the summary can't be read, so the next refresh fails.
    database_manager().session_scope(
        [](Session& session) { session.run(u"DROP TABLE review_queue_records"_s); });
    // A text that no summary would produce, so the check below can tell kept figures from freshly
    // written ones.
    page.cockpit()->archive_card()->set_primary(u"shown before"_s, {});

    // Uses its own spy because wait_for_refresh gives false for a time-out too; here the signal
    // must arrive and carry false.
    QSignalSpy finished(&page, &DashboardWidget::refresh_finished);
    page.refresh();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_FALSE(page.summary_running());
    EXPECT_TRUE(page.loading_overlay()->isHidden());
    EXPECT_EQ(page.cockpit()->archive_card()->primary(), u"shown before"_s);
    EXPECT_EQ(page.source_index_status_text(), status);
}

TEST_F(DashboardPageTest, FailedUpdateEndsTheRunningState) {
    DashboardWidget page(database_manager());
    page.set_source_index_busy(true);
    // Calls the failure handler directly, so the end of the busy state is tested without a lock or
    // a worker.
    page.handle_source_ingest_failed(u"OperationalError: database is locked"_s);
    EXPECT_FALSE(page.source_index_busy());
    EXPECT_TRUE(page.update_button()->isEnabled());
    EXPECT_EQ(page.source_index_status_text(),
              t(u"dashboard.source_index.status.failed"_s,
                {{u"message"_s, u"OperationalError: database is locked"_s}}));
}

} // namespace
} // namespace vq
