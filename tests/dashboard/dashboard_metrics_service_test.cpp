/*
 * Checks the figures on the dashboard against a real database, real files in a temporary work
 * folder and saved settings. Each test first builds a state through the scan, catalog and queue
 * classes, then asks for a summary and compares it either as a struct or flattened to a map of
 * named values. The roots come from the saved settings and the counts from the database and the
 * disk, so a test must save its roots before it asks for the full summary.
 */
#include "app/dashboard/dashboard_metrics_service.h"
#include "app/database/database_manager.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/playback_queue_store.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// These counts are null, not zero, while the database has no files. The keys must still be present
// in the map.
const QStringList FILE_COUNT_KEYS{u"base_done"_s,       u"base_failed"_s,     u"deep_done"_s,
                                  u"deep_failed"_s,     u"deep_pending"_s,    u"quality_filled"_s,
                                  u"yamaha_detected"_s, u"roland_detected"_s, u"korg_detected"_s,
                                  u"xg_detected"_s,     u"gs_detected"_s,     u"gm_detected"_s};

// Googletest builds a new fixture object for each test, so files, settings and rows are prepared
// again every time. The environment member is constructed before SetUp runs, which lets SetUp open
// the database inside it.
class DashboardMetricsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { database_manager().initialize_database(); }

    QString source() const { return environment_.work() + u"/source"_s; }
    QString library() const { return environment_.work() + u"/library"_s; }

    // Loads the settings first and replaces just the two roots, so other settings survive. Both
    // roots are written on every call: passing an empty one clears what an earlier call saved.
    void save(const QString& source_root, const QString& library_root) {
        Json settings = load_settings();
        set_setting_text(settings, MIDI_SOURCE_ROOT_KEY, source_root);
        set_setting_text(settings, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, library_root);
        save_settings(settings);
    }

    // Three indexed source files, two of them queued for review.
    void index_source() {
        // Each file's content is its own name, so the three files differ in content as well as in
        // path.
        for (const char* name : {"a.mid", "b.kar", "c.mid"})
            test::write_file(source() + u"/Band/"_s + QString::fromLatin1(name), name);
        ScanIngestService(database_manager()).ingest_directory(source());
        ReviewQueueStore queue(database_manager());
        queue.add_file_to_review_queue(source() + u"/Band/a.mid"_s);
        queue.add_file_to_review_queue(source() + u"/Band/c.mid"_s);
    }

    // Runs one statement in its own session scope, so the change is committed before the summary
    // is read.
    void run(const QString& sql) {
        database_manager().session_scope([&](Session& session) { session.run(sql); });
    }

    test::TestEnvironment environment_{true};
};

TEST_F(DashboardMetricsServiceTest, EmptyDatabaseHasEveryKeyWithTheFileCountsAbsent) {
    const QVariantMap summary = dashboard_summary_map(get_dashboard_summary(database_manager()));
    // The full summary has a fixed number of keys whatever the state. The organized library test
    // expects the same 45, so a new key must be counted in both places.
    EXPECT_EQ(summary.size(), 45);
    EXPECT_EQ(summary.value(u"total_files"_s).toLongLong(), 0);
    EXPECT_EQ(summary.value(u"review_queue_active"_s).toLongLong(), 0);
    for (const QString& key : FILE_COUNT_KEYS) {
        // Presence is asserted before the null check because value() on a missing key also returns
        // a null variant, which would let an absent key pass.
        ASSERT_TRUE(summary.contains(key)) << key.toStdString();
        EXPECT_TRUE(summary.value(key).isNull()) << key.toStdString();
    }
    EXPECT_EQ(summary.value(u"playback_queue_active"_s).toLongLong(), 0);
    EXPECT_EQ(summary.value(u"source_index_status"_s).toString(), u"not_configured"_s);
    EXPECT_EQ(summary.value(u"database_schema_status"_s).toString(), u"ok"_s);
}

