/*
 * Exercises the stored playback queue: adding, playing, moving, removing, resetting, clearing and
 * batch adding. Entries are built in memory, go through the store into the database and are read
 * back as a compact list of names and statuses. Two rules run through the tests: visible positions
 * stay 1..n without gaps, and a file has at most one waiting entry, though played entries of it
 * may remain beside that one. The last two tests provoke database failures to show that a batch
 * reports them in its summary instead of throwing.
 */
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/library/playback_queue_store.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

OrganizedLibraryFile queued_file(const QString& name) {
    OrganizedLibraryFile record;
    record.filename = name;
    // The doubled slash is deliberate: lookups below use "/lib/A/a.mid", so they succeed only if
    // the store compares a cleaned path.
    record.file_path = u"/lib/A//"_s + name;
    return record;
}

class PlaybackQueueStoreTest : public ::testing::Test {
protected:
    void SetUp() override { database_manager().initialize_database(); }
    void TearDown() override { set_clock_for_tests({}); }

    // The visible queue as "name:STATUS" in order, positions checked to run 1..n.
    QStringList visible() {
        QStringList texts;
        const auto items = store_.get_visible_playback_queue_items();
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].queue_position, static_cast<qint64>(i + 1));
            texts.append(items[i].filename + u':' + items[i].status);
        }
        return texts;
    }

    // The first visible match wins, so when a file has a played and a waiting row this returns the
    // earlier one. Removed entries are not found and give an empty id.
    QString id_of(const QString& name) {
        for (const PlaybackQueueItem& item : store_.get_visible_playback_queue_items()) {
            if (item.filename == name)
                return item.id;
        }
        return {};
    }

    // Names are added one by one, so their order here becomes the queue order, and each must be
    // new to the waiting entries.
    void add(std::initializer_list<QString> names) {
        for (const QString& name : names)
            EXPECT_TRUE(store_.add_organized_file_to_playback_queue(queued_file(name)).added);
    }

    test::TestEnvironment environment_{true};
    PlaybackQueueStore store_{database_manager()};
};

TEST_F(PlaybackQueueStoreTest, AddKeepsOneWaitingRowPerFileKey) {
    set_clock_for_tests([] { return QDateTime(QDate(2026, 4, 2), QTime(8, 0), Qt::UTC); });
    const auto first = store_.add_organized_file_to_playback_queue(queued_file(u"a.mid"_s));
    EXPECT_TRUE(first.added);
    EXPECT_EQ(first.active_count, 1);
    const auto again = store_.add_organized_file_to_playback_queue(queued_file(u"a.mid"_s));
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.active_count, 1);

    const auto item = store_.get_active_item_by_path(u"/lib/A/a.mid"_s);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id.size(), 36);
    EXPECT_EQ(item->source, u"ORGANIZED_LIBRARY"_s);
    EXPECT_EQ(item->created_at, u"2026-04-02 08:00:00"_s);
    EXPECT_EQ(store_.get_next_queue_position(), 2);

    // Played, the file may wait again in a second row; resetting then skips the played one.
    EXPECT_TRUE(store_.mark_playback_queue_item_played(item->id));
    EXPECT_FALSE(store_.mark_playback_queue_item_played(item->id));
    add({u"a.mid"_s});
    EXPECT_EQ(visible(), (QStringList{u"a.mid:PLAYED"_s, u"a.mid:ACTIVE"_s}));
    // Resetting the played row would create a second waiting row for a.mid, so it is skipped and
    // nothing is reset.
    const auto reset = store_.reset_played_playback_queue_items();
    EXPECT_EQ(reset.reset_count, 0);
    EXPECT_EQ(reset.skipped_count, 1);
}

TEST_F(PlaybackQueueStoreTest, MovesRemovesAndResetsKeepPositionsDense) {
    add({u"a.mid"_s, u"b.mid"_s, u"c.mid"_s, u"d.mid"_s});
    EXPECT_TRUE(store_.mark_playback_queue_item_played(id_of(u"b.mid"_s)));
    // From a, b, c, d the first move gives a, c, b, d by passing the played b; the second gives c,
    // a, b, d.
    EXPECT_TRUE(store_.move_visible_playback_queue_item(id_of(u"c.mid"_s), u"up"_s));
    EXPECT_TRUE(store_.move_active_playback_queue_item(id_of(u"c.mid"_s), u"up"_s));
    EXPECT_EQ(visible(), (QStringList{u"c.mid:ACTIVE"_s, u"a.mid:ACTIVE"_s, u"b.mid:PLAYED"_s,
                                      u"d.mid:ACTIVE"_s}));

    const QString removed = id_of(u"a.mid"_s);
    EXPECT_TRUE(store_.remove_playback_queue_item(removed));
    EXPECT_TRUE(store_.remove_playback_queue_item(id_of(u"b.mid"_s))); // a played entry
    EXPECT_EQ(visible(), (QStringList{u"c.mid:ACTIVE"_s, u"d.mid:ACTIVE"_s}));
    // The removed row keeps position 2, the place it held when it was hidden, while d.mid later
    // closes up to the same number. Positions are therefore unique only among visible rows.
    const auto hidden_position = database_manager().session_scope([&](Session& session) {
        return session.scalar(u"SELECT queue_position FROM playback_queue_items WHERE id = :id"_s,
                              {{u"id"_s, removed}});
    });
    EXPECT_EQ(hidden_position.toLongLong(), 2);

    // The refusals are moving up from the top, moving down from the bottom, an unknown id, a
    // removed entry and an unknown direction. The ids are collected before the loop, which works
    // because a refused move changes nothing.
    const struct {
        QString id, direction;
    } refused[] = {{id_of(u"c.mid"_s), u"up"_s},
                   {id_of(u"d.mid"_s), u"down"_s},
                   {u"no-such-id"_s, u"up"_s},
                   {removed, u"down"_s},
                   {id_of(u"c.mid"_s), u"sideways"_s}};
    for (const auto& move : refused)
        EXPECT_FALSE(store_.move_visible_playback_queue_item(move.id, move.direction))
            << move.direction.toStdString();
    EXPECT_FALSE(store_.remove_playback_queue_item(removed));

    EXPECT_EQ(store_.get_next_active_playback_queue_item()->filename, u"c.mid"_s);
    EXPECT_EQ(store_.get_active_playback_queue_count(), 2);
}

