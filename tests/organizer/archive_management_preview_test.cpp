/*
 * Compares what the archive preview reports with a folder and records that are made to disagree on
 * purpose. The fixture inserts archive records by SQL and moves files by hand, so disk, records
 * and file index can each be set up separately. A test then calls preview_archive_management with
 * a root and checks its counts and example lists, and two of the tests also check the text that
 * the report formatter makes from that result.
 */
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/archive_management_preview.h"
#include "app/organizer/archive_management_report.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Every test starts with an initialized database and an environment of its own; the archive folder
// does not exist until a test puts something into it.
class ArchiveManagementPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { db_.initialize_database(); }

    QString source(const QString& name) const { return env_.work() + "/source/" + name; }
    // The folder lies below the environment's home, so "~/archive" and the full paths built here
    // name the same place.
    QString archive(const QString& relative) const { return env_.home() + "/archive/" + relative; }

    // One archive attempt as the source archive records it.
    void record(const QString& source_path, const QVariant& archive_path,
                const QString& archived_at, const QString& status = "ARCHIVED") {
        // Each record gets fresh ids, so one source can have several attempts. The file id is the
        // fixed text 'file', which leaves the source path as the link between a record and an
        // indexed row.
        db_.session_scope([&](Session& session) {
            session.run(
                "INSERT INTO library_organizer_source_archive_actions (id, organizer_action_id, "
                "file_id, source_path, archive_root, archive_path, status, message, created_at, "
                "archived_at, updated_at) VALUES (:id, :action, 'file', :source, '~/archive', "
                ":archive, :status, 'test', :at, :at, :at)",
                {{"id", new_uuid()},
                 {"action", new_uuid()},
                 {"source", source_path},
                 {"archive", archive_path},
                 {"status", status},
                 {"at", archived_at}});
        });
    }
    // Moves an indexed source into the archive folder; its files row stays.
    void move_to_archive(const QString& name, const QString& relative) {
        // A rename does not create folders, so a target such as "Pop/a.mid" needs its parent
        // first.
        QDir().mkpath(QFileInfo(archive(relative)).absolutePath());
        ASSERT_TRUE(QFile::rename(source(name), archive(relative)));
    }

    vq::test::TestEnvironment env_{true};
    // Bound after env_ is built, because members are initialized in the order of their
    // declaration.
    DatabaseManager& db_ = database_manager();
};

} // namespace

