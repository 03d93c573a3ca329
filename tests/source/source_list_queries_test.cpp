/*
 * Ingests ten small files from a temporary folder into the database and checks what the search,
 * device, failure and detail queries return for them. The fixture's SetUp runs before each of its
 * tests, so rows begin as the ingest leaves them, and a test that needs other flags or states
 * writes them with run_sql first. Results are compared as ordered name lists, which pins the sort
 * order along with the selection. The test at the end uses no database and describes paths on disk
 * alone.
 */
#include "app/database/database_manager.h"
#include "app/source/file_detail_provider_service.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "app/source/source_list_queries.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Keeps the row order, so comparing the result with a list checks sorting too.
QStringList names_of(const SqlRows& rows) {
    QStringList names;
    for (const SqlRow& row : rows)
        names.append(row.value(u"filename"_s).toString());
    return names;
}

class SourceListQueriesTest : public ::testing::Test {
protected:
    // The schema must exist before the ingest writes rows. The names come in pairs that tell
    // matching rules apart: a_b and aXb differ only where the underscore stands, 100% and 100x
    // only at the percent sign, and the two rger names only in the case of a non-ASCII letter.
    void SetUp() override {
        database_manager().initialize_database();
        source_ = environment_.work() + u"/source"_s;
        for (const QString& name :
             {u"a_b.mid"_s, u"aXb.mid"_s, u"100%.mid"_s, u"100x.mid"_s, u"Song.MID"_s, u"B.mid"_s,
              u"a.mid"_s, u"\u00e4rger.mid"_s, u"\u00c4RGER.kar"_s, u"x|y.mid"_s})
            test::write_file(source_ + u"/"_s + name, name.toUtf8());
        ScanIngestService(database_manager()).ingest_directory(source_);
    }

    void run_sql(const QString& sql, const SqlParams& params = {}) {
        database_manager().session_scope([&](Session& session) { session.run(sql, params); });
    }
    // SQLite answers EXPLAIN QUERY PLAN with one row per step and does not run the statement
    // itself; the readable text of a step is in its detail column.
    QStringList plan_of(const QString& sql, const SqlParams& params) {
        QStringList steps;
        for (const SqlRow& row :
             database_manager().connection().query(u"EXPLAIN QUERY PLAN "_s + sql, params))
            steps.append(row.value(u"detail"_s).toString());
        return steps;
    }

    // Built with the fixture object, thus before SetUp touches the database; googletest makes a
    // new object for each test.
    test::TestEnvironment environment_{true};
    QString source_;
};

// An underscore in the text matches one character, so a_b also finds aXb, which sorts first
// because X (0x58) is below the underscore (0x5F). SQLite's LIKE folds only ASCII letters: the
// lower-case umlaut misses its capital form, while plain rger finds both. Outer spaces are
// dropped, and a bar in the text matches itself.
TEST_F(SourceListQueriesTest, SearchTextIsALikePatternIgnoringOnlyAsciiCase) {
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {u"a_b"_s, {u"aXb.mid"_s, u"a_b.mid"_s}},
        {u"100%"_s, {u"100%.mid"_s, u"100x.mid"_s}},
        {u"x|y"_s, {u"x|y.mid"_s}},
        {u"  song "_s, {u"Song.MID"_s}},
        {u"\u00e4rger"_s, {u"\u00e4rger.mid"_s}},
        {u"rger"_s, {u"\u00c4RGER.kar"_s, u"\u00e4rger.mid"_s}},
        {u"nothing"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names_of(search_files(database_manager(), c.text)), c.expected)
            << c.text.toStdString();
}

// A lone space is trimmed to an empty search, which filters nothing. Code point order puts digits
// before capitals and capitals before small letters, so with a limit of 4 the list ends at
// Song.MID, before the names that start with a.
TEST_F(SourceListQueriesTest, EmptySearchListsTheFirstFilesByCodePointOrder) {
    const SqlRows rows = search_files(database_manager(), u" "_s, 4);
    EXPECT_EQ(names_of(rows),
              QStringList({u"100%.mid"_s, u"100x.mid"_s, u"B.mid"_s, u"Song.MID"_s}));
    // Both names and order of the columns are compared, so adding or moving one in the query
    // changes this list.
    EXPECT_EQ(
        rows[0].columns(),
        QStringList({u"id"_s, u"filename"_s, u"file_path"_s, u"file_size_bytes"_s,
                     u"enrichment_status"_s, u"deep_analysis_status"_s, u"quality_score"_s,
                     u"arrangement_density"_s, u"yamaha_detected"_s, u"roland_detected"_s,
                     u"korg_detected"_s, u"xg_detected"_s, u"gs_detected"_s, u"gm_detected"_s}));
    EXPECT_EQ(rows[0].value(u"deep_analysis_status"_s), u"PENDING"_s);
}

