/*
 * Runs library scans over real files in a temporary folder and checks both the rows they leave in
 * organized_library_file_index and the summary derived from those rows. The catalog does the
 * writing, the fixture reads the table back with plain SQL, and the index object supplies
 * summaries and counts. Where timestamps matter, the clock is pinned before each scan, so a row's
 * times tell which scan set them. The last test needs no database: it feeds hand-built summaries
 * to the function that weighs indexed counts against the number of files on disk.
 */
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_file_index.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// The missing_since field stays a QVariant so that a database NULL, meaning not missing, can be
// told apart from a text value.
struct IndexRow {
    QString status, first_seen_at, last_seen_at;
    QVariant missing_since;
};

// The environment is declared before the catalog and the index, so it is constructed before
// database_manager() is first called here and destroyed after both of them.
class OrganizedLibraryFileIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/Library"_s;
        QDir().mkpath(root_);
    }
    // Passing an empty function drops the pinned clock, which would otherwise carry over into
    // later tests of the same process.
    void TearDown() override { set_clock_for_tests({}); }

    // The minute lands in 09:MM UTC on one fixed day, so scan_at(2) stamps its rows with T2.
    // Values outside 0 to 59 would make an invalid time.
    void scan_at(int minute) {
        const QDateTime when(QDate(2026, 3, 1), QTime(9, minute, 0), Qt::UTC);
        // The time is captured by value because the clock function outlives this call and stays in
        // place until the next scan_at or TearDown.
        set_clock_for_tests([when] { return when; });
        catalog_.scan_organized_library(root_);
    }

    // Keys are relative paths without their root, so equal relative paths under two roots would
    // overwrite each other here. Tests with several roots need distinct names, such as X/a.mid and
    // Y/b.mid.
    std::map<QString, IndexRow> rows() {
        std::map<QString, IndexRow> by_relative_path;
        database_manager().session_scope([&](Session& session) {
            for (const SqlRow& row : session.execute(
                     u"SELECT relative_path, status, first_seen_at, last_seen_at, missing_since "
                     u"FROM organized_library_file_index"_s))
                by_relative_path[row.at(0).toString()] = {
                    row.at(1).toString(), row.at(2).toString(), row.at(3).toString(), row.at(4)};
        });
        return by_relative_path;
    }

    test::TestEnvironment environment_{true};
    OrganizedLibraryCatalog catalog_{database_manager()};
    OrganizedLibraryFileIndex index_{database_manager()};
    QString root_;
};

// These must match the stored text exactly: whole seconds, a space between date and time, and no
// offset.
const QString T1 = u"2026-03-01 09:01:00"_s;
const QString T2 = u"2026-03-01 09:02:00"_s;
const QString T3 = u"2026-03-01 09:03:00"_s;

TEST_F(OrganizedLibraryFileIndexTest, ScansTrackAddedRemovedAndRenamedFiles) {
    test::write_file(root_ + u"/A/keep.mid"_s, "1");
    test::write_file(root_ + u"/A/gone.mid"_s, "2");
    test::write_file(root_ + u"/B/old name.kar"_s, "3");
    scan_at(1);
    auto first = rows();
    // The test stops here on a wrong count, since the loop below would check nothing if the table
    // were empty.
    ASSERT_EQ(first.size(), 3u);
    for (const auto& [path, row] : first) {
        EXPECT_EQ(row.status, u"ACTIVE"_s) << path.toStdString();
        EXPECT_EQ(row.first_seen_at, T1) << path.toStdString();
        EXPECT_EQ(row.last_seen_at, T1) << path.toStdString();
    }
    auto summary = index_.get_organized_library_index_summary(root_);
    EXPECT_EQ(summary.status, u"indexed"_s);
    EXPECT_EQ(summary.display, u"3 indexed"_s);
    EXPECT_EQ(summary.artist_count, 2);
    EXPECT_EQ(summary.last_indexed_at, T1);

    QFile::remove(root_ + u"/A/gone.mid"_s);
    // The index sees a rename as one path lost and another found: the old row becomes MISSING and
    // the new path starts its own ACTIVE row.
    QFile::rename(root_ + u"/B/old name.kar"_s, root_ + u"/B/new name.kar"_s);
    test::write_file(root_ + u"/C/added.mid"_s, "4");
    test::write_file(root_ + u"/top.mid"_s, "5");
    scan_at(2);
    auto second = rows();
    EXPECT_EQ(second[u"A/keep.mid"_s].first_seen_at, T1);
    EXPECT_EQ(second[u"A/keep.mid"_s].last_seen_at, T2);
    // A missing row is dated by the scan that failed to find it (T2), while last_seen_at keeps the
    // scan that last did (T1).
    for (const QString& path : {u"A/gone.mid"_s, u"B/old name.kar"_s}) {
        EXPECT_EQ(second[path].status, u"MISSING"_s) << path.toStdString();
        EXPECT_EQ(second[path].missing_since, T2) << path.toStdString();
        EXPECT_EQ(second[path].last_seen_at, T1) << path.toStdString();
    }
    EXPECT_EQ(second[u"B/new name.kar"_s].status, u"ACTIVE"_s);
    EXPECT_EQ(second[u"C/added.mid"_s].first_seen_at, T2);
    // Four rows are active (keep, new name, added, top) and two are missing (gone, old name). The
    // missing ones alone turn the status to a recommendation.
    summary = index_.get_organized_library_index_summary(root_);
    EXPECT_EQ(summary.status, u"reconciliation_recommended"_s);
    EXPECT_EQ(summary.display, u"4 indexed; 2 missing"_s);
    // The file directly in the root has no artist folder.
    EXPECT_EQ(summary.artist_count, 3);
    // Four files on disk equal four active rows, yet the two missing rows still decide the result.
    EXPECT_EQ(build_organized_library_index_display_against_physical(4, summary),
              std::make_pair(u"reconciliation_recommended"_s, u"4 indexed; 2 missing"_s));

    // Restored: active again with its first sighting kept; a later miss keeps its first date.
    test::write_file(root_ + u"/A/gone.mid"_s, "2");
    scan_at(3);
    auto third = rows();
    EXPECT_EQ(third[u"A/gone.mid"_s].status, u"ACTIVE"_s);
    EXPECT_TRUE(third[u"A/gone.mid"_s].missing_since.isNull());
    EXPECT_EQ(third[u"A/gone.mid"_s].first_seen_at, T1);
    EXPECT_EQ(third[u"A/gone.mid"_s].last_seen_at, T3);
    // This path was absent in scans two and three; the date stays at T2 and does not move to T3.
    EXPECT_EQ(third[u"B/old name.kar"_s].missing_since, T2);
}