// The archive folder drifted from the records: files were added behind them and files they
// name were removed; the index still lists the archived sources.
TEST_F(ArchiveManagementPreviewTest, ReportsAnArchiveThatDriftedFromItsRecords) {
    // The sizes are chosen for the total in the report: four files of 256 bytes and one of 512
    // remain in the archive, which makes 1,536 bytes or 1.5 KB.
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid"})
        vq::test::write_file(source(name), QByteArray(256, 'm'));
    ScanIngestService(database_manager()).ingest_directory(env_.work() + "/source");
    move_to_archive("a.mid", "Pop/a.mid");
    move_to_archive("b.mid", "b.mid");
    move_to_archive("c.mid", "c.mid");
    // These files get into the folder without a move from an indexed source. Only z.mid has a
    // record, and the text file and the upper-case extension show that the count is not limited to
    // "*.mid".
    vq::test::write_file(archive("z.mid"), QByteArray(256, 'z'));
    vq::test::write_file(archive("extra.txt"), QByteArray(512, 't'));
    vq::test::write_file(archive("Sub/X.MID"), QByteArray(256, 'x'));
    // c.mid was archived and then lost, so its record names a path that no longer exists.
    ASSERT_TRUE(QFile::remove(archive("c.mid")));

    // The ARCHIVED records are inserted from newest to oldest, the order in which the report lists
    // its examples of missing records.
    record("/elsewhere/z.mid", archive("z.mid"), "2026-01-07T00:00:00+00:00");
    // A null archive path: the source d.mid was never moved, which makes it the one original
    // source that still exists.
    record(source("d.mid"), QVariant(), "2026-01-06T00:00:00+00:00");
    record(source("c.mid"), archive("c.mid"), "2026-01-05T00:00:00+00:00");
    record(source("b.mid"), archive("b.mid"), "2026-01-04T00:00:00+00:00");
    // b.mid has two records, and only the newer one points to an existing file. It counts as one
    // safe indexed row, while the older record still adds to the missing ones.
    record(source("b.mid"), archive("old/b.mid"), "2026-01-03T00:00:00+00:00");
    // This path is stored with a tilde and is found on disk only once the tilde is expanded; the
    // report prints it as stored.
    record(source("a.mid"), "~/archive/Pop/a.mid", "2026-01-02T00:00:00+00:00");
    // Blank paths are treated like missing ones, and the report shows placeholders for them.
    record(" ", " ", "2026-01-01T00:00:00+00:00");
    // A FAILED attempt is left out of every count, so 8 records give 7 ARCHIVED actions.
    record(source("e.mid"), archive("e.mid"), "2026-01-08T00:00:00+00:00", "FAILED");

    // Outer blanks and the tab are removed from the root, but the tilde stays in the reported
    // value.
    const ArchiveManagementPreviewResult result = preview_archive_management(db_, "  ~/archive\t");
    EXPECT_EQ(result.archive_root, "~/archive");
    EXPECT_TRUE(result.archive_root_configured);
    EXPECT_TRUE(result.archive_root_exists);
    EXPECT_EQ(result.cleanup_present_archive_files_count, 5);
    EXPECT_EQ(result.indexed_source_path_column, "file_path");

    const QString a = source("a.mid"), b = source("b.mid"), c = source("c.mid"),
                  d = source("d.mid");
    // The 7 actions split into 3 with a file (z, b, a), 2 whose file is missing (c, old/b) and 2
    // without a path (d and the blank one); the last two groups give the 4 records to review. Of
    // the 4 indexed rows, a and b are safe and c and d are blocked. Files on disk are listed
    // without regard to case, so "Pop/a.mid" comes after "extra.txt". The first list shows the
    // archive path, or the source path where there is none.
    const QString expected =
        "Archive Management preview\n" + QString(80, '=') +
        "\n"
        "Configured MIDI Archive root: ~/archive\n"
        "Archive root exists: YES\n"
        "\n"
        "Archive files on disk\n" +
        QString(80, '-') +
        "\n"
        "Files currently inside MIDI Archive root: 5\n"
        "Total archive size: 1.5 KB\n"
        "\n"
        "Archive database actions\n" +
        QString(80, '-') +
        "\n"
        "ARCHIVED source actions in database: 7\n"
        "Archived action paths that still exist on disk: 3\n"
        "Archived action paths missing on disk: 2\n"
        "Archived actions without archive_path: 2\n"
        "Original source paths that still exist: 1\n"
        "\n"
        "Search/index impact\n" +
        QString(80, '-') +
        "\n"
        "Indexed path column used for this preview: file_path\n"
        "Indexed file rows still pointing to archived source paths: 4\n"
        "\n"
        "Cleanup plan preview\n" +
        QString(80, '-') +
        "\n"
        "This is a read-only plan. It describes what a future cleanup could target.\n"
        "\n"
        "Future cleanup candidate: remove or mark indexed file rows whose original source path "
        "is archived and whose archive file still exists.\n"
        "Safe indexed rows to clean later: 2\n"
        "\n"
        "Future review required: indexed file rows whose archive action does not point to an "
        "existing archive file.\n"
        "Blocked indexed rows requiring review later: 2\n"
        "\n"
        "Future review required: ARCHIVED database-action records with a missing archive "
        "file/path.\n"
        "Missing archive action records to review later: 4\n"
        "\n"
        "Archive files physically present. These are not deleted by this preview.\n"
        "Archive files physically present: 5\n"
        "\n"
        "Safety\n" +
        QString(80, '-') +
        "\n"
        "This preview is read-only. No archive files were deleted, moved or changed.\n"
        "No database records were changed.\n"
        "No Search/index rows were removed or marked.\n"
        "\n"
        "Examples of missing archived files / archive paths\n" +
        QString(80, '-') + "\n- " + d + "\n- " + archive("c.mid") + "\n- " + archive("old/b.mid") +
        "\n- (source path missing)\n\n"
        "Examples of indexed rows still pointing to archived source paths\n" +
        QString(80, '-') + "\n- " + a + "\n- " + b + "\n- " + c + "\n- " + d +
        "\n\n"
        "Cleanup-plan examples: safe indexed rows to clean later\n" +
        QString(80, '-') + "\n- " + a + " -> ~/archive/Pop/a.mid\n- " + b + " -> " +
        archive("b.mid") +
        "\n\n"
        "Cleanup-plan examples: blocked indexed rows requiring review later\n" +
        QString(80, '-') + "\n- " + c + " -> " + archive("c.mid") + "\n- " + d +
        " -> (archive path missing)\n\n"
        "Cleanup-plan examples: missing archive action records to review later\n" +
        QString(80, '-') + "\n- " + d + " -> (archive path missing)\n- " + c + " -> " +
        archive("c.mid") + "\n- " + b + " -> " + archive("old/b.mid") +
        "\n- (source path missing) -> (archive path missing)\n\n"
        "Cleanup-plan examples: archive files physically present\n" +
        QString(80, '-') + "\n- " + archive("b.mid") + "\n- " + archive("extra.txt") + "\n- " +
        archive("Pop/a.mid") + "\n- " + archive("Sub/X.MID") + "\n- " + archive("z.mid") + "\n";
    EXPECT_EQ(format_archive_management_preview_report(result), expected);
}

