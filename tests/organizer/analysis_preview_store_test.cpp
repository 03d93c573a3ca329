/*
 * Runs the preview store against a real database in a temporary environment. Files are indexed
 * first, because each row takes its file id from the index; a batch is then saved under a test
 * clock and read back through the store or by plain SQL. The tests cover the round trip of a
 * batch, which rows count as still open, a long backlog, and a save that fails on a lock. They
 * share one clock and one store per test, so the order of saves decides which batch is the newest.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_store.h"
#include "app/source/hash_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

class AnalysisPreviewStoreTest : public ::testing::Test {
protected:
    // The clock function captures this fixture, so TearDown has to replace it with an empty one
    // before the fixture is destroyed.
    void SetUp() override {
        database_manager().initialize_database();
        root_ = environment_.work() + u"/source"_s;
        set_clock_for_tests([this] { return clock_; });
    }
    void TearDown() override { set_clock_for_tests({}); }

    // Each file contains its own name, which gives every file different bytes and therefore a
    // different hash.
    void index(const QStringList& names) {
        for (const QString& name : names)
            test::write_file(root_ + u'/' + name, name.toUtf8());
        ScanIngestService(database_manager()).ingest_directory(root_);
    }
    // Works only for names that went through index() before, since the id is read from the indexed
    // row.
    QString id_of(const QString& name) {
        return test::indexed_file(database_manager(), root_ + u'/' + name)
            .value(u"id"_s)
            .toString();
    }
    // Only the file, status and artist vary. Fields that are not set here keep their defaults, and
    // the file must already be indexed.
    AnalysisPreviewRow row(const QString& name, QLatin1StringView status,
                           const QString& artist = u"Artist"_s) {
        AnalysisPreviewRow r;
        r.file_id = id_of(name);
        r.resolver_status = status;
        r.selected_direction = ARTIST_TITLE;
        r.filename = name;
        r.selected_artist = artist;
        r.selected_title = u"Title"_s;
        r.musicbrainz_match_status = MATCH_EXACT;
        r.confidence_score = 0.95;
        r.resolver_reason = u"Selected ARTIST_TITLE. reason"_s;
        r.file_path = root_ + u'/' + name;
        r.analyzer_version = u"musicbrainz_resolver_v6"_s;
        r.parser_version = u"filename_parser_v8"_s;
        return r;
    }
    // Saves one batch a second after the previous one.
    AnalysisPreviewBatch save(const std::vector<AnalysisPreviewRow>& rows) {
        // The clock moves before the save, so the first batch of a test is stamped 12:30:01 and
        // not 12:30:00.
        clock_ = clock_.addSecs(1);
        return store_.save_analysis_preview_rows(rows);
    }
    // Joins file name and artist, so a test can tell which of several rows for one file came back,
    // such as "twice.mid:new" rather than "twice.mid:old".
    QStringList names_of(const std::vector<Json>& maps) {
        QStringList names;
        for (const Json& map : maps)
            names << json_string(map.at("filename")) + u':' +
                         json_string(map.at("selected_artist"));
        return names;
    }
    // Counts the rows of all batches straight from the table, without going through the store's
    // own queries.
    qint64 stored_row_count() {
        return database_manager().session_scope([](Session& session) {
            return session.scalar(u"SELECT COUNT(*) FROM library_organizer_analysis_preview_rows"_s)
                .toLongLong();
        });
    }

    // Members are built in this order, so the environment is in place before the store asks for
    // the database manager.
    test::TestEnvironment environment_{true};
    QDateTime clock_ = QDateTime(QDate(2024, 5, 1), QTime(12, 30), Qt::UTC);
    QString root_;
    AnalysisPreviewStore store_{database_manager()};
};

TEST_F(AnalysisPreviewStoreTest, ABatchIsStoredAsItCameAndTheNewestIsReadBack) {
    index({u"a.mid"_s, u"b.mid"_s, u"c.mid"_s});
    // Before the first save there is no summary at all, which differs from a summary with zero
    // rows.
    EXPECT_EQ(store_.get_latest_analysis_preview_summary(), std::nullopt);
    EXPECT_TRUE(store_.load_analysis_preview_rows().empty());

    // The outer blanks and the doubled inner blank show further down which stored form is trimmed
    // and which is kept as given.
    AnalysisPreviewRow padded = row(u"b.mid"_s, NEEDS_REVIEW, u"  Gloomy  Pines "_s);
    padded.matched_artist_name = std::nullopt;
    // a.mid appears twice, and the status "X" belongs to none of the three counters: the batch has
    // 4 rows, but its counters add up to 3.
    const std::vector<AnalysisPreviewRow> rows{row(u"c.mid"_s, AUTO_SAFE), padded,
                                               row(u"a.mid"_s, SKIPPED), row(u"a.mid"_s, "X"_L1)};
    const AnalysisPreviewBatch batch = save(rows);
    EXPECT_EQ(batch.row_count, 4);
    EXPECT_EQ(batch.auto_safe_count, 1);
    EXPECT_EQ(batch.needs_review_count, 1);
    EXPECT_EQ(batch.skipped_count, 1);
    EXPECT_EQ(batch.created_at, u"2024-05-01T12:30:01+00:00"_s);
    EXPECT_EQ(store_.get_latest_analysis_preview_summary(), batch);

    const std::vector<Json> loaded = store_.load_analysis_preview_rows();
    ASSERT_EQ(loaded.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(AnalysisPreviewRow::from_json(loaded[i]), rows[i]) << i;
    // Blanks around a batch id are ignored, while an unknown id gives an empty list and not an
    // error.
    EXPECT_EQ(store_.load_analysis_preview_rows(u" "_s + batch.batch_id + u" "_s), loaded);
    EXPECT_TRUE(store_.load_analysis_preview_rows(u"no-such-batch"_s).empty());

    // Positions count from 1, so position 2 is the padded row.
    const auto stored = database_manager().session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT * FROM library_organizer_analysis_preview_rows "_s
                                 u"WHERE row_position = 2"_s);
    });
    // The plain columns hold cleaned values: outer blanks go, the inner double blank stays, and a
    // null name reads as empty text. The JSON checked below keeps the original blanks and the
    // null, which is why the loaded rows could equal the saved ones.
    EXPECT_EQ((*stored)[u"selected_artist"_s], u"Gloomy  Pines"_s);
    EXPECT_EQ((*stored)[u"matched_artist_name"_s], u""_s);
    EXPECT_EQ((*stored)[u"confidence_score"_s].toDouble(), 0.95);
    const QString json = (*stored)[u"row_json"_s].toString();
    // The JSON is compared as text, so key order and the blank after each comma and colon are part
    // of the stored format.
    EXPECT_TRUE(json.startsWith(u"{\"analyzer_version\": \"musicbrainz_resolver_v6\", "_s))
        << json.toStdString();
    EXPECT_TRUE(json.endsWith(u"\"selected_title\": \"Title\"}"_s)) << json.toStdString();
    EXPECT_TRUE(json.contains(u"\"confidence_score\": 0.95, "_s));
    EXPECT_TRUE(json.contains(u"\"matched_artist_name\": null, "_s));
    EXPECT_TRUE(json.contains(u"\"selected_artist\": \"  Gloomy  Pines \""_s));

    // Batches accumulate; of two saved within the same second the later one is the newest.
    const AnalysisPreviewBatch second = save({row(u"a.mid"_s, AUTO_SAFE)});
    // Setting the clock back cancels the step that save() makes: second was stamped 12:30:02, the
    // clock returns to 12:30:01, and the next save lands on 12:30:02 again. The time alone can
    // then no longer decide which batch is newest.
    clock_ = clock_.addSecs(-1);
    const AnalysisPreviewBatch same_second = save({row(u"b.mid"_s, SKIPPED)});
    EXPECT_EQ(second.created_at, same_second.created_at);
    EXPECT_EQ(store_.get_latest_analysis_preview_summary()->batch_id, same_second.batch_id);
    EXPECT_EQ(store_.load_analysis_preview_rows(batch.batch_id).size(), 4u);
    // The batches add up: 4 rows from the first and 1 from each of the two later ones.
    EXPECT_EQ(stored_row_count(), 6);

    // An empty batch is accepted and gets zero counters, and the row table does not grow.
    const AnalysisPreviewBatch empty = save({});
    EXPECT_EQ(empty.row_count, 0);
    EXPECT_EQ(empty.skipped_count, 0);
    EXPECT_EQ(stored_row_count(), 6);
}

TEST_F(AnalysisPreviewStoreTest, BacklogAndOpenRowsLeaveOutWhatIsSettled) {
    index({u"twice.mid"_s, u"copied.mid"_s, u"copy-gone.mid"_s, u"planned.mid"_s,
           u"corrected.mid"_s, u"safe.mid"_s, u"safe-copied.mid"_s, u"broken.mid"_s});
    // twice.mid and copied.mid return in the next batch, whereas the row of safe-copied.mid exists
    // in this one only.
    save({row(u"twice.mid"_s, NEEDS_REVIEW, u"old"_s), row(u"copied.mid"_s, NEEDS_REVIEW),
          row(u"safe-copied.mid"_s, AUTO_SAFE)});
    save({row(u"twice.mid"_s, NEEDS_REVIEW, u"new"_s), row(u"copied.mid"_s, NEEDS_REVIEW),
          row(u"copy-gone.mid"_s, NEEDS_REVIEW), row(u"planned.mid"_s, NEEDS_REVIEW),
          row(u"corrected.mid"_s, NEEDS_REVIEW), row(u"corrected.mid"_s, AUTO_SAFE),
          row(u"safe.mid"_s, AUTO_SAFE), row(u"broken.mid"_s, NEEDS_REVIEW)});
    database_manager().session_scope([](Session& session) {
        // '[1]' is valid JSON but not an object. The row keeps its NEEDS_REVIEW status column, so
        // only its content can keep it out of the backlog.
        session.run(u"UPDATE library_organizer_analysis_preview_rows SET row_json = '[1]' "_s
                    u"WHERE filename = 'broken.mid'"_s);
    });
    const QString job = test::insert_organizer_job(database_manager());
    const QString organized = environment_.work() + u"/organized/"_s;
    test::insert_verified_copy(database_manager(), job, id_of(u"copied.mid"_s),
                               organized + u"copied.mid"_s, "copy");
    test::insert_verified_copy(database_manager(), job, id_of(u"copy-gone.mid"_s),
                               organized + u"gone.mid"_s, "gone");
    // The recorded copy stays in the database while its file disappears. The backlog must
    // therefore look at the disk: copied.mid is settled, but copy-gone.mid is listed again.
    QFile::remove(organized + u"gone.mid"_s);
    test::insert_verified_copy(database_manager(), job, id_of(u"safe-copied.mid"_s),
                               organized + u"safe.mid"_s, "safe");
    QFile::remove(organized + u"safe.mid"_s);
    test::insert_organizer_action(database_manager(), job, id_of(u"planned.mid"_s),
                                  {{u"status"_s, u"PLANNED"_s}});
    ManualCorrectionsService(database_manager())
        .save_manual_correction_for_file_id(id_of(u"corrected.mid"_s), u"A"_s, u"T"_s);

    // twice.mid appears once, with the artist of its newer row, and the list follows the row order
    // of the second batch.
    EXPECT_EQ(names_of(store_.load_needs_review_backlog_rows()),
              (QStringList{u"twice.mid:new"_s, u"copy-gone.mid:Artist"_s}));
    EXPECT_EQ(names_of(store_.load_needs_review_backlog_rows(1)), QStringList{u"twice.mid:new"_s});
    // corrected.mid is gone from the backlog, yet its AUTO_SAFE row from the same batch is still
    // open for copying.
    EXPECT_EQ(names_of(store_.load_open_auto_safe_copy_rows()),
              (QStringList{u"corrected.mid:Artist"_s, u"safe.mid:Artist"_s}));
    EXPECT_EQ(names_of(store_.load_open_auto_safe_copy_rows(1)),
              QStringList{u"corrected.mid:Artist"_s});
}

// The newest 1,000 rows needing review belong to files that were copied since; the 200 older
// ones still wait and must be listed.
TEST_F(AnalysisPreviewStoreTest, ABacklogOfCopiedFilesNeverHidesOlderRows) {
    QStringList names;
    // Padding to four digits makes text order equal number order, which the condition filename >=
    // '0200.mid' below relies on to pick exactly the files 200 to 1199.
    for (int i = 0; i < 1200; ++i)
        names << u"%1.mid"_s.arg(i, 4, 10, QChar(u'0'));
    index(names);
    std::vector<AnalysisPreviewRow> older, newer;
    for (int i = 0; i < 200; ++i)
        older.push_back(row(names[i], NEEDS_REVIEW));
    for (int i = 200; i < 1200; ++i)
        newer.push_back(row(names[i], NEEDS_REVIEW));
    save(older);
    save(newer);
    // All 1,000 actions share this one real file and its hash, so every recorded copy can be found
    // on disk without writing 1,000 targets.
    const QString target = test::write_file(environment_.work() + u"/organized/x.mid"_s, "x");
    const QString job = test::insert_organizer_job(database_manager());
    database_manager().session_scope([&](Session& session) {
        // One statement creates a COPIED action for each selected file. It names no columns, so
        // the values must stay in the order of the table's columns and change along with the
        // schema.
        session.run(
            u"INSERT INTO library_organizer_actions SELECT 'a-' || id, :job, id, "_s
            u"'COPY', 'COPIED', file_path, filename, extension, file_size_bytes, "_s
            u"file_hash, 'A', 'T', 'MUSICBRAINZ', 1.0, 'r', '/o', 'A', 'x.mid', "_s
            u":target, 'SKIP', NULL, 0, 1, :hash, NULL, NULL, NULL, NULL, "_s
            u"'2024-01-01', '2024-01-01', '2024-01-01', NULL, '2024-01-01' "_s
            u"FROM files WHERE filename >= '0200.mid'"_s,
            {{u"job"_s, job}, {u"target"_s, target}, {u"hash"_s, HashService::hash_file(target)}});
    });
    const std::vector<Json> backlog = store_.load_needs_review_backlog_rows();
    ASSERT_EQ(backlog.size(), 200u);
    EXPECT_EQ(json_string(backlog.front().at("filename")), u"0000.mid"_s);
    // The limit applies to waiting rows, not to rows looked at: with the 1,000 copied files out of
    // the way, 150 of the 200 are still returned.
    EXPECT_EQ(store_.load_needs_review_backlog_rows(150).size(), 150u);
}

TEST_F(AnalysisPreviewStoreTest, ASaveThatMeetsALockedDatabaseStoresNothing) {
    index({u"a.mid"_s, u"b.mid"_s});
    save({row(u"a.mid"_s, AUTO_SAFE)});
    Connection other(database_manager().database_path());
    // An immediate transaction takes SQLite's write lock at once, so the save below meets it
    // although this connection writes nothing.
    other.begin_immediate();
    try {
        save({row(u"a.mid"_s, NEEDS_REVIEW), row(u"b.mid"_s, SKIPPED)});
        ADD_FAILURE() << "the save passed a locked database";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "OperationalError");
        EXPECT_TRUE(e.message().contains(u"locked"_s)) << e.message().toStdString();
    }
    // The lock is released before the checks, which then see only what was really committed.
    other.rollback();
    EXPECT_EQ(stored_row_count(), 1);
    // The failed batch had no AUTO_SAFE row, so a count of 1 shows that the newest batch is still
    // the first one.
    EXPECT_EQ(store_.get_latest_analysis_preview_summary()->auto_safe_count, 1);
}

} // namespace
} // namespace vq
