/*
 * Runs ReviewQueueStore against a real database that SetUp fills by ingesting three small files.
 * The tests add entries by file path, then read them back as records or counts, and removed
 * entries stay readable under their own status. Where timestamps or order matter, at_minute fixes
 * the clock first, and TearDown resets it. Two tests open a second connection to the same
 * database, to delete a file's row or to hold the write lock.
 */
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

class ReviewQueueStoreTest : public ::testing::Test {
protected:
    // The order matters: the tables must exist before the ingest, and the files must be on disk
    // for it to find them. Each file contains its own name, so no two have the same contents.
    void SetUp() override {
        database_manager().initialize_database();
        source_ = environment_.work() + u"/source"_s;
        for (const char* name : {"a.mid", "b.mid", "c.kar"})
            test::write_file(source_ + u"/Artist/"_s + QString::fromLatin1(name), name);
        // The store accepts only paths that have a row in the database, so the files have to be
        // ingested before a test can queue them.
        ScanIngestService(database_manager()).ingest_directory(source_);
    }
    // The test clock is set through a free function and not held by the fixture, so a time left in
    // place would reach later tests in the same process.
    void TearDown() override { set_clock_for_tests({}); }

    QString path(const char* name) { return source_ + u"/Artist/"_s + QString::fromLatin1(name); }

    // The clock then stands still at 12:minute UTC until the next call. The minute must be 0 to
    // 59, or QTime is invalid. The lambda copies the time because it outlives this function.
    static void at_minute(int minute) {
        const QDateTime when(QDate(2026, 5, 1), QTime(12, minute, 0), Qt::UTC);
        set_clock_for_tests([when] { return when; });
    }

    // Members are built in the order of declaration, so the environment is in place before
    // database_manager() is called for the store.
    test::TestEnvironment environment_{true};
    ReviewQueueStore store_{database_manager()};
    QString source_;
};

TEST_F(ReviewQueueStoreTest, SecondAddUpdatesTheWaitingEntry) {
    at_minute(30);
    const auto first =
        store_.add_file_to_review_queue(path("a.mid"), REVIEW_REASON_MANUAL, REVIEW_SOURCE_SEARCH);
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.action, u"added"_s);
    EXPECT_EQ(first.message, u"File added to the review queue."_s);
    ASSERT_TRUE(first.record);
    EXPECT_EQ(first.record->filename, u"a.mid"_s);
    at_minute(31);
    // The same path with another reason and source must change the waiting entry: id and
    // created_at stay at their 12:30 values, while reason, source and updated_at follow the 12:31
    // call.
    const auto second = store_.add_file_to_review_queue(
        path("a.mid"), REVIEW_REASON_DEEP_ANALYSIS_FAILED, REVIEW_SOURCE_DEEP_FAILED);
    EXPECT_EQ(second.action, u"updated"_s);
    EXPECT_EQ(second.message, u"File is already in the review queue. Existing entry updated."_s);
    EXPECT_EQ(second.record->id, first.record->id);

    const auto records = store_.get_review_queue_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value(u"reason"_s), REVIEW_REASON_DEEP_ANALYSIS_FAILED);
    EXPECT_EQ(records[0].value(u"source"_s), REVIEW_SOURCE_DEEP_FAILED);
    EXPECT_EQ(records[0].value(u"created_at"_s), u"2026-05-01T12:30:00+00:00"_s);
    EXPECT_EQ(records[0].value(u"updated_at"_s), u"2026-05-01T12:31:00+00:00"_s);
    EXPECT_TRUE(records[0].value(u"notes"_s).isNull());
    EXPECT_EQ(records[0].value(u"yamaha_detected"_s), 0);

    // A path without a database row is reported through the result, with no record in it, and not
    // by an exception.
    const auto unknown = store_.add_file_to_review_queue(source_ + u"/nowhere.mid"_s);
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.action, u"failed"_s);
    EXPECT_EQ(unknown.message, u"File not found in database."_s);
    EXPECT_FALSE(unknown.record);
}

