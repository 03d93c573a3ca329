/*
 * Runs the organized library catalog against files written to a scratch folder and rows kept in
 * the shared database, then checks the filter code on records built in memory. The catalog tests
 * build a folder tree, call the catalog, and compare both the returned records and the stored
 * table rows, since a scan does two jobs: it lists files and refreshes the file index. The
 * database manager and the test clock are reached through free functions, so their state lives
 * outside the fixture object, and the fixture prepares the one and resets the other around each
 * test. The filter tests need neither disk nor database.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_file_index.h"
#include "app/library/organized_library_filters.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Gives a fixed UTC time, 10:MM:00 on one day, so that expected timestamps can be written as
// literals. The minute must lie in 0 to 59, because QTime is invalid outside that range.
QDateTime at_minute(int minute) {
    return QDateTime(QDate(2026, 3, 1), QTime(10, minute, 0), Qt::UTC);
}

class OrganizedLibraryCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/Library"_s;
        QDir().mkpath(root_);
    }
    // Clears any fixed clock a test installed. The override is global, so without this the next
    // test would run on a frozen time.
    void TearDown() override { set_clock_for_tests({}); }

    // Writes a file below the root and returns its full path. The default bytes are the chunk name
    // that opens a MIDI file; a modification time in whole seconds is applied only when given.
    QString put(const QString& relative, const QByteArray& bytes = "MThd",
                std::optional<qint64> mtime = {}) {
        const QString path = test::write_file(root_ + u'/' + relative, bytes);
        if (mtime) {
            // utimensat takes access time first and modification time second; both get the same
            // value, with zero nanoseconds, so the scan can be compared with an exact number.
            const timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
            ::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0);
        }
        return path;
    }

    QStringList relative_paths(const std::vector<OrganizedLibraryFile>& records) {
        QStringList paths;
        for (const OrganizedLibraryFile& record : records)
            paths.append(record.relative_path);
        return paths;
    }

    // Reads one number straight from the database, bypassing the catalog, so a test can tell
    // stored rows apart from returned records.
    qint64 count(const QString& sql) {
        return database_manager()
            .session_scope([&](Session& session) { return session.scalar(sql); })
            .toLongLong();
    }

    // Members are constructed in declaration order and destroyed in reverse, so the environment
    // exists before the catalog and outlives it. Both are built before SetUp() initializes the
    // database.
    test::TestEnvironment environment_{true};
    OrganizedLibraryCatalog catalog_{database_manager()};
    QString root_;
};

TEST_F(OrganizedLibraryCatalogTest, ScanDescribesEveryMidiFileInFoldedPathOrder) {
    put(u"Artist/Song.MID"_s, QByteArray(1536, 'x'), 1700000000);
    put(u"loose.kar"_s, "", 1600000000);
    // Has no MIDI suffix, so the ten files written here give nine records.
    put(u"notes.txt"_s);
    // A folder whose own name ends in .mid must not be listed as a file, yet the file inside it
    // must be found.
    put(u"Demo.mid/inner.midi"_s);
    put(u"a b/x.mid"_s);
    put(u"a/B.mid"_s);
    put(u"a/c.mid"_s);
    put(u"A/d.mid"_s);
    put(u"a/x.mid"_s);
    put(u"Ärzte/Straße.mid"_s);

    const auto records = catalog_.scan_organized_library(root_);

    // Sorting compares the whole relative path with case folded. A space sorts before a slash,
    // which puts "a b/x.mid" ahead of "a/B.mid", and the separate folders "a" and "A" interleave
    // as B, c, d, x.
    EXPECT_EQ(relative_paths(records),
              (QStringList{u"a b/x.mid"_s, u"a/B.mid"_s, u"a/c.mid"_s, u"A/d.mid"_s, u"a/x.mid"_s,
                           u"Artist/Song.MID"_s, u"Demo.mid/inner.midi"_s, u"loose.kar"_s,
                           u"Ärzte/Straße.mid"_s}));
    const OrganizedLibraryFile& song = records[5];
    EXPECT_EQ(song.filename, u"Song.MID"_s);
    EXPECT_EQ(song.artist_folder, u"Artist"_s);
    // The extension is lowercased while the filename keeps its spelling.
    EXPECT_EQ(song.extension, u".mid"_s);
    EXPECT_EQ(song.size_bytes, 1536);
    EXPECT_EQ(song.modified_timestamp, 1700000000.0);
    EXPECT_EQ(song.file_path, root_ + u"/Artist/Song.MID"_s);
    // 1536 / 1024 = 1.5.
    EXPECT_EQ(song.display_size(), u"1.5 KB"_s);
    // The expected text is computed because the display uses local time, so a literal would hold
    // in one time zone only.
    EXPECT_EQ(song.display_modified_time(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(u"yyyy-MM-dd HH:mm:ss"_s));
    EXPECT_FALSE(song.is_liked);
    const OrganizedLibraryFile& loose = records[7];
    // A file directly under the root has no artist folder. This one is also empty, which shows
    // that content does not decide whether a file is listed.
    EXPECT_EQ(loose.artist_folder, QString());
    EXPECT_EQ(loose.relative_path, u"loose.kar"_s);
    EXPECT_EQ(loose.display_size(), u"0 bytes"_s);
    EXPECT_EQ(records[6].artist_folder, u"Demo.mid"_s);

    // The scan refreshed the file index with the same records.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM organized_library_file_index WHERE status = 'ACTIVE'"_s),
              9);
}

TEST_F(OrganizedLibraryCatalogTest, MissingRootOrFileRootGivesNothingAndLeavesTheIndex) {
    put(u"A/one.mid"_s);
    catalog_.scan_organized_library(root_);
    // Written after the scan, so it is not in the index. The count below stays at 1: 0 would mean
    // a failed scan wiped the index, 2 that it picked this file up.
    const QString file_root = put(u"plain.mid"_s);

    EXPECT_TRUE(catalog_.scan_organized_library(root_ + u"/absent"_s).empty());
    EXPECT_TRUE(catalog_.scan_organized_library(file_root).empty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM organized_library_file_index"_s), 1);
    const auto summary =
        OrganizedLibraryCatalog::scan_organized_library_physical_summary(file_root);
    EXPECT_FALSE(summary.root_exists);
    EXPECT_EQ(summary.file_count, 0);
}

TEST_F(OrganizedLibraryCatalogTest, ScanRunsOnAWorkerThreadAndStopsWhenAsked) {
    for (int i = 0; i < 20; ++i)
        put(u"Artist %1/song %2.mid"_s.arg(i % 4).arg(i));
    const auto on_gui_thread = catalog_.scan_organized_library(root_);

    std::vector<OrganizedLibraryFile> on_worker;
    // join() finishes before the result is read, so the vector needs no lock. The scan also
    // refreshes the index, so this exercises database work off the main thread.
    std::thread([&] { on_worker = catalog_.scan_organized_library(root_); }).join();
    EXPECT_EQ(relative_paths(on_worker), relative_paths(on_gui_thread));

    std::stop_source stop;
    // Stop is requested before the scan starts, which makes the outcome independent of timing. The
    // scan must throw and not hand back a partial list that could pass for a complete one.
    stop.request_stop();
    try {
        catalog_.scan_organized_library(root_, stop.get_token());
        FAIL() << "a stopped scan returned";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), "InterruptedError");
    }
}

TEST_F(OrganizedLibraryCatalogTest, IndexFailureStillReturnsTheRecords) {
    put(u"A/one.mid"_s);
    // The table has to exist before a trigger can be attached to it. The trigger then aborts every
    // insert, so the index stays empty while the scan still returns its record.
    OrganizedLibraryFileIndex(database_manager()).ensure_organized_library_index_schema();
    database_manager().connection().exec_script(
        u"CREATE TRIGGER refuse BEFORE INSERT ON organized_library_file_index "
        u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);

    EXPECT_EQ(catalog_.scan_organized_library(root_).size(), 1u);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM organized_library_file_index"_s), 0);
}

// Likes at minute 1, unlikes at minute 2 and likes again at minute 3. One row survives, with its
// creation time from minute 1 and its update time from minute 3.
TEST_F(OrganizedLibraryCatalogTest, LikesKeepOneRowAndFollowTheFileKey) {
    const QString path = put(u"A/song.mid"_s);
    set_clock_for_tests([] { return at_minute(1); });
    auto record = catalog_.scan_organized_library(root_).at(0);
    EXPECT_TRUE(catalog_.toggle_organized_library_file_liked(record));
    set_clock_for_tests([] { return at_minute(2); });
    EXPECT_FALSE(catalog_.set_organized_library_file_liked(record, false));
    EXPECT_TRUE(catalog_.get_liked_organized_library_file_paths().isEmpty());
    set_clock_for_tests([] { return at_minute(3); });
    catalog_.set_organized_library_file_liked(record, true);

    const auto rows = catalog_.get_liked_organized_library_favorite_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].created_at, u"2026-03-01 10:01:00"_s);
    EXPECT_EQ(rows[0].updated_at, u"2026-03-01 10:03:00"_s);
    EXPECT_EQ(rows[0].artist_folder, u"A"_s);
    EXPECT_TRUE(catalog_.scan_organized_library(root_).at(0).is_liked);

    // Deleting the file hides it from the liked files but leaves the LIKED row, so a file
    // recreated at the same path is liked again.
    QFile::remove(path);
    EXPECT_TRUE(catalog_.get_liked_organized_library_files(root_).empty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM organized_library_favorites WHERE status = 'LIKED'"_s),
              1);
    put(u"A/song.mid"_s);
    const auto liked = catalog_.get_liked_organized_library_files(root_);
    ASSERT_EQ(liked.size(), 1u);
    EXPECT_TRUE(liked[0].is_liked);
    EXPECT_EQ(liked[0].relative_path, u"A/song.mid"_s);
}

// Four files count: one.mid, two.kar, three.mid and top.midi. Only A counts as an artist, since
// the second folder name is all spaces, B holds no MIDI file and top.midi has no folder.
TEST_F(OrganizedLibraryCatalogTest, PhysicalCountSkipsBlankArtistFolders) {
    put(u"A/one.mid"_s);
    put(u"A/two.kar"_s);
    put(u"   /three.mid"_s);
    put(u"B/readme.txt"_s);
    put(u"top.midi"_s);
    const auto summary = OrganizedLibraryCatalog::scan_organized_library_physical_summary(root_);
    EXPECT_TRUE(summary.root_exists);
    EXPECT_EQ(summary.file_count, 4);
    EXPECT_EQ(summary.artist_count, 1);
}

TEST_F(OrganizedLibraryCatalogTest, RootComesFromTheSettings) {
    EXPECT_EQ(resolve_organized_root_from_settings(Json::object()), std::nullopt);
    EXPECT_EQ(resolve_organized_root_from_settings({{"organized_library_output_root", "   "}}),
              std::nullopt);
    // Surrounding spaces are trimmed, the tilde becomes the home directory and the trailing slash
    // is dropped.
    EXPECT_EQ(resolve_organized_root_from_settings({{"organized_library_output_root", " ~/Lib/ "}}),
              environment_.home() + u"/Lib"_s);
}

// More cached genres than the old cap of 100,000: a file whose name sorts last keeps its genres.
TEST_F(OrganizedLibraryCatalogTest, GenreMapHoldsEveryCachedFile) {
    database_manager().session_scope([](Session& session) {
        for (int i = 0; i <= 100000; ++i) {
            // Zero padding to six digits keeps name order equal to number order, up to 100000.
            const QString path = u"/lib/A/%1.mid"_s.arg(i, 6, 10, QChar(u'0'));
            session.run(u"INSERT INTO organized_library_genre_cache (file_path, target_path, "
                        u"relative_path, filename, genres_json, source, updated_at) VALUES "
                        u"(:p, :p, :n, :n, :g, 'COPY_ACTION', '2026-01-01 00:00:00')"_s,
                        {{u"p"_s, path},
                         {u"n"_s, path.mid(7)},
                         {u"g"_s, i % 2 ? u"[]"_s : u"[\"Rock\", \" rock \", \"Pop\"]"_s}});
        }
        session.run(u"INSERT INTO organized_library_genre_cache (file_path, target_path, "
                    u"relative_path, filename, genres_json, source, updated_at) VALUES "
                    u"('/lib//Z/zz.mid', '/lib/Z/zz.mid', 'zz.mid', 'zz.mid', '[\"Jazz\"]', "
                    u"'COPY_ACTION', '2026-01-01 00:00:00'), ('/lib/Z/bad.mid', '/lib/Z/bad.mid', "
                    u"'bad.mid', 'bad.mid', 'not json', 'COPY_ACTION', '2026-01-01 00:00:00')"_s);
    });
    const auto genre_map = catalog_.get_organized_library_genre_map();
    // Of the 100001 numbered rows, the 50001 even ones have genres; zz.mid makes 50002. Empty
    // lists and unparsable JSON add no entry, and the bad row does not fail the call.
    EXPECT_EQ(genre_map.size(), 50002);
    // Genres are trimmed and compared without case, so " rock " repeats "Rock" and the first
    // spelling stays.
    EXPECT_EQ(genre_map.value(u"/lib/A/000000.mid"_s), (QStringList{u"Rock"_s, u"Pop"_s}));
    // Stored with a double slash in file_path, but found under the clean path.
    EXPECT_EQ(genre_map.value(u"/lib/Z/zz.mid"_s), QStringList{u"Jazz"_s});
    EXPECT_FALSE(genre_map.contains(u"/lib/A/000001.mid"_s));
}

OrganizedLibraryFile filter_record(const QString& name, bool liked, QStringList genres) {
    OrganizedLibraryFile record;
    record.filename = name;
    record.artist_folder = u"Artist"_s;
    record.extension = u".mid"_s;
    record.relative_path = u"Artist/"_s + name;
    record.file_path = u"/lib/Artist/"_s + name;
    record.is_liked = liked;
    record.genres = std::move(genres);
    return record;
}

// Runs each case through the prebuilt index, the single-row check and the list filter, which must
// agree; the list filter is compared by result size.
TEST(OrganizedLibraryFilters, SearchLikedAndGenreFiltersAgreeOnEveryPath) {
    const std::vector<OrganizedLibraryFile> rows = {
        filter_record(u"Straße.mid"_s, true, {u"Pop"_s}),
        filter_record(u"Rocket.mid"_s, false, {u"Rock"_s, u"Blues"_s}),
        filter_record(u"Quiet.mid"_s, false, {}),
    };
    struct Case {
        QString search, liked, genre;
        // Positions in rows, in ascending order.
        std::vector<qsizetype> expected;
    };
    // Search words must all match, though in different fields: "mid" is in the filename and "pop"
    // in the genres. Case folding turns ß into ss. Unknown liked or genre values filter nothing,
    // and the "genre::" prefix is case-sensitive, so "Genre::rock" keeps all rows, while "genre::"
    // with no name matches none.
    const Case cases[] = {
        {u""_s, u"all"_s, u"all"_s, {0, 1, 2}},
        {u"  STRASSE "_s, u"all"_s, u"all"_s, {0}},
        {u"mid pop"_s, u"all"_s, u"all"_s, {0}},
        {u"artist/rocket"_s, u"all"_s, u"all"_s, {1}},
        {u""_s, u"  LIKED "_s, u"all"_s, {0}},
        {u""_s, u"unliked"_s, u"all"_s, {1, 2}},
        {u""_s, u"favourites"_s, u"all"_s, {0, 1, 2}},
        {u""_s, u"all"_s, u"genre::rock"_s, {1}},
        {u""_s, u"all"_s, u"genre::"_s, {}},
        {u""_s, u"all"_s, u"Genre::rock"_s, {0, 1, 2}},
        {u""_s, u"all"_s, u"__with_genre__"_s, {0, 1}},
        {u""_s, u"all"_s, u" __without_genre__ "_s, {2}},
        {u"mid"_s, u"unliked"_s, u"genre::blues"_s, {1}},
    };
    const OrganizedLibrarySearchIndex index(rows);
    for (const Case& c : cases) {
        const OrganizedLibraryFilterCriteria criteria{c.search, c.liked, c.genre};
        EXPECT_EQ(index.matching_positions(criteria), c.expected)
            << (c.search + u" / "_s + c.liked + u" / "_s + c.genre).toStdString();
        std::vector<qsizetype> one_by_one;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (organized_library_row_matches_filters(rows[i], criteria))
                one_by_one.push_back(static_cast<qsizetype>(i));
        }
        EXPECT_EQ(one_by_one, c.expected)
            << (c.search + u" / "_s + c.liked + u" / "_s + c.genre).toStdString();
        EXPECT_EQ(filter_organized_library_rows(rows, criteria).size(), c.expected.size());
    }
    // A like changes the index in place.
    OrganizedLibrarySearchIndex liked_later(rows);
    // The row is found by file path. Quiet.mid starts unliked, so position 2 joins position 0
    // without rebuilding the index.
    liked_later.set_liked(rows[2].file_path, true);
    EXPECT_EQ(liked_later.matching_positions({u""_s, u"liked"_s, u"all"_s}),
              (std::vector<qsizetype>{0, 2}));
    // Blank search, "ALL" and an empty genre count as no filter. The extra parentheses keep the
    // macro from splitting its argument at the commas inside the braces.
    EXPECT_FALSE((OrganizedLibraryFilterCriteria{u"  "_s, u"ALL"_s, u""_s}.has_active_filters()));
    EXPECT_TRUE((OrganizedLibraryFilterCriteria{u""_s, u"Liked"_s, u""_s}.has_active_filters()));
}

} // namespace
} // namespace vq