// A known device without matching files gives an empty list, as GM does. Text that names no device
// drops the filter instead: the third list starts with 100%.mid, whose flags were never set.
TEST_F(SourceListQueriesTest, DeviceListFollowsTheChosenFlagAndAnyOtherChoiceListsAll) {
    run_sql(u"UPDATE files SET xg_detected = 1, deep_analysis_status = 'DONE' "
            u"WHERE filename IN ('a.mid', 'B.mid')"_s);
    run_sql(u"UPDATE files SET korg_detected = 1 WHERE filename = 'Song.MID'"_s);
    const SqlRows xg = get_hardware_files(database_manager(), u"XG"_s);
    EXPECT_EQ(names_of(xg), QStringList({u"B.mid"_s, u"a.mid"_s}));
    EXPECT_EQ(xg[0].value(u"deep_analysis_status"_s), u"DONE"_s);
    EXPECT_EQ(names_of(get_hardware_files(database_manager(), u"Korg"_s)),
              QStringList({u"Song.MID"_s}));
    EXPECT_TRUE(get_hardware_files(database_manager(), u"GM"_s).empty());
    const SqlRows all = get_hardware_files(database_manager(), u"xg_detected = 1 OR 1"_s, 3);
    EXPECT_EQ(names_of(all), QStringList({u"100%.mid"_s, u"100x.mid"_s, u"B.mid"_s}));
    EXPECT_EQ(all[0].value(u"deep_analysis_status"_s), u"PENDING"_s);
}

// Sets up two failed rows and one finished row, and leaves the others pending, so a filter that
// merely excluded DONE would be caught.
TEST_F(SourceListQueriesTest, FailuresListOnlyFailedRowsWithTheirError) {
    run_sql(u"UPDATE files SET deep_analysis_status = 'FAILED', deep_analysis_error = "
            u"'ValueError: bad track' WHERE filename IN ('aXb.mid', 'B.mid')"_s);
    run_sql(u"UPDATE files SET deep_analysis_status = 'DONE' WHERE filename = 'a.mid'"_s);
    const SqlRows rows = get_deep_failed_files(database_manager());
    EXPECT_EQ(names_of(rows), QStringList({u"B.mid"_s, u"aXb.mid"_s}));
    EXPECT_EQ(rows[0].value(u"deep_analysis_error"_s), u"ValueError: bad track"_s);
    EXPECT_EQ(rows[0].value(u"file_path"_s), source_ + u"/B.mid"_s);
}

// The lists stay quick on a large collection only while they walk an index in order.
TEST_F(SourceListQueriesTest, ListQueriesWalkAnIndexWithoutSortingTheTable) {
    // The plans are taken for statements written out here, not for the ones inside the query
    // functions, so a change of filter or order there has to be carried over by hand.
    const QString columns = u"SELECT id FROM files "_s;
    const QStringList search =
        plan_of(columns + u"WHERE filename LIKE :p ESCAPE '|' ORDER BY filename LIMIT 100"_s,
                {{u"p"_s, u"%x%"_s}});
    // A pattern that starts with a percent sign cannot narrow an index range. Walking the filename
    // index still yields rows already in order, so the scan can stop once the limit is filled.
    EXPECT_TRUE(search.join(u';').contains(u"USING INDEX ix_files_filename"_s))
        << search.join(u";").toStdString();
    // SQLite reports a separate sorting step as a temporary B-tree.
    EXPECT_FALSE(search.join(u';').contains(u"TEMP B-TREE"_s)) << search.join(u";").toStdString();
    const QStringList failed = plan_of(
        columns + u"WHERE deep_analysis_status = 'FAILED' ORDER BY filename LIMIT 100"_s, {});
    // Looser than the search check: an index of whatever name is enough.
    EXPECT_TRUE(failed.join(u';').contains(u"INDEX"_s)) << failed.join(u";").toStdString();
}