// A root that no longer exists is treated differently from a file gone out of an existing root:
// only the latter marks rows as missing. The real clock is enough, as no timestamp is compared.
TEST_F(OrganizedLibraryFileIndexTest, RowsOfOtherRootsAndVanishedFoldersStay) {
    const QString other = environment_.work() + u"/Other"_s;
    test::write_file(other + u"/X/a.mid"_s, "1");
    catalog_.scan_organized_library(other);
    test::write_file(root_ + u"/Y/b.mid"_s, "2");
    catalog_.scan_organized_library(root_);
    // With the whole folder gone, the next scan of it must leave X/a.mid ACTIVE, and the later
    // scan of the library root must not touch that row either.
    QDir(other).removeRecursively();
    catalog_.scan_organized_library(other);
    QFile::remove(root_ + u"/Y/b.mid"_s);
    catalog_.scan_organized_library(root_);

    auto all = rows();
    EXPECT_EQ(all[u"X/a.mid"_s].status, u"ACTIVE"_s);
    EXPECT_EQ(all[u"Y/b.mid"_s].status, u"MISSING"_s);
    const auto summary = index_.get_organized_library_index_summary(root_);
    // With no files on disk, no active rows and one missing row, the text says that the folder is
    // empty instead of giving the missing count.
    EXPECT_EQ(build_organized_library_index_display_against_physical(0, summary),
              std::make_pair(u"reconciliation_recommended"_s, u"0 indexed; folder now empty"_s));
    EXPECT_EQ(index_.get_organized_library_index_summary(std::nullopt).display,
              u"Not configured"_s);
    // The rows stored for the parent root do not count for a path below it.
    EXPECT_EQ(index_.get_organized_library_index_summary(root_ + u"/none"_s).status,
              u"index_needed"_s);
}

// A scan writes through a small page cache without a memory map; the connection gets its own
// settings back afterwards, so later queries are not slowed.
TEST_F(OrganizedLibraryFileIndexTest, ScanLeavesTheConnectionSettingsAsTheyWere) {
    // SQLite keeps cache_size and mmap_size per connection, so they have to be read from the
    // manager's own connection; a new one would only show its own values.
    Connection& connection = database_manager().connection();
    const auto settings = [&] {
        return std::pair(connection.query_one(u"PRAGMA cache_size"_s)->at(0).toLongLong(),
                         connection.query_one(u"PRAGMA mmap_size"_s)->at(0).toLongLong());
    };
    const auto before = settings();
    test::write_file(root_ + u"/A/song.mid"_s, "1");
    scan_at(1);
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(index_.get_active_file_count(root_), 1);
    EXPECT_EQ(settings(), before);
}

TEST(OrganizedLibraryIndexDisplay, StatusAgainstTheFilesOnDisk) {
    struct Case {
        qint64 physical, active, missing;
        const char *status, *display;
    };
    // Disk count against active count picks the advice: 5 against 3 means files without rows, so
    // refresh; 2 against 3 means rows without files, so reconcile. In the last case the counts
    // agree at 2, but one missing row still asks for reconciliation.
    const Case cases[] = {
        {0, 0, 0, "empty", "No index needed"},
        {3, 0, 0, "index_needed", "Index needed"},
        {5, 3, 0, "refresh_recommended", "3 indexed; refresh recommended"},
        {2, 3, 0, "reconciliation_recommended", "3 indexed; reconciliation recommended"},
        {1234, 1234, 0, "indexed", "1,234 indexed"},
        {2, 2, 1, "reconciliation_recommended", "2 indexed; 1 missing"},
    };
    for (const Case& c : cases) {
        OrganizedLibraryIndexSummary summary;
        summary.active_file_count = c.active;
        summary.missing_file_count = c.missing;
        // The display is filled in by hand because no index built this summary. QString::number
        // adds no thousands separator, so 1234 is spelled out as the expected text shows it.
        summary.display =
            c.missing
                ? u"%1 indexed; %2 missing"_s.arg(c.active).arg(c.missing)
                : u"%1 indexed"_s.arg(c.active == 1234 ? u"1,234"_s : QString::number(c.active));
        EXPECT_EQ(build_organized_library_index_display_against_physical(c.physical, summary),
                  std::make_pair(QString::fromLatin1(c.status), QString::fromLatin1(c.display)))
            << c.physical << " " << c.active;
    }
}

} // namespace
} // namespace vq
