/*
 * Exercises saving, updating, deactivating and looking up manual artist and title corrections for
 * files that are already in the index. The fixture ingests two small files first, since a
 * correction can be attached only to an indexed file. The tests then compare the results returned
 * by the service with the rows in manual_metadata_corrections, read by a separate query. Together
 * they pin one life cycle: a first save inserts an active row, a second save changes it in place,
 * and a save after deactivation adds a new row.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Each test starts with a fresh index of two files and no corrections. The order in SetUp matters:
// the tables must exist before the ingest writes to them, and file_ can be read only after the
// ingest.
class ManualCorrectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/source"_s;
        test::write_file(root_ + u"/Gloomy Pines - Blue Harbour.mid"_s, "one");
        test::write_file(root_ + u"/Other.mid"_s, "two");
        ScanIngestService(database_manager()).ingest_directory(root_);
        file_ = test::indexed_file(database_manager(), path());
    }

    QString path() const { return root_ + u"/Gloomy Pines - Blue Harbour.mid"_s; }
    QString file_id() const { return file_.value(u"id"_s).toString(); }

    // Rows come oldest first. When two share a created_at, the descending status puts INACTIVE
    // before ACTIVE, so a deactivated row still precedes the one that replaced it even if both
    // were saved in the same instant.
    SqlRows correction_rows() {
        return database_manager().session_scope([](Session& session) {
            return session.execute(
                u"SELECT * FROM manual_metadata_corrections ORDER BY created_at, status DESC"_s);
        });
    }

    // Members are built in the order they are declared, so the environment has to stay above
    // service_, whose initializer already calls database_manager().
    test::TestEnvironment environment_{true};
    ManualCorrectionsService service_{database_manager()};
    QString root_;
    QVariantMap file_;
};

TEST_F(ManualCorrectionsTest, ValidationReportsTheFirstFailureAndWritesNothing) {
    const QString inner_runs = u"A"_s + QString(u"    B"_s).repeated(59) + u"  "_s; // 300 chars
    struct Case {
        QString artist, title, message;
    };
    // Artist is checked before title, which the rows with two bad values show: two blank values,
    // or two of 256 characters, report only the artist. Tabs, newlines and the ideographic space
    // U+3000 count as blank too.
    const Case cases[] = {
        {u"  "_s, u"Word"_s, u"Artist cannot be empty."_s},
        {u" "_s, u"\t"_s, u"Artist cannot be empty."_s},
        {u"Artist"_s, u"\u3000\n"_s, u"Title cannot be empty."_s},
        {QString(256, u'a'), QString(256, u'b'), u"Artist is too long."_s},
        {u"Artist"_s, QString(256, u'b'), u"Title is too long."_s},
        // Lengths count code points: 255 characters outside the BMP are 510 UTF-16 units.
        {QString::fromUcs4(std::u32string(256, U'\U0001F3B5').c_str()), u"T"_s,
         u"Artist is too long."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const ManualMetadataResult result =
            service_.save_manual_correction_for_file_id(file_id(), c.artist, c.title);
        // A refused save still returns the file id it was given, but an empty correction id
        // because no row was written.
        EXPECT_EQ(result, (ManualMetadataResult{false, c.message, QString(), file_id()}));
        try {
            // The free function must reject the same input with the same text, here as a thrown
            // ValueError rather than a result with success = false.
            validate_manual_artist_title(c.artist, c.title);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), "ValueError");
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_TRUE(correction_rows().empty());

    // 255 characters is the longest accepted value, one less than the rejected cases above. Mixed
    // whitespace inside the title becomes one space, and the spaces at its ends go.
    const ManualArtistTitle accepted =
        validate_manual_artist_title(QString(255, u'a'), u" Blue \t\n Harbour "_s);
    EXPECT_EQ(accepted.artist, QString(255, u'a'));
    EXPECT_EQ(accepted.title, u"Blue Harbour"_s);
    // The limit applies after whitespace is collapsed. The raw artist is longer than 255
    // characters, but it shrinks to 1 + 59 × 2 = 119 and is accepted.
    const ManualArtistTitle collapsed = validate_manual_artist_title(inner_runs, u"T"_s);
    EXPECT_EQ(collapsed.artist, u"A"_s + QString(u" B"_s).repeated(59));
    EXPECT_TRUE(service_.save_manual_correction_for_file_id(file_id(), inner_runs, u"T"_s).success);
}

TEST_F(ManualCorrectionsTest, SavingAgainUpdatesTheActiveRowInPlace) {
    const ManualMetadataResult saved = service_.save_manual_correction_for_file_id(
        file_id(), u"  Gloomy   Pines "_s, u"Blue Harbour"_s, u"   "_s);
    EXPECT_EQ(saved.message, u"Manual metadata correction saved."_s);
    EXPECT_TRUE(saved.success);
    EXPECT_EQ(saved.file_id, file_id());
    EXPECT_EQ(saved.correction_id.size(), 36);

    const ManualMetadataCorrection first =
        *service_.get_active_manual_correction_by_file_id(file_id());
    EXPECT_EQ(first.manual_artist, u"Gloomy Pines"_s);
    // Notes made only of spaces are stored as absent, not as an empty string.
    EXPECT_FALSE(first.manual_notes);
    EXPECT_TRUE(first.verified_by_user);
    EXPECT_EQ(first.source_path, path());
    EXPECT_EQ(first.original_filename, u"Gloomy Pines - Blue Harbour.mid"_s);
    EXPECT_EQ(first.created_at, first.updated_at);
    EXPECT_TRUE(first.created_at.endsWith(u"+00:00"_s));

    // The clock is moved a day ahead so that updated_at must differ from the first save, however
    // quickly the two saves follow each other. It is put back straight after the call, because it
    // is shared by later code.
    set_clock_for_tests([] { return QDateTime::currentDateTimeUtc().addDays(1); });
    const ManualMetadataResult updated = service_.save_manual_correction_for_path(
        path(), u"Gloomy Pines"_s, u"Blue  Harbour (Live)"_s, u" a\nnote "_s, false);
    set_clock_for_tests({});
    // The update was made by path and the first save by file id, yet both reach the same row, so
    // the correction id stays the same.
    EXPECT_EQ(updated, (ManualMetadataResult{true, u"Manual metadata correction updated."_s,
                                             saved.correction_id, file_id()}));
    const SqlRows rows = correction_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][u"manual_title"_s], u"Blue Harbour (Live)"_s);
    EXPECT_EQ(rows[0][u"manual_notes"_s], u"a note"_s);
    EXPECT_EQ(rows[0][u"verified_by_user"_s].toInt(), 0);
    EXPECT_EQ(rows[0][u"status"_s], u"ACTIVE"_s);
    EXPECT_EQ(rows[0][u"created_at"_s], first.created_at);
    EXPECT_NE(rows[0][u"updated_at"_s], first.updated_at);
}

TEST_F(ManualCorrectionsTest, RemovedCorrectionsStayInactiveAndANewSaveAddsARow) {
    // Deactivating when nothing is active is reported as a failure with an empty correction id,
    // and does not throw.
    EXPECT_EQ(service_.deactivate_manual_correction_for_file_id(file_id()),
              (ManualMetadataResult{false, u"No active manual correction found."_s, QString(),
                                    file_id()}));
    const QString first_id =
        service_.save_manual_correction_for_file_id(file_id(), u"A"_s, u"T"_s).correction_id;
    EXPECT_EQ(service_.deactivate_manual_correction_for_file_id(file_id()),
              (ManualMetadataResult{true, u"Manual metadata correction deactivated."_s, first_id,
                                    file_id()}));
    EXPECT_FALSE(service_.get_active_manual_correction_by_file_id(file_id()));

    const ManualMetadataResult again =
        service_.save_manual_correction_for_file_id(file_id(), u"B"_s, u"U"_s);
    EXPECT_EQ(again.message, u"Manual metadata correction saved."_s);
    // An inactive row is never revived: the new save gets its own id, and the old row keeps its
    // artist as a record.
    EXPECT_NE(again.correction_id, first_id);
    const SqlRows rows = correction_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][u"id"_s], first_id);
    EXPECT_EQ(rows[0][u"status"_s], u"INACTIVE"_s);
    EXPECT_EQ(rows[0][u"manual_artist"_s], u"A"_s);
    EXPECT_EQ(rows[1][u"status"_s], u"ACTIVE"_s);
    EXPECT_EQ(service_.get_active_manual_correction_by_file_id(file_id())->id, again.correction_id);
}

TEST_F(ManualCorrectionsTest, FilesAreFoundOnlyByTheirExactIdOrPath) {
    const auto by_path = service_.get_file_by_path(path());
    ASSERT_TRUE(by_path);
    // The values are compared as text because the struct members and the database columns may hold
    // different types, such as the integer file size.
    for (const auto& [column, value] : std::initializer_list<std::pair<QString, QVariant>>{
             {u"id"_s, by_path->id},
             {u"filename"_s, by_path->filename},
             {u"file_path"_s, by_path->file_path},
             {u"extension"_s, by_path->extension},
             {u"file_size_bytes"_s, by_path->file_size_bytes},
             {u"file_hash"_s, by_path->file_hash}})
        EXPECT_EQ(value.toString(), file_.value(column).toString()) << column.toStdString();
    EXPECT_EQ(service_.get_file_by_id(file_id())->file_path, path());

    // These spellings differ from the stored path only in letter case, separator or a doubled
    // slash. None may match, since the lookup neither normalizes paths nor ignores case.
    for (const QString& other : {path().toUpper(), path().replace(u'/', u'\\'),
                                 root_ + u"//Gloomy Pines - Blue Harbour.mid"_s}) {
        EXPECT_FALSE(service_.get_file_by_path(other)) << other.toStdString();
        EXPECT_EQ(service_.save_manual_correction_for_path(other, u"A"_s, u"T"_s),
                  (ManualMetadataResult{false, u"File not found in database."_s, {}, {}}));
    }
    // A lookup by an unknown id returns that id in the result, whereas an unknown path above
    // leaves the file id empty, as there is none to report.
    EXPECT_EQ(service_.save_manual_correction_for_file_id(u"no-such-id"_s, u"A"_s, u"T"_s),
              (ManualMetadataResult{false, u"File not found in database."_s, {}, u"no-such-id"_s}));
    EXPECT_TRUE(correction_rows().empty());
}

} // namespace
} // namespace vq