TEST_F(SourceListQueriesTest, FileDetailHoldsEveryStoredColumnAndTheQueueCount) {
    const QString path = source_ + u"/a.mid"_s;
    ReviewQueueStore(database_manager()).add_file_to_review_queue(path);
    const std::optional<SqlRow> detail = get_file_detail_by_path(database_manager(), path);
    // Stops here when no row is found, because the lines below dereference the optional.
    ASSERT_TRUE(detail);
    const QStringList& keys = detail->columns();
    // The queue count is appended after the stored columns: 65 of them plus one make 66, and
    // mid(63) takes the last three. A new stored column moves both numbers.
    ASSERT_EQ(keys.size(), 66);
    EXPECT_EQ(keys.first(), u"id"_s);
    EXPECT_EQ(keys.mid(1, 2), QStringList({u"filename"_s, u"file_path"_s}));
    EXPECT_EQ(keys.mid(63),
              QStringList({u"created_at"_s, u"updated_at"_s, u"is_in_review_queue"_s}));
    EXPECT_EQ(detail->value(u"is_in_review_queue"_s).toInt(), 1);
    EXPECT_EQ(detail->value(u"deep_analysis_status"_s), u"PENDING"_s);
    EXPECT_EQ(get_file_detail_by_path(database_manager(), source_ + u"/aXb.mid"_s)
                  ->value(u"is_in_review_queue"_s)
                  .toInt(),
              0);
    // The path must match in case as well: a.mid is stored, A.mid is not.
    EXPECT_FALSE(get_file_detail_by_path(database_manager(), source_ + u"/A.mid"_s));
}

TEST(SourcePhysicalFileDetailTest, DescribesAFileOnDiskAndOneThatIsGone) {
    test::TestEnvironment environment;
    const QString path = test::write_file(environment.work() + u"/lib/Song.KAR"_s, "12345");
    // The doubled slash and the dot segment are cleaned away, so file_path equals the path written
    // above.
    const Json present = build_physical_file_detail(environment.work() + u"//lib/./Song.KAR"_s);
    QStringList keys;
    for (const auto& item : present.items())
        keys.append(QString::fromStdString(item.key()));
    // This order is not alphabetical, so the check also relies on Json keeping its keys in
    // insertion order.
    EXPECT_EQ(keys, QStringList({u"detail_source"_s, u"filename"_s, u"file_path"_s, u"extension"_s,
                                 u"file_size_bytes"_s, u"file_exists"_s, u"is_file"_s,
                                 u"modified_at"_s, u"parent_folder"_s}));
    EXPECT_EQ(present["file_path"], path.toStdString());
    EXPECT_EQ(present["extension"], ".kar");
    EXPECT_EQ(present["file_size_bytes"], 5);
    EXPECT_EQ(present["file_exists"], true);
    // A date and time down to the second takes 19 characters, which leaves no room for a fraction
    // or a zone.
    EXPECT_EQ(present["modified_at"].get<std::string>().size(), 19u);
    EXPECT_EQ(present["parent_folder"], (environment.work() + u"/lib"_s).toStdString());

    // A missing file still gets a description. Its size is null, not 0, which keeps it distinct
    // from an empty file.
    const Json gone = build_physical_file_detail(environment.work() + u"/lib/gone"_s);
    EXPECT_EQ(gone["extension"], "");
    EXPECT_TRUE(gone["file_size_bytes"].is_null());
    EXPECT_EQ(gone["file_exists"], false);
    EXPECT_EQ(gone["is_file"], false);
    EXPECT_EQ(gone["modified_at"], "");

    // A folder exists without being a file, and like a missing path it has no size.
    const Json folder = build_physical_file_detail(environment.work() + u"/lib"_s);
    EXPECT_EQ(folder["file_exists"], true);
    EXPECT_EQ(folder["is_file"], false);
    EXPECT_TRUE(folder["file_size_bytes"].is_null());
}

} // namespace
} // namespace vq
