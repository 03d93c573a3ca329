#include "app/core/errors.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"
#include "support/core/test_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// The fixture leaves initialize_database to the tests, because several must first create old or
// conflicting tables in the empty database.
class SchemaTest : public ::testing::Test {
protected:
    // The order of these three members matters: the manager is fetched once the environment
    // exists, and the connection is then taken from the manager.
    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
    Connection& conn_ = db_.connection();

    // Names that SQLite reserves for itself are left out. The result is sorted, so it can be
    // compared directly with an alphabetical list.
    QStringList master_names(const char* type) {
        QStringList names;
        for (const SqlRow& row : conn_.query(
                 "SELECT name FROM sqlite_master WHERE type = :type AND name NOT LIKE 'sqlite_%' "
                 "ORDER BY name",
                 {{"type", type}}))
            names << row.at(0).toString();
        return names;
    }
    QStringList column_names(const QString& table) {
        QStringList names;
        for (const SqlRow& row : conn_.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            names << row["name"].toString();
        return names;
    }
    // The query must return at least one row, since the result is used unchecked; only its first
    // column is read.
    qint64 count(const QString& sql) { return conn_.query_one(sql)->at(0).toLongLong(); }
    // SQLite raises this number with every schema change, so an equal value before and after means
    // that nothing was created, dropped or altered.
    qint64 schema_version() { return count("PRAGMA schema_version"); }
};

// Takes the names from the statements themselves. The pattern starts at INDEX, so it fits both
// CREATE INDEX and CREATE UNIQUE INDEX; a statement without a match would add an empty name and
// spoil the comparison with the real indexes.
QStringList runtime_index_names() {
    static const QRegularExpression name(QStringLiteral("INDEX IF NOT EXISTS (\\w+)"));
    QStringList names;
    for (QLatin1StringView statement : RUNTIME_INDEX_DDL)
        names << name.match(QString(statement)).captured(1);
    return names;
}

// An old `files` table without the migration columns, as an earlier version created it, with
// a column of the user's own and one row.
void create_legacy_files(Connection& conn) {
    // The session row s1 goes in before the file that refers to it. The inserts name no columns,
    // so their values must stay in the order of the CREATE TABLE columns: the 5 lands in
    // my_rating.
    conn.exec_script(R"sql(
        CREATE TABLE scan_sessions (id VARCHAR(36) NOT NULL PRIMARY KEY, started_at DATETIME NOT NULL,
            completed_at DATETIME, status VARCHAR(32) NOT NULL, scanned_files_count INTEGER NOT NULL,
            created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL);
        CREATE TABLE files (id VARCHAR(36) NOT NULL PRIMARY KEY, filename VARCHAR(512) NOT NULL,
            file_path VARCHAR(4096) NOT NULL UNIQUE, extension VARCHAR(16) NOT NULL,
            file_size_bytes BIGINT NOT NULL, file_hash VARCHAR(128) NOT NULL,
            scan_session_id VARCHAR(36) NOT NULL REFERENCES scan_sessions (id),
            has_drums BOOLEAN NOT NULL, enrichment_status VARCHAR(32) NOT NULL,
            my_rating INTEGER, created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL);
        INSERT INTO scan_sessions VALUES ('s1', '2020-01-01 00:00:00.000000', NULL, 'COMPLETED', 1,
            '2020-01-01 00:00:00.000000', '2020-01-01 00:00:00.000000');
        INSERT INTO files VALUES ('f1', 'a.mid', '/music/a.mid', '.mid', 10, 'abc', 's1', 0,
            'PENDING', 5, '2020-01-01 00:00:00.000000', '2020-01-01 00:00:00.000000');
    )sql");
}

// Another process (the sqlite3 shell) that holds the database's write lock while it lives, as an
// ingest of a second instance does.
class WriteLockInOtherProcess {
public:
    // Returns once the shell has printed "holding", which it does after it has worked through the
    // BEGIN. Without this wait the test could run on before the lock is taken.
    explicit WriteLockInOtherProcess(const QString& database_path) {
        shell_.start(QStringLiteral("sqlite3"), {database_path});
        shell_.write("BEGIN IMMEDIATE;\nSELECT 'holding';\n");
        // Waits up to ten seconds for each new piece of output. The loop also ends when the wait
        // times out or the shell exits, so callers must check holding() afterwards.
        while (!shell_.readAllStandardOutput().contains("holding") &&
               shell_.waitForReadyRead(10000)) {
        }
    }
    // Closing the input makes the shell exit, and waiting for that ensures the lock is released
    // before the code after the object's scope goes on.
    ~WriteLockInOtherProcess() {
        shell_.write("ROLLBACK;\n");
        shell_.closeWriteChannel();
        shell_.waitForFinished();
    }
    // Looks only at whether the process is running; if the sqlite3 program could not be started,
    // this is false.
    bool holding() const { return shell_.state() == QProcess::Running; }

private:
    QProcess shell_;
};

} // namespace

