/*
 * Runs the playback queue page against a temporary library, a database and the player, and checks
 * what the user would see: the table cells and the status banner. Tests write entries straight
 * into the store, so the page learns of them when load_rows or one of its own actions reads the
 * queue again. Playback advances through the event loop, which is why the tests wait with qWaitFor
 * after starting it. The page acts on the table's current row, so a test selects a row first
 * wherever the starting point matters.
 */
#include "app/core/platform.h"
#include "app/database/database_manager.h"
#include "app/gui/library/playback_queue_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/playback_queue_store.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "support/core/player_fixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// The queue page against the real player, whose synthesizer is a stand-in that plays each file
// for `seconds` and ends.
class PlaybackQueuePageTest : public test::PlayerTest {
protected:
    // The database is installed before it is initialized, and the files are on disk before a test
    // builds library records from their paths. Their folders matter too: Artist/Album supplies the
    // "Album" text that a later test expects in column 4.
    void SetUp() override {
        test::PlayerTest::SetUp();
        reset_platform_for_tests();
        env_.install_database();
        database_manager().initialize_database();
        root_ = env_.work() + u"/Library"_s;
        for (const QString& name : {u"One.mid"_s, u"Two.mid"_s, u"Three.mid"_s})
            test::write_file(root_ + u"/Artist/Album/"_s + name, test::minute_of_notes());
        use_soundfont(test::write_file(env_.work() + u"/font.sf2"_s, test::soundfont_stand_in()));
    }
    // The page goes first, so that the widget is gone before the player it works with is shut
    // down.
    void TearDown() override {
        page_.reset();
        shutdown_midi_player();
        test::PlayerTest::TearDown();
    }

    // The script calls /bin/sleep by its full path because PATH is narrowed to a single folder.
    // With exec the shell becomes the sleep process, so stopping the player's process ends the
    // sleep itself and leaves no child running.
    void synthesizer_playing_for(const char* seconds) {
        test::write_script(bin() + u"/fluidsynth"_s,
                           u"#!/bin/sh\nexec /bin/sleep %1\n"_s.arg(QString::fromLatin1(seconds)));
    }

    // Built on first use, so a test can write the synthesizer script or fill the queue beforehand.
    // The model tester is attached at once and in Fatal mode: a model that breaks Qt's rules for
    // row changes aborts the run at that point and not in a later check.
    PlaybackQueueWidget& page() {
        if (!page_) {
            Json settings = Json::object();
            settings[ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY] = ss(root_);
            page_ = std::make_unique<PlaybackQueueWidget>(settings);
            tester_ = std::make_unique<QAbstractItemModelTester>(
                page_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        }
        return *page_;
    }

    // Bypasses the page, which therefore shows nothing of these entries until it loads its rows.
    // The names must be files that SetUp wrote below Artist/Album.
    void queue(const QStringList& names) {
        PlaybackQueueStore store(database_manager());
        for (const QString& name : names)
            store.add_organized_file_to_playback_queue(
                *build_organized_library_file_from_path(root_, root_ + u"/Artist/Album/"_s + name));
    }

    // Reads the displayed text of column 3 and not the stored status, so the entry being played
    // appears with its translated label in place of ACTIVE.
    QStringList statuses() {
        QStringList result;
        for (int row = 0; row < page().model()->row_count(); ++row)
            result << page().model()->index(row, 3).data().toString();
        return result;
    }

    void select(int row) { page().table()->setCurrentIndex(page().model()->index(row, 2)); }
    QString status() { return page().status_banner()->text(); }

    QString root_;
    std::unique_ptr<PlaybackQueueWidget> page_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    // The initializer may use env_ because base class members are constructed before those of this
    // class.
    test::ScopedEnv path_{"PATH", (env_.work() + u"/bin"_s).toUtf8()};
};

TEST_F(PlaybackQueuePageTest, QueueModePlaysEachWaitingFileToItsEndAndMarksItPlayed) {
    // Three files of 1.2 seconds need about 3.6 seconds in all, far below the 10 and 20 second
    // limits of the waits.
    synthesizer_playing_for("1.2");
    queue({u"One.mid"_s, u"Two.mid"_s, u"Three.mid"_s});
    page().load_rows();
    QSignalSpy changed(&page(), &PageWidget::queue_changed);
    page().start_queue_playback();
    ASSERT_TRUE(page().queue_playback_active()) << status().toStdString();
    const QString now_playing = t(u"playback_queue.status.now_playing"_s);
    EXPECT_EQ(statuses(), (QStringList{now_playing, u"ACTIVE"_s, u"ACTIVE"_s}));
    EXPECT_EQ(page().model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(),
              QColor(u"#15324a"_s));
    // The playing file still counts as waiting: three entries are queued, none is PLAYED yet, so
    // the banner says 3 and not 2.
    EXPECT_TRUE(status().contains(u"One.mid; 3 waiting"_s)) << status().toStdString();

    // value(1) gives an empty string when the row does not exist, so polling during a reload
    // cannot run out of range.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses().value(1) == now_playing; }, 10000));
    EXPECT_EQ(statuses().value(0), u"PLAYED"_s);
    EXPECT_EQ(page().model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(),
              QColor(u"#9dcba3"_s));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !page().queue_playback_active(); }, 20000));
    EXPECT_EQ(statuses(), (QStringList{u"PLAYED"_s, u"PLAYED"_s, u"PLAYED"_s}));
    EXPECT_TRUE(status().contains(
        t(u"playback_queue.queue_finished_after"_s, {{u"filename"_s, u"Three.mid"_s}})))
        << status().toStdString();
    // The end of the queue must also stop the timer, or it would go on firing with nothing left to
    // play.
    EXPECT_FALSE(page().queue_timer().isActive());
    // A lower bound, since the exact number of signals is not what is being tested.
    EXPECT_GE(changed.count(), 4);
}