TEST_F(DashboardMetricsServiceTest, CountsFilesByTheirAnalysisColumnsAndActiveReviewEntries) {
    index_source();
    // One file is made done and one failed, and c.mid is left as ingested. That gives one each of
    // deep_done, deep_failed and deep_pending. The detection flags are split between a.mid and
    // b.kar, with each flag set on one file, so every detection count is 1.
    run(u"UPDATE files SET enrichment_status = 'DONE', deep_analysis_status = 'DONE', "
        u"quality_score = 80, yamaha_detected = 1, xg_detected = 1 WHERE filename = 'a.mid'"_s);
    run(u"UPDATE files SET enrichment_status = 'FAILED', deep_analysis_status = 'FAILED', "
        u"roland_detected = 1, gs_detected = 1, korg_detected = 1, gm_detected = 1 "
        u"WHERE filename = 'b.kar'"_s);
    // index_source queued a.mid and c.mid. Clearing drops both from the active count, and adding
    // b.kar brings it to 1 rather than 3.
    ReviewQueueStore(database_manager()).clear_review_queue();
    ReviewQueueStore(database_manager()).add_file_to_review_queue(source() + u"/Band/b.kar"_s);

    // Only the archive part is filled in and the other parts keep their defaults, so just the keys
    // belonging to the archive are compared below.
    const QVariantMap summary =
        dashboard_summary_map({.archive = get_archive_dashboard_summary(database_manager())});
    const QVariantMap expected{
        {u"total_files"_s, 3},    {u"base_done"_s, 1},          {u"base_failed"_s, 1},
        {u"deep_done"_s, 1},      {u"deep_failed"_s, 1},        {u"deep_pending"_s, 1},
        {u"quality_filled"_s, 1}, {u"yamaha_detected"_s, 1},    {u"roland_detected"_s, 1},
        {u"korg_detected"_s, 1},  {u"xg_detected"_s, 1},        {u"gs_detected"_s, 1},
        {u"gm_detected"_s, 1},    {u"review_queue_active"_s, 1}};
    for (const QString& key : expected.keys())
        EXPECT_EQ(summary.value(key).toLongLong(), expected.value(key).toLongLong())
            << key.toStdString();
}