TEST_F(SchemaTest, NewDatabaseHoldsEveryTableAndIndex) {
    db_.initialize_database();

    // Column counts pin every table statement: record tables carry id, created_at, updated_at.
    const std::pair<const char*, int> tables[] = {
        {"artists", 14},
        {"audit_logs", 17},
        {"duplicate_records", 10},
        {"files", 66},
        {"floppy_basket_items", 12},
        {"library_organizer_actions", 33},
        {"library_organizer_analysis_preview_rows", 16},
        {"library_organizer_archive_file_delete_actions", 11},
        {"library_organizer_jobs", 17},
        {"library_organizer_review_approvals", 16},
        {"library_organizer_source_archive_actions", 11},
        {"manual_metadata_corrections", 11},
        {"musicbrainz_artist_cache", 18},
        {"musicbrainz_cache", 14},
        {"musicbrainz_genre_tag_cache", 15},
        {"musicbrainz_recording_cache", 19},
        {"organized_library_favorites", 7},
        {"organized_library_file_index", 12},
        {"organized_library_genre_cache", 9},
        {"playback_queue_items", 9},
        {"quarantine_records", 13},
        {"review_queue_records", 10},
        {"scan_sessions", 7},
    };
    // Filled in the order of the array above, which must therefore stay alphabetical to match the
    // sorted names from the database.
    QStringList expected_tables;
    for (const auto& [name, columns] : tables) {
        expected_tables << name;
        // A missing table shows up here as 0 columns under its own name.
        EXPECT_EQ(column_names(name).size(), columns) << name;
    }
    // Compares the whole list, so an unexpected extra table fails as well as a missing one.
    EXPECT_EQ(master_names("table"), expected_tables);

    // 38 record indexes and 59 runtime ones; ix_files_deep_analysis_status is in both lists.
    QSet<QString> record_indexes;
    for (const RecordTable* table : record_tables())
        for (const QString& name : table->index_names())
            record_indexes.insert(name);
    const QStringList runtime = runtime_index_names();
    const QSet<QString> runtime_indexes(runtime.begin(), runtime.end());
    EXPECT_EQ(record_indexes.size(), 38);
    EXPECT_EQ(runtime_indexes.size(), 59);
    // intersect changes the set it is called on. The copy keeps record_indexes whole for the union
    // further down.
    EXPECT_EQ(QSet<QString>(record_indexes).intersect(runtime_indexes),
              QSet<QString>{"ix_files_deep_analysis_status"});
    const QStringList indexes = master_names("index");
    // 38 plus 59 is 97, less the one name that both lists share.
    EXPECT_EQ(indexes.size(), 96);
    EXPECT_EQ(QSet<QString>(indexes.begin(), indexes.end()), record_indexes + runtime_indexes);
    // SQLite's own indexes: 23 text primary keys, approvals.source_path, the genre tag group.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'sqlite_autoindex_%'"), 25);
}