TEST_F(PlaybackQueueStoreTest, ResetPutsBackTheFirstOfTwoPlayedRowsInPlace) {
    add({u"x.mid"_s});
    store_.mark_playback_queue_item_played(id_of(u"x.mid"_s));
    add({u"y.mid"_s, u"x.mid"_s});
    // The waiting row is looked up by path because id_of would return the first x.mid, which is
    // already played.
    const auto second_x = store_.get_active_item_by_path(u"/lib/A/x.mid"_s);
    store_.mark_playback_queue_item_played(second_x->id);
    EXPECT_EQ(visible(), (QStringList{u"x.mid:PLAYED"_s, u"y.mid:ACTIVE"_s, u"x.mid:PLAYED"_s}));

    // The first x.mid becomes active again at position 1. From then on the file is waiting, so the
    // second played row is skipped.
    const auto reset = store_.reset_played_playback_queue_items();
    EXPECT_EQ(reset.reset_count, 1);
    EXPECT_EQ(reset.skipped_count, 1);
    EXPECT_EQ(visible(), (QStringList{u"x.mid:ACTIVE"_s, u"y.mid:ACTIVE"_s, u"x.mid:PLAYED"_s}));
}

TEST_F(PlaybackQueueStoreTest, ClearHidesEverythingAndTheNextFileStartsAtOne) {
    EXPECT_EQ(store_.clear_active_playback_queue(), 0);
    add({u"1.mid"_s, u"2.mid"_s, u"3.mid"_s, u"4.mid"_s, u"5.mid"_s});
    store_.mark_playback_queue_item_played(id_of(u"2.mid"_s));
    // The count includes the played 2.mid, so clearing covers every visible entry and not just the
    // four still waiting.
    EXPECT_EQ(store_.clear_active_playback_queue(), 5);
    EXPECT_TRUE(visible().isEmpty());
    add({u"6.mid"_s});
    // Hidden rows do not count towards the next position; otherwise 6.mid would start at 6.
    EXPECT_EQ(store_.get_visible_playback_queue_items().at(0).queue_position, 1);
}

TEST_F(PlaybackQueueStoreTest, BatchCountsEachOutcomeAndGoesOnAfterAFailure) {
    add({u"old.mid"_s});
    database_manager().connection().exec_script(
        u"CREATE TRIGGER refuse_broken BEFORE INSERT ON playback_queue_items "
        u"WHEN NEW.filename = 'broken.mid' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const OrganizedLibraryFile broken = queued_file(u"broken.mid"_s);
    // Of the four records, new and last are added, broken is refused by the trigger and old is
    // already waiting. The failure neither undoes new.mid nor leaves a gap, as last.mid takes
    // position 3.
    const auto summary = store_.add_organized_files_to_playback_queue(
        {queued_file(u"new.mid"_s), broken, queued_file(u"old.mid"_s), queued_file(u"last.mid"_s)});
    EXPECT_EQ(summary.processed_count, 4);
    EXPECT_EQ(summary.added_count, 2);
    EXPECT_EQ(summary.already_existing_count, 1);
    EXPECT_EQ(summary.failed_count, 1);
    EXPECT_EQ(summary.active_queue_count, 3);
    EXPECT_EQ(visible(),
              (QStringList{u"old.mid:ACTIVE"_s, u"new.mid:ACTIVE"_s, u"last.mid:ACTIVE"_s}));
}

// Another connection holds the write lock (an ingest): the first record waits out the busy
// timeout once, the rest are failed at once, and the summary still comes back.
TEST_F(PlaybackQueueStoreTest, BatchMeetingAWriteLockEndsAfterOneBoundedWait) {
    // One entry is stored before the lock is taken, so the active count of 1 below shows that
    // reading still works while writes are blocked.
    add({u"waiting.mid"_s});
    Connection ingest(database_manager().database_path());
    // An immediate transaction takes SQLite's write lock at once, without a write of its own. It
    // is held until the batch has returned, so no record can slip through.
    ingest.begin_immediate();
    std::vector<OrganizedLibraryFile> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(queued_file(u"song %1.mid"_s.arg(i)));

    QElapsedTimer timer;
    timer.start();
    const auto summary = store_.add_organized_files_to_playback_queue(records);
    const qint64 waited_ms = timer.elapsed();
    ingest.rollback();

    EXPECT_EQ(summary.processed_count, 4);
    EXPECT_EQ(summary.added_count, 0);
    EXPECT_EQ(summary.failed_count, 4);
    EXPECT_EQ(summary.active_queue_count, 1);
    // One busy timeout (5 s), not one per record.
    EXPECT_LT(waited_ms, 9000);
}

} // namespace
} // namespace vq