TEST_F(DashboardMetricsServiceTest, OrganizedLibraryKeysFollowTheStateOfItsFolder) {
    // Five files give four counted ones, as notes.txt is not a MIDI file. The upper-case .KAR
    // counts, so the extension's case does not matter. The file loose.mid counts as a file but
    // lies in no artist folder, which leaves two artists.
    test::write_file(library() + u"/Artist One/Album/one.mid"_s, "1");
    test::write_file(library() + u"/Artist One/two.KAR"_s, "2");
    test::write_file(library() + u"/Artist Two/three.midi"_s, "3");
    test::write_file(library() + u"/Artist Two/notes.txt"_s, "x");
    test::write_file(library() + u"/loose.mid"_s, "4");
    // The catalog is filled once, before the cases, and not scanned again. The index figures
    // therefore stay at 4 files and 2 artists after the folder is gone, while the figures read
    // from disk drop to 0.
    OrganizedLibraryCatalog(database_manager()).scan_organized_library(library());

    struct Case {
        const char* name;
        bool configured;
        bool remove_folder;
        QVariantMap expected;
    };
    // Order matters: the last case deletes the folder and nothing restores it. In the first case
    // the catalog already holds four rows, yet every figure is 0 because no root is configured.
    const Case cases[] = {
        {"not configured",
         false,
         false,
         {{u"organized_library_files"_s, 0},
          {u"organized_library_artists"_s, 0},
          {u"organized_library_root_configured"_s, 0},
          {u"organized_library_root_exists"_s, 0},
          {u"organized_library_metrics_source"_s, u"not_configured"_s},
          {u"organized_library_indexed_files"_s, 0},
          {u"organized_library_index_missing_files"_s, 0},
          {u"organized_library_index_artists"_s, 0},
          {u"organized_library_index_status"_s, u"not_configured"_s},
          {u"organized_library_index_display"_s, u"Not configured"_s}}},
        {"folder on disk",
         true,
         false,
         {{u"organized_library_files"_s, 4},
          {u"organized_library_artists"_s, 2},
          {u"organized_library_root_configured"_s, 1},
          {u"organized_library_root_exists"_s, 1},
          {u"organized_library_metrics_source"_s, u"physical_folder"_s},
          {u"organized_library_indexed_files"_s, 4},
          {u"organized_library_index_missing_files"_s, 0},
          {u"organized_library_index_artists"_s, 2},
          {u"organized_library_index_status"_s, u"indexed"_s}}},
        {"folder removed",
         true,
         true,
         {{u"organized_library_files"_s, 0},
          {u"organized_library_artists"_s, 0},
          {u"organized_library_root_configured"_s, 1},
          {u"organized_library_root_exists"_s, 0},
          {u"organized_library_metrics_source"_s, u"physical_folder_missing"_s},
          {u"organized_library_indexed_files"_s, 4},
          {u"organized_library_index_missing_files"_s, 0},
          {u"organized_library_index_artists"_s, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove_folder) {
            ASSERT_TRUE(QDir(library()).removeRecursively());
        }
        // An unconfigured case saves a null root, which overwrites whatever the previous case
        // stored.
        save({}, c.configured ? library() : QString());
        const QVariantMap summary =
            dashboard_summary_map(get_dashboard_summary(database_manager()));
        EXPECT_EQ(summary.size(), 45);
        // Comparing as text lets one loop handle numbers and status words alike. It also means
        // that the flags must be the numbers 0 and 1, since a bool variant would read as "true" or
        // "false".
        for (const QString& key : c.expected.keys())
            EXPECT_EQ(summary.value(key).toString(), c.expected.value(key).toString())
                << key.toStdString();
        // The exact wording is pinned only for the unconfigured case. The others just need some
        // text to show.
        EXPECT_FALSE(summary.value(u"organized_library_index_display"_s).toString().isEmpty());
    }
}

TEST_F(DashboardMetricsServiceTest, ReadsTheSavedSettingsAndTheQueues) {
    index_source();
    save(source(), {});
    OrganizedLibraryFile queued;
    queued.filename = u"x.mid"_s;
    // No file is written at this path. The queue entry alone is enough for the count of 1 expected
    // below.
    queued.file_path = library() + u"/A/x.mid"_s;
    PlaybackQueueStore(database_manager()).add_organized_file_to_playback_queue(queued);

    const DashboardSummary summary = get_dashboard_summary(database_manager());
    EXPECT_TRUE(summary.source.source_root_configured);
    EXPECT_EQ(summary.source.source_indexed_files, 3);
    EXPECT_EQ(summary.source.source_index_status, u"indexed"_s);
    EXPECT_EQ(summary.archive.total_files, 3);
    // Ingesting alone leaves all three files waiting for deep analysis and none with the base step
    // done.
    EXPECT_EQ(summary.archive.deep_pending, 3);
    EXPECT_EQ(summary.archive.base_done, 0);
    EXPECT_EQ(summary.archive.review_queue_active, 2);
    EXPECT_EQ(summary.playback_queue.playback_queue_active, 1);

    // A settings map that was never saved does not reach the summary.
    Json unsaved = load_settings();
    // This changes the copy in memory only. The function that takes settings sees the empty root,
    // while the full summary loads the saved ones and still finds the source configured.
    set_setting_text(unsaved, MIDI_SOURCE_ROOT_KEY, {});
    EXPECT_FALSE(get_startup_reconciliation_dashboard_summary(database_manager(), unsaved)
                     .source_root_configured);
    EXPECT_TRUE(get_dashboard_summary(database_manager()).source.source_root_configured);
}

} // namespace
} // namespace vq