TEST_F(SchemaTest, SecondRunChangesNothing) {
    db_.initialize_database();
    // Comparing the SQL text alone would miss an index that was dropped and created again in the
    // same words; the version number would reveal it.
    const qint64 version = schema_version();
    const SqlRows before = conn_.query("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    db_.initialize_database();
    EXPECT_EQ(schema_version(), version);
    const SqlRows after = conn_.query("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    // The sizes must agree before the loop uses one index for both lists. The fixed ordering lines
    // up the same objects in each.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].values(), before[i].values());
}

// An instance that starts while another one writes must not be held up if there is nothing to
// build. Only when a part is missing does it need the write lock, and then it fails with the lock
// error.
TEST_F(SchemaTest, CompleteSchemaNeedsNoWriteLockButAMissingPartWaitsForIt) {
    db_.initialize_database();
    const QString path = db_.database_path();
    {
        // Lives in its own block so that the lock is gone before the DROP INDEX below, which has
        // to write.
        WriteLockInOtherProcess writer(path);
        ASSERT_TRUE(writer.holding());
        // A fresh start of a second instance while the other one writes.
        env_.install_database();
        // Asks for the manager again, because db_ was bound before the new database was installed.
        EXPECT_NO_THROW(database_manager().initialize_database());
    }

    // Removing one index is enough to make the schema incomplete.
    database_manager().connection().exec_script("DROP INDEX ix_review_queue_records_reason");
    // Taken only after the drop has finished, and held to the end of the test.
    WriteLockInOtherProcess writer(path);
    ASSERT_TRUE(writer.holding());
    env_.install_database();
    try {
        database_manager().initialize_database();
        FAIL() << "no error";
    } catch (const vq::Error& e) {
        EXPECT_EQ(e.kind(), "OperationalError");
        EXPECT_EQ(e.message(), "database is locked");
    }
}

// The old table must be extended in place: new columns appear, while the user's column, row and
// separate table survive.
TEST_F(SchemaTest, LegacyFilesTableGainsMigrationColumnsAndKeepsUserData) {
    create_legacy_files(conn_);
    conn_.exec_script("CREATE TABLE my_notes (note TEXT); INSERT INTO my_notes VALUES ('mine');");
    db_.initialize_database();

    const QStringList columns = column_names("files");
    // Goes through the migration list itself, so a column added to it later is covered without a
    // change here.
    for (const ColumnDefinition& column : FILE_RUNTIME_COLUMNS)
        EXPECT_TRUE(columns.contains(QString(column.name))) << column.name.data();
    const SqlRow old_row = *conn_.query_one("SELECT * FROM files WHERE id = 'f1'");
    // Rows from before the migration receive a real 0 in the added flags, whereas the added status
    // column stays NULL.
    for (const char* flag : {"yamaha_detected", "roland_detected", "korg_detected"})
        EXPECT_EQ(old_row[flag], QVariant(qint64(0))) << flag;
    EXPECT_TRUE(old_row["deep_analysis_status"].isNull());
    EXPECT_EQ(old_row["my_rating"].toInt(), 5);
    EXPECT_EQ(conn_.query_one("SELECT note FROM my_notes")->at(0).toString(), "mine");

    // The runtime index on the added column exists; record indexes of an existing table are not
    // added by this step.
    const QStringList indexes = master_names("index");
    EXPECT_TRUE(indexes.contains("ix_files_deep_analysis_status"));
    EXPECT_FALSE(indexes.contains("ix_files_filename"));
    // The 23 tables of the schema and the user's my_notes.
    EXPECT_EQ(master_names("table").size(), 24);
}

TEST_F(SchemaTest, FailingRuntimeStatementRollsBackTheWholeMigrationStep) {
    // The old files table gives the migration columns to add, so the failure further on has real
    // work to undo.
    create_legacy_files(conn_);
    // A review queue table of an older layout, without `status`: its partial index cannot be built.
    conn_.exec_script("CREATE TABLE review_queue_records (id TEXT NOT NULL PRIMARY KEY, "
                      "file_id TEXT NOT NULL, file_path TEXT NOT NULL, filename TEXT NOT NULL, "
                      "reason TEXT NOT NULL, source TEXT NOT NULL, notes TEXT, "
                      "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL)");
    try {
        db_.initialize_database();
        FAIL() << "no error";
    } catch (const vq::Error& e) {
        EXPECT_EQ(e.kind(), "OperationalError");
        // The message must name the missing column, which shows that the index on it caused the
        // error and not some other step.
        EXPECT_TRUE(e.message().contains("status")) << e.message().toStdString();
    }
    // A transaction left open would hold its locks and keep the second run below from starting
    // cleanly.
    EXPECT_FALSE(conn_.in_transaction());
    // Record tables stay; the files migration and the runtime tables are rolled back.
    EXPECT_TRUE(master_names("table").contains("musicbrainz_cache"));
    EXPECT_FALSE(column_names("files").contains("yamaha_detected"));
    EXPECT_FALSE(master_names("table").contains("manual_metadata_corrections"));
    EXPECT_FALSE(master_names("index").contains("ix_files_deep_analysis_status"));

    // Once the cause is gone, the next run completes what the failure left out.
    conn_.exec_script("ALTER TABLE review_queue_records ADD COLUMN status TEXT");
    db_.initialize_database();
    EXPECT_TRUE(column_names("files").contains("yamaha_detected"));
    // The old review table was kept and completed, not doubled, so the total is the same 23 as in
    // a new database.
    EXPECT_EQ(master_names("table").size(), 23);
}

TEST_F(SchemaTest, RecordTableIsNeverLeftWithoutItsIndexes) {
    // A user table that takes the name of a files index makes that index fail.
    conn_.exec_script("CREATE TABLE ix_files_file_hash (x)");
    EXPECT_THROW(db_.initialize_database(), vq::Error);
    const QStringList tables = master_names("table");
    // This table was finished before files failed and stays. The files table goes together with
    // the indexes already made for it, so a later run finds it missing and can build table and
    // indexes afresh.
    EXPECT_TRUE(tables.contains("scan_sessions"));
    EXPECT_FALSE(tables.contains("files"));
    EXPECT_FALSE(master_names("index").contains("ix_files_filename"));
}

// Each case inserts two rows with the same key and checks whether the second is accepted.
TEST_F(SchemaTest, RuntimeConstraintsHold) {
    db_.initialize_database();
    // Supplies the parents that the cases refer to: file f1 and job j1, with the session that f1
    // needs. The 'x' timestamps are accepted because SQLite does not check the content of DATETIME
    // columns.
    conn_.exec_script(R"sql(
        INSERT INTO scan_sessions VALUES ('s1', 'x', NULL, 'RUNNING', 0, 'x', 'x');
        INSERT INTO files (id, filename, file_path, extension, file_size_bytes, file_hash,
            scan_session_id, has_drums, pitch_bend_used, aftertouch_used, lyrics_detected,
            karaoke_detected, xg_detected, gs_detected, gm_detected, yamaha_detected,
            roland_detected, korg_detected, single_track_detected, normalization_candidate,
            enrichment_status, created_at, updated_at)
        VALUES ('f1', 'a.mid', '/a.mid', '.mid', 1, 'h', 's1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 'PENDING', 'x', 'x');
        INSERT INTO library_organizer_jobs (id, mode, status, organized_root, max_files,
            confidence_threshold, created_at, updated_at)
        VALUES ('j1', 'COPY', 'PLANNED', '/out', 10, 0.9, 'x', 'x');
    )sql");
    // The random id gives each row its own primary key, so a refused second row can only have met
    // the constraint under test. The other insert statements do the same.
    const QString review = "INSERT INTO review_queue_records VALUES (lower(hex(randomblob(16))), "
                           ":key, '/a.mid', 'a.mid', 'Manual review', 'Search', :status, "
                           "NULL, 'x', 'x')";
    const QString correction = "INSERT INTO manual_metadata_corrections VALUES "
                               "(lower(hex(randomblob(16))), :key, '/a.mid', 'a.mid', 'A', "
                               "'T', NULL, 1, :status, 'x', 'x')";
    const QString basket = "INSERT INTO floppy_basket_items VALUES (lower(hex(randomblob(16))), "
                           ":key, '/a.mid', 'a.mid', 1, 'Manual', :status, NULL, NULL, NULL, "
                           "'x', 'x')";
    // Here the key is bound as the path, not as a file id, so "f1" serves as a path in this case.
    const QString queue = "INSERT INTO playback_queue_items VALUES (lower(hex(randomblob(16))), 1, "
                          ":key, 'a.mid', 'Manual', :status, NULL, 'x', 'x')";
    // The job is fixed to j1, so two rows with the same key share both job and file.
    const QString action =
        "INSERT INTO library_organizer_actions (id, job_id, file_id, action_mode, status, "
        "source_path, source_filename, source_extension, source_size_bytes, source_hash, "
        "detected_artist, detected_title, detection_source, confidence_score, confidence_reason, "
        "organized_root, target_artist_dir, target_filename, target_path, collision_strategy, "
        "created_at, planned_at, updated_at) VALUES (lower(hex(randomblob(16))), 'j1', :key, "
        "'COPY', :status, '/a.mid', 'a.mid', '.mid', 1, 'h', 'A', 'T', 'manual_user_verified', "
        "1.0, 'r', '/out', 'A', 'A - T.mid', '/out/A/A - T.mid', 'skip', 'x', 'x', 'x')";
    const QString artist_cache = "INSERT INTO musicbrainz_artist_cache (id, query_artist, "
                                 "normalized_query_artist, status, match_status, confidence_score, "
                                 "confidence_reason, created_at, updated_at) VALUES "
                                 "(lower(hex(randomblob(16))), 'A', :key, :status, "
                                 "'EXACT', 1.0, 'r', 'x', 'x')";
    const QString recording_cache =
        "INSERT INTO musicbrainz_recording_cache (id, query_artist, query_title, "
        "normalized_lookup_key, status, match_status, confidence_score, confidence_reason, "
        "created_at, updated_at) VALUES (lower(hex(randomblob(16))), 'A', 'T', :key, "
        ":status, 'EXACT', 1.0, 'r', 'x', 'x')";
    struct Case {
        const char* name;
        QString sql;
        // The key (file id, path or lookup key) and status of the row already present.
        QString first_status;
        // A second row with the same key: does it go in?
        QString second_status;
        bool second_allowed;
    };
    // The first eight cases come in pairs: uniqueness covers ACTIVE rows only, so a second ACTIVE
    // row is refused while one with another status goes in. The last three use two different
    // statuses and are still refused, because there the key is unique whatever the status.
    const Case cases[] = {
        {"review queue: one ACTIVE per file", review, "ACTIVE", "ACTIVE", false},
        {"review queue: others beside ACTIVE", review, "ACTIVE", "REMOVED", true},
        {"corrections: one ACTIVE per file", correction, "ACTIVE", "ACTIVE", false},
        {"corrections: others beside ACTIVE", correction, "ACTIVE", "INACTIVE", true},
        {"basket: one ACTIVE per file", basket, "ACTIVE", "ACTIVE", false},
        {"basket: others beside ACTIVE", basket, "ACTIVE", "REMOVED", true},
        {"playback queue: one ACTIVE per path", queue, "ACTIVE", "ACTIVE", false},
        {"playback queue: others beside ACTIVE", queue, "ACTIVE", "PLAYED", true},
        {"actions: one per job and file", action, "PLANNED", "FAILED", false},
        {"artist cache: one per normalized query", artist_cache, "OK", "ERROR", false},
        {"recording cache: one per lookup key", recording_cache, "OK", "ERROR", false},
    };
    for (const Case& c : cases) {
        // The transaction is rolled back after each case, so every case starts without rows from
        // the one before.
        conn_.begin_immediate();
        // Stays outside the try block: if the first row fails, the statement is wrong, and that
        // must not pass for the expected refusal.
        conn_.execute(c.sql, {{"key", "f1"}, {"status", c.first_status}});
        std::string kind = "none";
        try {
            conn_.execute(c.sql, {{"key", "f1"}, {"status", c.second_status}});
        } catch (const vq::Error& e) {
            kind = e.kind();
        }
        // A constraint error undoes only its own statement and leaves the transaction open, so the
        // rollback is needed on both paths.
        conn_.rollback();
        EXPECT_EQ(kind, c.second_allowed ? "none" : "IntegrityError") << c.name;
    }

    // Rows that name a missing files row are refused.
    try {
        // Apart from the file id this is the row accepted above, so only the reference can be at
        // fault.
        conn_.execute(review, {{"key", "nope"}, {"status", "ACTIVE"}});
        FAIL() << "no error";
    } catch (const vq::Error& e) {
        EXPECT_EQ(e.kind(), "IntegrityError");
        // A unique index would raise the same kind of error; the message shows that it was the
        // foreign key.
        EXPECT_TRUE(e.message().contains("FOREIGN KEY")) << e.message().toStdString();
    }
}