TEST_F(ReviewQueueStoreTest, RemoveClearAndAddAgainKeepOldRows) {
    at_minute(1);
    const QString old_id = store_.add_file_to_review_queue(path("a.mid")).record->id;
    EXPECT_TRUE(store_.remove_review_queue_record(old_id).success);
    const auto twice = store_.remove_review_queue_record(old_id);
    EXPECT_FALSE(twice.success);
    EXPECT_EQ(twice.message, u"Active review queue record not found."_s);

    at_minute(2);
    store_.add_file_to_review_queue(path("b.mid"));
    at_minute(3);
    // The removed row is not revived: the file gets a new entry with a new id, and the old one
    // stays listed as removed. Being added at minute 3, after b.mid at minute 2, the new entry
    // comes first in the active list.
    const QString new_id = store_.add_file_to_review_queue(path("a.mid")).record->id;
    const auto active = store_.get_review_queue_records();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].value(u"id"_s), new_id);
    EXPECT_EQ(store_.get_review_queue_records(REVIEW_QUEUE_REMOVED).at(0).value(u"id"_s), old_id);

    const auto cleared = store_.clear_review_queue();
    EXPECT_EQ(cleared.message, u"Review queue cleared."_s);
    // The two are b.mid and the second entry for a.mid. Together with the first entry, removed
    // earlier, they make the 3 removed rows counted below.
    EXPECT_EQ(cleared.removed_count, 2);
    EXPECT_EQ(store_.clear_review_queue().removed_count, 0);
    EXPECT_EQ(store_.get_review_queue_count(REVIEW_QUEUE_REMOVED), 3);
}

TEST_F(ReviewQueueStoreTest, BulkAddCountsBlankUnknownAddedAndUpdated) {
    store_.add_file_to_review_queue(path("c.kar"));
    // c.kar already waits, so it counts as updated, and a.mid is found once its outer blanks are
    // cut. The blank path counts as failed but not as processed, so 3 are processed and 2 failed.
    const auto summary = store_.add_file_paths_to_review_queue(
        {u"   "_s, source_ + u"/unknown.mid"_s, u" "_s + path("a.mid") + u"\t"_s, path("c.kar")},
        REVIEW_REASON_MANUAL, REVIEW_SOURCE_DEVICE);
    EXPECT_EQ(summary.processed_count, 3);
    EXPECT_EQ(summary.added_count, 1);
    EXPECT_EQ(summary.updated_count, 1);
    EXPECT_EQ(summary.failed_count, 2);
    EXPECT_EQ(summary.active_queue_count, 2);
}

TEST_F(ReviewQueueStoreTest, EntryOutlivesItsFilesRow) {
    store_.add_file_to_review_queue(path("b.mid"));
    Connection raw(database_manager().database_path());
    // SQLite applies this setting to one connection only. With it off, the delete below touches
    // the files row alone, and no foreign key can refuse it or pass it on to the queue entry.
    raw.exec_script(u"PRAGMA foreign_keys=OFF"_s);
    raw.execute(u"DELETE FROM files WHERE filename = 'b.mid'"_s);

    const auto records = store_.get_review_queue_records();
    ASSERT_EQ(records.size(), 1u);
    // The filename is still known without the files row, while the values below come back as null.
    EXPECT_EQ(records[0].value(u"filename"_s), u"b.mid"_s);
    EXPECT_TRUE(records[0].value(u"quality_score"_s).isNull());
    EXPECT_TRUE(records[0].value(u"gm_detected"_s).isNull());
}

// While an ingest holds the write lock, the bulk add ends at its first path after one bounded
// wait, with the database error.
TEST_F(ReviewQueueStoreTest, BulkAddMeetingAWriteLockFailsAfterOneWait) {
    Connection ingest(database_manager().database_path());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before anything is written.
    ingest.begin_immediate();
    QElapsedTimer timer;
    timer.start();
    try {
        // Three valid paths are passed so that a separate wait for each would add up against the
        // time limit below.
        store_.add_file_paths_to_review_queue({path("a.mid"), path("b.mid"), path("c.kar")},
                                              REVIEW_REASON_MANUAL, REVIEW_SOURCE_SEARCH);
        // ADD_FAILURE lets the test go on to the rollback, where FAIL would return at once.
        ADD_FAILURE() << "a locked database gave a summary";
    } catch (const std::exception& error) {
        EXPECT_TRUE(is_database_locked(error)) << error.what();
    }
    EXPECT_LT(timer.elapsed(), 9000);
    ingest.rollback();
    EXPECT_EQ(store_.get_review_queue_count(), 0);
}

} // namespace
} // namespace vq
