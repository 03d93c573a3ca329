/*
 * Exercises the floppy basket from packing arithmetic to finished disk images. Files are written
 * to a source folder, indexed into the database and added to the basket directly, from the review
 * queue or as organized copies; packing then gives rows a disk and a position, and export writes
 * one image per disk. The packing tests call plain functions, while the others share a fixture
 * with a test environment, a database and a clock that can be frozen. Exported images are read
 * back with mtools and fsck, and failure cases check both the message and the state left behind.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/floppy/floppy_basket_export.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/floppy/floppy_disk_packing.h"
#include "app/organizer/copy_job_queries.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

using Places = std::vector<std::optional<qint64>>;

// Keeps the order of the plan's places. An entry without a value stands for a file that got no
// disk.
Places disks_of(const FloppyPackPlan& plan) {
    Places disks;
    for (const FloppyDiskPlace& place : plan.places)
        disks.push_back(place.disk_number);
    return disks;
}

TEST(FloppyDiskPackingTest, NextFitCountsWholeClustersAndNeverGoesBack) {
    struct Case {
        const char* name;
        // A reference, so the format must outlive the case; the table names the shared format
        // constants, not temporaries.
        const Fat12Format& format;
        std::vector<qint64> sizes;
        Places disks;
        qint64 disk_count;
        qint64 oversized;
    };
    const std::optional<qint64> none;
    // In "next fit" the sizes need 586, 489, 391 and 293 clusters of the 713 on a disk. 586 + 489
    // is too much, so disk 2 opens; 489 + 391 is too much, so disk 3 opens; 391 + 293 = 684 fits
    // there. In "one byte over", 710 + 2 + 1 fills disk 1 exactly, and the last single byte needs
    // disk 2.
    const std::vector<Case> cases = {
        // 1025 bytes take two 1024-byte clusters, an empty file one: 729088 + 1024 fill the disk.
        {"clusters", FAT12_720K, {727040, 1025, 0}, {1, 1, 1}, 1, 0},
        {"one byte over", FAT12_720K, {727040, 1025, 1, 1}, {1, 1, 1, 2}, 2, 0},
        {"full data area", FAT12_720K, {730112, 1}, {1, 2}, 2, 0},
        // Smaller than the image yet larger than its data area; the current disk stays open.
        {"oversized", FAT12_720K, {737279, 730113, 100}, {none, none, 1}, 1, 2},
        {"next fit", FAT12_720K, {600000, 500000, 400000, 300000}, {1, 2, 3, 3}, 3, 0},
        {"512-byte clusters", FAT12_1440K, {1457664, 513, 512}, {1, 2, 2}, 2, 0},
        {"empty", FAT12_1440K, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const FloppyPackPlan plan = plan_floppy_disks(c.sizes, c.format);
        // Places are in the order of the input sizes, so the entry at an index belongs to the file
        // at that index, oversized ones included.
        EXPECT_EQ(disks_of(plan), c.disks) << c.name;
        EXPECT_EQ(plan.disk_count, c.disk_count) << c.name;
        // Oversized files are counted apart and use up no disk number.
        EXPECT_EQ(plan.oversized_count, c.oversized) << c.name;
    }

    // The root directory bounds a disk too: 224 entries on 1.44 MB.
    const FloppyPackPlan many = plan_floppy_disks(std::vector<qint64>(300, 100), FAT12_1440K);
    // 300 files of 100 bytes need only 300 of the 2847 clusters, so it is the directory that
    // forces the second disk.
    EXPECT_EQ(many.disk_count, 2);
    EXPECT_EQ(many.places[223].disk_number, 1);
    // Positions count from 1 and restart on each disk: index 223 is position 224 on disk 1, and
    // index 299 is position 299 - 224 + 1 = 76 on disk 2.
    EXPECT_EQ(many.places[223].disk_position, 224);
    EXPECT_EQ(many.places[224].disk_number, 2);
    EXPECT_EQ(many.places[299].disk_position, 76);
}

TEST(FloppyDiskPackingTest, CapacitiesAreTheTwoImageSizes) {
    // A capacity is the size of the whole image file, 1440 or 2880 sectors of 512 bytes, not the
    // smaller data area that limits what fits.
    EXPECT_EQ(get_fat12_format_for_capacity(737280).name, FAT12_720K.name);
    EXPECT_EQ(get_fat12_format_for_capacity(1474560).name, FAT12_1440K.name);
    EXPECT_EQ(get_cluster_size_for_capacity(737280), 1024);
    EXPECT_EQ(get_cluster_size_for_capacity(1474560), 512);
    EXPECT_EQ(test::thrown_message<Error>([] { get_fat12_format_for_capacity(1000); }),
              u"Unsupported floppy capacity: 1000"_s);
}

// Fixture for the tests that need a database. Its helpers build on each other: index_files writes
// and ingests, basket_files also adds to the basket, and organized_copy needs a file that is
// already indexed.
class FloppyBasketTest : public ::testing::Test {
protected:
    void SetUp() override { database_manager().initialize_database(); }
    // The clock is replaced through a free function, not a member of the fixture, so it is reset
    // here to keep a frozen time out of later tests.
    void TearDown() override { set_clock_for_tests({}); }

    QString source(const QString& name) const { return environment_.work() + u"/source/"_s + name; }
    QString images() const { return environment_.work() + u"/images"_s; }

    // Writes the files (name, size) with random bytes and indexes them.
    void index_files(const std::vector<std::pair<QString, qint64>>& files) {
        // Each file of a call gets its own seed, so files of equal size still differ and a mix-up
        // shows in a byte comparison. The seeds start again at 1 in the next call.
        quint32 seed = 1;
        for (const auto& [name, size] : files)
            test::write_file(source(name), test::random_bytes(size, seed++));
        // Ingests the whole source folder, so a second call also passes over the files written by
        // the first.
        ScanIngestService(database_manager()).ingest_directory(environment_.work() + u"/source"_s);
    }

    void basket_files(const std::vector<std::pair<QString, qint64>>& files) {
        index_files(files);
        // Adds in the order given. A failed ASSERT leaves this helper only and does not end the
        // calling test; later expectations there still run.
        for (const auto& [name, size] : files)
            ASSERT_TRUE(basket_.add_file_to_floppy_basket(source(name)).success)
                << name.toStdString();
    }

    // A copy of the indexed file `name` in the Organized Library, with its COPIED action.
    OrganizedLibraryFile organized_copy(const QString& name, const QString& target_name) {
        // The file must have been indexed first, since its database id is what ties the copy
        // action to the source.
        const QString file_id =
            test::indexed_file(database_manager(), source(name))[u"id"_s].toString();
        const QString target = environment_.work() + u"/library/Artist/"_s + target_name;
        // The action's id is kept under the target name for later comparison. Two copies with the
        // same target name would overwrite each other's entry, so tests use distinct names.
        action_ids_[target_name] = test::insert_verified_copy(
            database_manager(), job_id(), file_id, target, test::read_file(source(name)),
            {{u"target_filename"_s, target_name}});
        // Only path and name are filled in. The service has to find the copy action itself,
        // starting from the path.
        OrganizedLibraryFile file;
        file.file_path = target;
        file.filename = target_name;
        return file;
    }

    // The job is created on first use and then shared, so all copies of a test belong to one job.
    QString job_id() {
        if (job_id_.isEmpty())
            job_id_ = test::insert_organizer_job(database_manager());
        return job_id_;
    }

    static void at_second(int second) {
        // Gives a fixed instant in UTC: at_second(1) is 2026-06-01T09:30:01. It does not advance
        // until the next call, and second must lie between 0 and 59 for a valid time.
        const QDateTime when(QDate(2026, 6, 1), QTime(9, 30, second), Qt::UTC);
        // The time is captured by value because the function is called long after this one has
        // returned.
        set_clock_for_tests([when] { return when; });
    }

    // Members are constructed in this order, so the environment is in place before basket_ asks
    // for the database manager.
    test::TestEnvironment environment_{true};
    FloppyBasketService basket_{database_manager()};
    QString job_id_;
    QHash<QString, QString> action_ids_;
};

TEST_F(FloppyBasketTest, IndexedAddsAndReviewQueueRecords) {
    index_files({{u"a.mid"_s, 10}, {u"b.mid"_s, 20}, {u"c.kar"_s, 30}});
    // Adding at second 1 and again at second 2 lets the timestamps tell creation from update.
    at_second(1);
    const auto first =
        basket_.add_file_to_floppy_basket(source(u"a.mid"_s), BASKET_SOURCE_MANUAL, u"first"_s);
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.message, u"File added to the floppy basket."_s);
    ASSERT_TRUE(first.record);
    EXPECT_EQ(first.record->id.size(), 36);
    EXPECT_EQ(first.record->filename, u"a.mid"_s);
    const auto missing = basket_.add_file_to_floppy_basket(source(u"nowhere.mid"_s));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, u"File not found in database."_s);
    EXPECT_FALSE(missing.record);

    ReviewQueueStore queue(database_manager());
    QStringList record_ids;
    for (const char* name : {"a.mid", "b.mid", "c.kar"})
        record_ids << queue.add_file_to_review_queue(source(QString::fromLatin1(name))).record->id;
    // The id of b.mid stays in the list although its record is no longer active. The batch passes
    // over it without failing, which leaves a.mid and c.kar.
    ASSERT_TRUE(queue.remove_review_queue_record(record_ids[1]).success);
    at_second(2);
    const auto added = basket_.add_review_queue_records_to_floppy_basket(record_ids);
    EXPECT_TRUE(added.success);
    EXPECT_EQ(added.message, u"Selected review queue files added to the floppy basket."_s);
    EXPECT_EQ(added.count, 2); // a.mid was there already and counts
    const auto none = basket_.add_review_queue_records_to_floppy_basket({});
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.message, u"No review queue records selected."_s);

    const auto items = basket_.get_floppy_basket_items();
    ASSERT_EQ(items.size(), 2u);
    // Adding a.mid again updates its row instead of making a second one: the id and creation time
    // stay, while the source, the notes and the update time are taken from the newer add. The note
    // "first" is therefore gone.
    EXPECT_EQ(items[0].filename, u"a.mid"_s);
    EXPECT_EQ(items[0].id, first.record->id);
    EXPECT_EQ(items[0].source, BASKET_SOURCE_REVIEW_QUEUE);
    EXPECT_FALSE(items[0].notes);
    EXPECT_EQ(items[0].created_at, u"2026-06-01T09:30:01+00:00"_s);
    EXPECT_EQ(items[0].updated_at, u"2026-06-01T09:30:02+00:00"_s);
    EXPECT_EQ(items[1].filename, u"c.kar"_s);
    EXPECT_EQ(items[1].file_size_bytes, 30);
    const FloppyBasketSummary summary = basket_.get_floppy_basket_summary();
    EXPECT_EQ(summary.item_count, 2);
    // 10 + 30 bytes; the 20 of b.mid never entered the basket.
    EXPECT_EQ(summary.total_size_bytes, 40);
    EXPECT_EQ(summary.assigned_disk_count, 0);
}

TEST_F(FloppyBasketTest, OrganizedCopiesFindTheirCopyAction) {
    index_files({{u"a.mid"_s, 10}, {u"b.mid"_s, 20}});
    const OrganizedLibraryFile a = organized_copy(u"a.mid"_s, u"Song A.mid"_s);
    const auto first = basket_.add_organized_files_to_floppy_basket({a});
    EXPECT_EQ(first.added_count, 1);
    // A repeated add counts as processed and as already existing, never as added, and the basket
    // still holds one row.
    const auto again = basket_.add_organized_files_to_floppy_basket({a});
    EXPECT_EQ(again.processed_count, 1);
    EXPECT_EQ(again.added_count, 0);
    EXPECT_EQ(again.already_existing_count, 1);
    EXPECT_EQ(again.active_basket_count, 1);

    // An entry of the source file from the review queue becomes the Organized Library copy.
    ASSERT_TRUE(
        basket_.add_file_to_floppy_basket(source(u"b.mid"_s), BASKET_SOURCE_REVIEW_QUEUE).success);
    OrganizedLibraryFile b = organized_copy(u"b.mid"_s, u"Song B.mid"_s);
    // A name of spaces counts as missing, which forces the service to take the name from the copy
    // action.
    b.filename = u"  "_s;
    const auto turned = basket_.add_organized_file_to_floppy_basket(b);
    EXPECT_TRUE(turned.was_existing);
    EXPECT_EQ(turned.message, u"File is already in the floppy basket. Existing entry updated."_s);
    const auto items = basket_.get_floppy_basket_items();
    // Still two rows: the review queue entry for b.mid was turned into the organized copy, with
    // its path, name, source and notes replaced.
    ASSERT_EQ(items.size(), 2u);
    const FloppyBasketItem& entry = items[1];
    EXPECT_EQ(entry.file_path, b.file_path);
    EXPECT_EQ(entry.filename, u"Song B.mid"_s); // the action's target name
    EXPECT_EQ(entry.file_size_bytes, 20);
    EXPECT_EQ(entry.source, BASKET_SOURCE_ORGANIZED_LIBRARY);
    EXPECT_EQ(entry.notes,
              u"Added from Organized Library target copy. Library Organizer action: "_s +
                  action_ids_[u"Song B.mid"_s]);

    struct Refusal {
        QString path;
        QString message;
    };
    const QString stray = test::write_file(environment_.work() + u"/library/stray.mid"_s, "x");
    // The first path is only whitespace and counts as empty. A folder gets the same answer as a
    // missing file. The stray file does exist, so it gets past the disk check and fails because no
    // action leads to it.
    const std::vector<Refusal> refusals = {
        {u" \t"_s, u"Organized Library file path is empty."_s},
        {environment_.work() + u"/library/gone.mid"_s,
         u"Organized Library file not found on disk."_s},
        {environment_.work() + u"/library"_s, u"Organized Library file not found on disk."_s},
        {stray, u"No copied Library Organizer action was found for this Organized Library file."_s},
    };
    for (const Refusal& refusal : refusals) {
        OrganizedLibraryFile file;
        file.file_path = refusal.path;
        const auto result = basket_.add_organized_file_to_floppy_basket(file);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, refusal.message) << refusal.path.toStdString();
        // A refusal carries no record and does not claim an existing entry, so a caller cannot
        // mistake it for an update.
        EXPECT_FALSE(result.record);
        EXPECT_FALSE(result.was_existing);
    }
}

// A database error in one add of a batch undoes that add only: the Organized Library batch
// counts it and goes on; the review-queue batch keeps the adds before it and raises.
TEST_F(FloppyBasketTest, BatchErrorUndoesOnlyTheFailingAdd) {
    index_files({{u"a.mid"_s, 10}, {u"b.mid"_s, 20}, {u"c.mid"_s, 30}});
    // The pattern matches the end of the path, so the one trigger hits both the organized copy
    // "Copy b.mid" and the source file b.mid used further down. ABORT makes the insert raise a
    // database error.
    database_manager().connection().exec_script(
        u"CREATE TRIGGER refuse_b BEFORE INSERT ON floppy_basket_items "
        u"WHEN NEW.file_path LIKE '%b.mid' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const auto summary = basket_.add_organized_files_to_floppy_basket(
        {organized_copy(u"a.mid"_s, u"Copy a.mid"_s), organized_copy(u"b.mid"_s, u"Copy b.mid"_s),
         organized_copy(u"c.mid"_s, u"Copy c.mid"_s)});
    EXPECT_EQ(summary.processed_count, 3);
    EXPECT_EQ(summary.added_count, 2);
    EXPECT_EQ(summary.failed_count, 1);
    EXPECT_EQ(summary.active_basket_count, 2);
    // Empties the active basket so that the second half counts only what the review queue batch
    // adds.
    ASSERT_TRUE(basket_.clear_floppy_basket().success);

    ReviewQueueStore queue(database_manager());
    QStringList record_ids;
    for (const char* name : {"a.mid", "b.mid", "c.mid"})
        record_ids << queue.add_file_to_review_queue(source(QString::fromLatin1(name))).record->id;
    EXPECT_THROW(basket_.add_review_queue_records_to_floppy_basket(record_ids), std::exception);
    const auto items = basket_.get_floppy_basket_items();
    // a.mid was added before the error and stays; c.mid comes after b.mid and is not reached.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].filename, u"a.mid"_s);
}

TEST_F(FloppyBasketTest, CopyActionLookupPrefersArchivedThenLatest) {
    index_files({{u"a.mid"_s, 10}});
    const QString file_id =
        test::indexed_file(database_manager(), source(u"a.mid"_s))[u"id"_s].toString();
    const QString target = u"/organized/Artist/Title.mid"_s;
    // Each action gets a job of its own but the same file and target path, so only status, mode
    // and update time can decide between them.
    const auto action = [&](const QString& status, const QString& mode, const QString& updated) {
        return test::insert_organizer_action(
            database_manager(), test::insert_organizer_job(database_manager()), file_id,
            {{u"status"_s, status},
             {u"action_mode"_s, mode},
             {u"target_path"_s, target},
             {u"updated_at"_s, updated}});
    };
    // This planned action and the moved one below carry the latest date of all. They would win if
    // the lookup went by time alone without filtering on status and mode.
    action(u"PLANNED"_s, u"COPY"_s, u"2026-09-01T00:00:00+00:00"_s);
    action(u"COPIED"_s, u"MOVE"_s, u"2026-09-01T00:00:00+00:00"_s);
    const QString copied = action(u"COPIED"_s, u"COPY"_s, u"2026-08-01T00:00:00+00:00"_s);
    EXPECT_EQ(get_copied_organizer_action_for_target_path(database_manager(), target)->id, copied);
    action(u"COPIED"_s, u"COPY"_s, u"2026-07-01T00:00:00+00:00"_s);
    // The archived action has the oldest date, yet it must be preferred to both COPIED rows, since
    // status ranks before time.
    const QString archived =
        action(u"SOURCE_ARCHIVED"_s, u"COPY"_s, u"2026-01-01T00:00:00+00:00"_s);
    const auto found = get_copied_organizer_action_for_target_path(database_manager(), target);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, archived);
    EXPECT_EQ(found->file_id, file_id);
    // An empty target path matches no action; the result has no value.
    EXPECT_FALSE(get_copied_organizer_action_for_target_path(database_manager(), QString()));
}

TEST_F(FloppyBasketTest, PackListRemoveAndClear) {
    basket_files({{u"small.mid"_s, 100}, {u"big.mid"_s, 600000}, {u"mid.mid"_s, 500000}});
    EXPECT_EQ(basket_.pack_floppy_basket(0).message, u"Invalid floppy capacity."_s);
    // Here an unsupported capacity comes back as a failed result with a message, whereas the
    // export throws an Error for it.
    const auto odd = basket_.pack_floppy_basket(1000);
    EXPECT_FALSE(odd.success);
    EXPECT_EQ(odd.message, u"Unsupported floppy capacity: 1000"_s);

    // Packing takes big, mid, small, not the order in which they were added. The first two need
    // 586 and 489 clusters and cannot share a disk. small.mid then goes to disk 2, although disk 1
    // still has 127 clusters free, because packing does not return to an earlier disk.
    const FloppyPackResult packed = basket_.pack_floppy_basket(FLOPPY_720K_CAPACITY);
    EXPECT_TRUE(packed.success);
    EXPECT_EQ(packed.message, u"Floppy basket packed."_s);
    EXPECT_EQ(packed.disk_count, 2);
    // A file added after the pack waits without a disk, listed last.
    basket_files({{u"late.mid"_s, 1}});
    QStringList order;
    // A row without a disk is printed as 0/0. Real disks and positions start at 1, so the two
    // cannot be confused.
    for (const FloppyBasketItem& item : basket_.get_floppy_basket_items())
        order << u"%1:%2/%3"_s.arg(item.filename)
                     .arg(item.disk_number.value_or(0))
                     .arg(item.disk_position.value_or(0));
    EXPECT_EQ(order, (QStringList{u"big.mid:1/1"_s, u"mid.mid:2/1"_s, u"small.mid:2/2"_s,
                                  u"late.mid:0/0"_s}));
    // Counts distinct disks: three packed files lie on two disks, and late.mid adds none.
    EXPECT_EQ(basket_.get_floppy_basket_summary().assigned_disk_count, 2);

    const QString removed_id = basket_.get_floppy_basket_items().front().id;
    EXPECT_EQ(basket_.remove_floppy_basket_item(removed_id).message,
              u"File removed from the floppy basket."_s);
    // The row still exists after the first removal but is no longer active, so a second removal
    // finds nothing.
    const auto twice = basket_.remove_floppy_basket_item(removed_id);
    EXPECT_FALSE(twice.success);
    EXPECT_EQ(twice.message, u"Active floppy basket item not found."_s);
    const auto cleared = basket_.clear_floppy_basket();
    EXPECT_EQ(cleared.message, u"Floppy basket cleared."_s);
    // Four files were in the basket and one had been removed singly, so clearing affects three.
    EXPECT_EQ(cleared.count, 3);
    EXPECT_EQ(basket_.get_active_floppy_basket_count(), 0);
    const auto removed = basket_.get_floppy_basket_items(BASKET_STATUS_REMOVED);
    // Removing and clearing change the status rather than delete the rows, so all four can still
    // be listed.
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed.front().disk_number, 1); // removed rows keep their disk
}

// Images that dosfstools and mtools accept and that give every file back byte for byte.
TEST_F(FloppyBasketTest, ExportWritesOneCheckedImagePerDisk) {
    // A 300000-byte file takes 293 clusters. Two make 586, and a third would need 879 of the 713,
    // so it opens disk 2. The sizes 0 and 1025 cover a file without content and one that runs a
    // single byte into its second cluster.
    const std::vector<std::pair<QString, qint64>> files = {{u"Alpha Song.mid"_s, 300000},
                                                           {u"beta.kar"_s, 300000},
                                                           {u"gamma.midi"_s, 300000},
                                                           {u"empty.mid"_s, 0},
                                                           {u"odd.mid"_s, 1025}};
    basket_files(files);
    // No separate call to pack is needed: the export assigns the disks itself before it writes.
    const FloppyExportResult result =
        export_floppy_basket_images(basket_, FLOPPY_720K_CAPACITY, images());
    ASSERT_TRUE(result.success) << result.message.toStdString();
    EXPECT_EQ(result.message, u"Floppy IMG files created."_s);
    EXPECT_EQ(result.image_count, 2);
    // The folder is named after the time of the export, eight digits for the date and six for the
    // time.
    EXPECT_TRUE(
        QFileInfo(result.output_dir).fileName().contains(QRegularExpression(u"^\\d{8}_\\d{6}$"_s)));
    ASSERT_EQ(result.images.size(), 2);
    EXPECT_EQ(result.images[0].image_path, result.output_dir + u"/Disk_001.img"_s);
    EXPECT_EQ(result.images[1].image_path, result.output_dir + u"/Disk_002.img"_s);
    EXPECT_EQ(result.images[0].file_count + result.images[1].file_count, 5);

    // Disk 1: the two first 300000-byte files; disk 2 the third and the small ones.
    const QHash<QString, QString> dos_names = {{u"Alpha Song.mid"_s, u"ALPHA_SO.MID"_s},
                                               {u"beta.kar"_s, u"BETA.KAR"_s},
                                               {u"gamma.midi"_s, u"GAMMA.MID"_s},
                                               {u"empty.mid"_s, u"EMPTY.MID"_s},
                                               {u"odd.mid"_s, u"ODD.MID"_s}};
    // The rows now carry the disks assigned by the export, so each file is looked for on the image
    // its own row names.
    for (const FloppyBasketItem& item : basket_.get_floppy_basket_items()) {
        // Disk numbers start at 1 and list indexes at 0, hence the subtraction.
        const QString image = result.images[*item.disk_number - 1].image_path;
        const QString dos_name = dos_names.value(item.filename);
        // A byte comparison with the source file shows up wrong clusters, wrong lengths and
        // swapped files.
        EXPECT_EQ(test::mcopy_bytes(image, dos_name, environment_.work() + u"/scratch"_s),
                  test::read_file(item.file_path))
            << item.filename.toStdString();
        const test::ToolRun listing = test::run_tool(u"mdir"_s, {u"-i"_s, image, u"::"_s});
        EXPECT_EQ(listing.exit_code, 0) << listing.output.toStdString();
    }
    test::expect_fsck_clean(result.images[0].image_path);
    // EMPTY.MID lies on the second disk, so its name is passed to that check only.
    test::expect_fsck_clean(result.images[1].image_path, {u"EMPTY.MID"_s});
}

TEST_F(FloppyBasketTest, ExportRefusesOversizedAndStopsAtAFailingDisk) {
    // An empty basket gives a new folder and no image.
    const auto empty = export_floppy_basket_images(basket_, FLOPPY_1440K_CAPACITY, images());
    EXPECT_TRUE(empty.success);
    EXPECT_EQ(empty.image_count, 0);
    EXPECT_TRUE(QFileInfo(empty.output_dir).isDir());
    // An unsupported capacity is raised as an Error even for an empty basket; it is not returned
    // as a failed result.
    EXPECT_EQ(
        test::thrown_message<Error>([&] { export_floppy_basket_images(basket_, 1024, images()); }),
        u"Unsupported floppy capacity: 1024"_s);

    // 400000 bytes take 391 clusters, and two such files need 782 of the 713, so each gets a disk
    // of its own.
    basket_files({{u"a.mid"_s, 400000}, {u"b.mid"_s, 400000}, {u"c.mid"_s, 400000}});
    // Deleted only after it was added: the basket row keeps its size, so packing still plans three
    // disks and the gap is noticed when disk 2 is written.
    QFile::remove(source(u"b.mid"_s)); // disk 2 of 3
    const auto failed = export_floppy_basket_images(basket_, FLOPPY_720K_CAPACITY, images());
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, u"Could not create image for Disk 002: Input file not found: "_s +
                                  source(u"b.mid"_s));
    // Disk 1 was finished and is kept, disk 2 leaves no partial file, and disk 3 is not written
    // once disk 2 has failed.
    EXPECT_EQ(failed.image_count, 1);
    EXPECT_EQ(QDir(failed.output_dir).entryList(QDir::Files), QStringList{u"Disk_001.img"_s});

    // One byte more than the data area of 730112, though well below the image size of 737280.
    basket_files({{u"huge.mid"_s, 730113}});
    const QString elsewhere = environment_.work() + u"/not-written"_s;
    const auto refused = export_floppy_basket_images(basket_, FLOPPY_720K_CAPACITY, elsewhere);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message,
              u"One or more files are larger than the selected floppy capacity."_s);
    EXPECT_EQ(refused.oversized_count, 1);
    // The size check comes before any writing, so neither an output folder is reported nor the
    // parent folder created. The still missing b.mid does not matter here.
    EXPECT_TRUE(refused.output_dir.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

// Two exports in one second each get their own folder; the first one's images stay as written.
TEST_F(FloppyBasketTest, ExportsInTheSameSecondNeverShareAFolder) {
    basket_files({{u"a.mid"_s, 5000}});
    // With the clock frozen, all three exports want the same folder name, which makes the
    // collision certain instead of a matter of timing.
    at_second(7);
    const auto first = export_floppy_basket_images(basket_, FLOPPY_1440K_CAPACITY, images());
    const QByteArray first_image = test::read_file(first.images[0].image_path);
    // Different contents for the second export, so that writing into the first folder would change
    // Disk_001.img and be noticed.
    ASSERT_TRUE(basket_.clear_floppy_basket().success);
    basket_files({{u"b.mid"_s, 6000}});
    const auto second = export_floppy_basket_images(basket_, FLOPPY_1440K_CAPACITY, images());
    const auto third = export_floppy_basket_images(basket_, FLOPPY_1440K_CAPACITY, images());
    ASSERT_TRUE(second.success);
    // The first folder has no suffix, so numbering begins at 2.
    EXPECT_EQ(second.output_dir, first.output_dir + u"_2"_s);
    EXPECT_EQ(third.output_dir, first.output_dir + u"_3"_s);
    EXPECT_EQ(test::read_file(first.images[0].image_path), first_image);
}

// More rows than a listing returns: every packed row still reaches its image.
TEST_F(FloppyBasketTest, ExportTakesEveryRowBeyondTheListingLimit) {
    index_files({{u"tiny.mid"_s, 3}});
    const QVariantMap tiny = test::indexed_file(database_manager(), source(u"tiny.mid"_s));
    // One row more than the listing limit is the smallest basket that an export relying on the
    // listing would cut short.
    const int count = FLOPPY_BASKET_LIST_LIMIT + 1;
    database_manager().session_scope([&](Session& session) {
        // The column names are read from the table itself, so the copy below stays complete when
        // columns are added to it.
        QStringList columns;
        for (const SqlRow& row : session.execute(u"PRAGMA table_info(files)"_s))
            columns << row[u"name"_s].toString();
        QStringList picks = columns;
        // Both lists have the same order, so each column receives its own value; only id and path
        // are swapped for parameters. This relies on both columns being present, as indexOf would
        // otherwise give -1.
        picks.replace(columns.indexOf(u"id"_s), u":id"_s);
        picks.replace(columns.indexOf(u"file_path"_s), u":path"_s);
        const QString clone =
            u"INSERT INTO files (%1) SELECT %2 FROM files WHERE id = :source"_s.arg(
                columns.join(u", "_s), picks.join(u", "_s));
        for (int i = 0; i < count; ++i) {
            const QString id = u"clone-%1"_s.arg(i);
            // The file row goes in first because the basket row refers to it by the same id. Each
            // clone gets its own indexed path.
            session.run(clone, {{u"id"_s, id},
                                {u"path"_s, u"/indexed/%1.mid"_s.arg(i)},
                                {u"source"_s, tiny[u"id"_s]}});
            // All basket rows point to the one real tiny.mid, so a single file on disk serves
            // every export entry, while the names t0.mid, t1.mid and so on stay distinct.
            session.run(u"INSERT INTO floppy_basket_items (id, file_id, file_path, filename, "
                        u"file_size_bytes, source, status, created_at, updated_at) VALUES (:id, "
                        u":id, :path, :name, 3, 'Manual', 'ACTIVE', 'now', 'now')"_s,
                        {{u"id"_s, id},
                         {u"path"_s, source(u"tiny.mid"_s)},
                         {u"name"_s, u"t%1.mid"_s.arg(i)}});
        }
    });
    const auto result = export_floppy_basket_images(basket_, FLOPPY_1440K_CAPACITY, images());
    ASSERT_TRUE(result.success) << result.message.toStdString();
    // Summed over the images, so a row lost on any disk shows up in the total.
    qint64 written = 0;
    for (const FloppyExportImage& image : result.images)
        written += image.file_count;
    EXPECT_EQ(written, count);
    // The division rounds up with 224 directory entries per disk: 224 rows give 447 / 224 = 1
    // image, and 225 give 448 / 224 = 2. At one cluster per file, space is not the limit.
    EXPECT_EQ(result.image_count, (count + 223) / 224);
}

// Another connection holds the write lock (an ingest): the first file waits out the busy timeout
// once, the rest fail at once, and the summary still comes back.
TEST_F(FloppyBasketTest, BatchMeetingAWriteLockEndsAfterOneBoundedWait) {
    index_files({{u"a.mid"_s, 10}, {u"b.mid"_s, 10}, {u"c.mid"_s, 10}, {u"d.mid"_s, 10}});
    std::vector<OrganizedLibraryFile> files;
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid"})
        files.push_back(
            organized_copy(QString::fromLatin1(name), u"Copy "_s + QString::fromLatin1(name)));
    // The first file is already in the basket before the lock is taken, so the batch meets an
    // update as well as new inserts.
    ASSERT_EQ(basket_.add_organized_files_to_floppy_basket({files[0]}).added_count, 1);

    Connection ingest(database_manager().database_path());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write. It is
    // held on this same thread, so it cannot be released during the batch and the wait has to end
    // by timeout.
    ingest.begin_immediate();
    QElapsedTimer timer;
    timer.start();
    const auto summary = basket_.add_organized_files_to_floppy_basket(files);
    // Read before the rollback so that only the batch itself is timed.
    const qint64 waited_ms = timer.elapsed();
    ingest.rollback();

    EXPECT_EQ(summary.processed_count, 4);
    // Even the file already in the basket counts as failed, because refreshing its entry needs the
    // write lock too.
    EXPECT_EQ(summary.already_existing_count, 0);
    EXPECT_EQ(summary.added_count, 0);
    EXPECT_EQ(summary.failed_count, 4);
    // Reading is still possible while another connection holds the write lock, so the summary can
    // report the one row added earlier.
    EXPECT_EQ(summary.active_basket_count, 1);
    // One busy timeout (5 s), not one per file.
    EXPECT_LT(waited_ms, 9000);
}

} // namespace
} // namespace vq