TEST_F(PlaybackQueuePageTest, StopHereKeepsTheEntryWaitingAndAStopElsewhereMovesOn) {
    // At 30 seconds no file can end by itself within the waits, so a change of status below comes
    // from a stop or an edit.
    synthesizer_playing_for("30");
    queue({u"One.mid"_s, u"Two.mid"_s, u"Three.mid"_s});
    page().load_rows();
    page().start_queue_playback();
    ASSERT_TRUE(page().queue_playback_active());
    // A stop through the page is the user's wish to pause the queue: One.mid goes back to ACTIVE
    // and will be played again at the next start.
    page().stop_queue_playback();
    EXPECT_FALSE(page().queue_playback_active());
    EXPECT_EQ(statuses(), (QStringList{u"ACTIVE"_s, u"ACTIVE"_s, u"ACTIVE"_s}));

    page().start_queue_playback();
    midi_player().stop(); // the stop button of another page
    const QString now_playing = t(u"playback_queue.status.now_playing"_s);
    // The page takes a stop it did not ask for as the end of the file, so One.mid becomes PLAYED
    // and Two.mid starts. The 5 second limit is well below the 30 seconds that a natural end would
    // take.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses().value(1) == now_playing; }, 5000));
    EXPECT_EQ(statuses().value(0), u"PLAYED"_s);

    // A double click plays that one file outside queue mode. Two.mid, interrupted, returns to
    // ACTIVE, and Three.mid keeps ACTIVE although the player now has it.
    emit page().table()->cell_double_clicked(2, 2);
    EXPECT_FALSE(page().queue_playback_active());
    EXPECT_EQ(statuses(), (QStringList{u"PLAYED"_s, u"ACTIVE"_s, u"ACTIVE"_s}));
    EXPECT_EQ(midi_player().current_file_path(), root_ + u"/Artist/Album/Three.mid"_s);

    page().start_queue_playback(); // from the current row, Three.mid
    ASSERT_TRUE(page().queue_playback_active());
    // Marking the entry that is playing ends queue mode and stops the process as well. Two.mid
    // stays ACTIVE, as the queue does not move on to it.
    page().mark_current_played();
    EXPECT_FALSE(page().queue_playback_active());
    EXPECT_FALSE(midi_player().is_process_running());
    EXPECT_EQ(statuses(), (QStringList{u"PLAYED"_s, u"ACTIVE"_s, u"PLAYED"_s}));
}

TEST_F(PlaybackQueuePageTest, PlayFromAPlayedRowStartsOnlyBelowIt) {
    queue({u"One.mid"_s, u"Two.mid"_s});
    page().load_rows();
    select(1);
    page().mark_current_played();
    // Selected again so that the start does not depend on where marking left the current row.
    select(1);
    page().start_queue_playback();
    // The search for an active entry runs from the current row downwards and does not wrap:
    // One.mid in row 0 is ACTIVE but lies above the start.
    EXPECT_FALSE(page().queue_playback_active());
    EXPECT_TRUE(status().contains(t(u"playback_queue.no_active_items"_s)))
        << status().toStdString();
    EXPECT_EQ(statuses(), (QStringList{u"ACTIVE"_s, u"PLAYED"_s}));
}

TEST_F(PlaybackQueuePageTest, EditsRenumberAndReportTheirOutcome) {
    queue({u"One.mid"_s, u"Two.mid"_s, u"Three.mid"_s});
    page().load_rows();
    EXPECT_EQ(page().model()->index(0, 4).data().toString(), u"Album"_s);
    QSignalSpy changed(&page(), &PageWidget::queue_changed);

    // The first row has no place above it, so the move is refused with a message and without
    // queue_changed.
    select(0);
    page().move_current(u"up"_s);
    EXPECT_TRUE(status().contains(u"One.mid cannot move further"_s)) << status().toStdString();
    EXPECT_EQ(changed.count(), 0);

    select(1);
    page().remove_current();
    ASSERT_EQ(page().current_rows().size(), 2u);
    EXPECT_EQ(page().current_rows()[1].filename, u"Three.mid"_s);
    // Positions close up after a removal: Three.mid held position 3 and now shows 2.
    EXPECT_EQ(page().model()->index(1, 0).data().toString(), u"2"_s);

    page().clear_queue();
    page().clear_queue();
    EXPECT_TRUE(status().contains(t(u"playback_queue.empty"_s)));
    // The refused move added nothing, so the 3 are the removal and the two clears, the second of
    // which found the queue already empty.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(page().current_rows().empty());
}