// Without a folder the database side is still counted; examples stop at the limit while the
// counts go on, and empty example lists print no section.
TEST_F(ArchiveManagementPreviewTest, UnconfiguredFolderStillCountsRecordsAndLimitsExamples) {
    // The times run backwards as i grows: record 0 is stamped 00:59:59, record 61 00:58:58 and
    // record 1233 00:39:26. Newest first therefore means lowest number first.
    for (int i = 0; i < 1234; ++i)
        record(QString("/gone/%1.mid").arg(i, 4, 10, QChar('0')),
               QString("/archive/%1.mid").arg(i, 4, 10, QChar('0')),
               QString("2026-01-01T00:%1:%2+00:00")
                   .arg(59 - i / 60, 2, 10, QChar('0'))
                   .arg(59 - i % 60, 2, 10, QChar('0')));

    // A root of blanks only counts as not configured, so no folder is read and the file count
    // stays 0.
    const ArchiveManagementPreviewResult result = preview_archive_management(db_, "   ");
    EXPECT_FALSE(result.archive_root_configured);
    EXPECT_FALSE(result.archive_root_exists);
    EXPECT_EQ(result.archive_file_count, 0);
    EXPECT_EQ(result.archived_actions_with_missing_file_count, 1234);
    // The limit is 25, since the examples run from 0000 to 0024, while the count above still
    // covers all 1,234 records.
    ASSERT_EQ(result.missing_archive_examples.size(), MAX_ARCHIVE_PREVIEW_EXAMPLES);
    EXPECT_EQ(result.missing_archive_examples.front(), "/archive/0000.mid");
    EXPECT_EQ(result.missing_archive_examples.back(), "/archive/0024.mid");
    EXPECT_EQ(result.cleanup_missing_archive_action_examples.size(), MAX_ARCHIVE_PREVIEW_EXAMPLES);
    EXPECT_EQ(preview_archive_management(db_, {}, 3).missing_archive_examples.size(), 3);

    const QString report = format_archive_management_preview_report(result);
    const QStringList lines = report.split('\n');
    EXPECT_EQ(lines[2], "Configured MIDI Archive root: (not configured)");
    EXPECT_EQ(lines[3], "Archive root exists: NO");
    EXPECT_EQ(lines[8], "Total archive size: 0 bytes");
    EXPECT_EQ(lines[12], "ARCHIVED source actions in database: 1,234");
    EXPECT_EQ(lines[34], "Missing archive action records to review later: 1,234");
    EXPECT_EQ(lines[45], "Examples of missing archived files / archive paths");
    EXPECT_TRUE(report.contains("Cleanup-plan examples: missing archive action records"));
    EXPECT_FALSE(report.contains("Examples of indexed rows"));
    EXPECT_FALSE(report.contains("Cleanup-plan examples: safe"));
    EXPECT_FALSE(report.contains("Cleanup-plan examples: blocked"));
    // The words "physically present" also occur in the fixed plan text, so the check looks for
    // them directly above a rule, as only the example heading has them.
    EXPECT_FALSE(report.contains("physically present\n---"));
}

// A missing record table is created; nothing else is written.
TEST_F(ArchiveManagementPreviewTest, CreatesAMissingRecordTable) {
    // SetUp has already created the table, so it is dropped here to bring about the missing state.
    db_.session_scope([](Session& session) {
        session.run("DROP TABLE library_organizer_source_archive_actions");
    });
    EXPECT_EQ(preview_archive_management(db_, {}).archived_action_count, 0);
    const QVariant indexes = db_.session_scope([](Session& session) {
        // SQLite keeps no SQL text for the indexes it makes itself for keys, so this condition
        // counts only those created by a statement.
        return session.scalar(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql NOT NULL AND "
            "tbl_name = 'library_organizer_source_archive_actions'");
    });
    EXPECT_EQ(indexes.toInt(), 3);
}