TEST_F(PlaybackQueuePageTest, PlayLikedQueuesTheLikedFilesOnAWorkerAndPlaysTheQueue) {
    synthesizer_playing_for("30");
    QPushButton* play_liked = nullptr;
    for (QPushButton* button : page().findChildren<QPushButton*>())
        if (button->text() == t(u"playback_queue.play_liked"_s))
            play_liked = button;
    ASSERT_NE(play_liked, nullptr);
    // The button is disabled as soon as play_liked returns and enabled again when the work is
    // over, which makes it the sign to wait for.
    const auto run_play_liked = [&] {
        page().play_liked();
        EXPECT_FALSE(play_liked->isEnabled());
        return QTest::qWaitFor([&] { return play_liked->isEnabled(); }, 10000);
    };
    ASSERT_TRUE(run_play_liked());
    EXPECT_TRUE(status().contains(t(u"playback_queue.play_liked.none"_s)))
        << status().toStdString();

    OrganizedLibraryCatalog catalog(database_manager());
    for (const QString& name : {u"One.mid"_s, u"Three.mid"_s})
        catalog.set_organized_library_file_liked(
            *build_organized_library_file_from_path(root_, root_ + u"/Artist/Album/"_s + name),
            true);
    // Three.mid is both queued and liked. The two liked files must therefore give two rows, not
    // three, because an entry already in the queue is not added again.
    queue({u"Three.mid"_s});
    QSignalSpy changed(&page(), &PageWidget::queue_changed);
    ASSERT_TRUE(run_play_liked());
    EXPECT_EQ(page().current_rows().size(), 2u);
    EXPECT_TRUE(page().queue_playback_active()) << status().toStdString();
    EXPECT_GE(changed.count(), 1);
}

TEST_F(PlaybackQueuePageTest, HeartLikesUnlikesOrReportsAFileThatIsGone) {
    queue({u"One.mid"_s, u"Two.mid"_s});
    page().load_rows();
    const QString liked = t(u"organized_library.favorite.liked_symbol"_s);
    const QString unliked = t(u"organized_library.favorite.unliked_symbol"_s);
    EXPECT_EQ(page().model()->index(0, PlaybackQueueWidget::LIKED_COLUMN).data().toString(),
              unliked);

    // Emitting the signal stands in for a mouse click. The first click likes the file, the second
    // takes the like back.
    emit page().table()->cell_clicked(0, PlaybackQueueWidget::LIKED_COLUMN);
    EXPECT_EQ(page().model()->index(0, PlaybackQueueWidget::LIKED_COLUMN).data().toString(), liked);
    EXPECT_TRUE(status().contains(u"One.mid is now liked"_s)) << status().toStdString();
    emit page().table()->cell_clicked(0, PlaybackQueueWidget::LIKED_COLUMN);
    EXPECT_EQ(page().model()->index(0, PlaybackQueueWidget::LIKED_COLUMN).data().toString(),
              unliked);

    // A liked file that is gone shows no heart, and its heart cannot be changed.
    emit page().table()->cell_clicked(1, PlaybackQueueWidget::LIKED_COLUMN);
    EXPECT_EQ(page().model()->index(1, PlaybackQueueWidget::LIKED_COLUMN).data().toString(), liked);
    QFile::remove(root_ + u"/Artist/Album/Two.mid"_s);
    page().load_rows();
    EXPECT_EQ(page().model()->index(1, PlaybackQueueWidget::LIKED_COLUMN).data().toString(),
              unliked);
    emit page().table()->cell_clicked(1, PlaybackQueueWidget::LIKED_COLUMN);
    EXPECT_TRUE(status().contains(t(u"playback_queue.favorite.not_found"_s)));

    // A queued file that is no longer below the configured Organized Library is not liked.
    const QString elsewhere = env_.work() + u"/Elsewhere"_s;
    ASSERT_TRUE(QDir().rename(root_, elsewhere));
    // Renaming moved the whole library away, so the configured root is created anew with another
    // file. Three.mid is then queued from its new place, outside that root.
    test::write_file(root_ + u"/Artist/Album/Other.mid"_s, test::minute_of_notes());
    PlaybackQueueStore(database_manager())
        .add_organized_file_to_playback_queue(*build_organized_library_file_from_path(
            elsewhere, elsewhere + u"/Artist/Album/Three.mid"_s));
    page().load_rows();
    // New entries are appended, so the file from elsewhere is in the last row.
    const int outside = static_cast<int>(page().current_rows().size()) - 1;
    emit page().table()->cell_clicked(outside, PlaybackQueueWidget::LIKED_COLUMN);
    EXPECT_TRUE(status().contains(t(u"playback_queue.favorite.not_found"_s)))
        << status().toStdString();
}

} // namespace
} // namespace vq
