/*
 * Checks how records are written: the defaults filled in on insert, the bulk inserter, updates,
 * refused writes and the generated table definitions. The fixture replaces the clock with one the
 * test controls, so time stamps can be compared exactly. Tests write through a session scope and
 * then read the row back with plain SQL, so they compare what is stored and not just what the
 * insert returned. The last test needs no database and looks at the table descriptions alone.
 */
#include "app/core/errors.h"
#include "app/core/time_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "support/core/test_environment.h"

#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// The fixture clock in the stored format. The clock has milliseconds and the column microseconds,
// so .789 becomes .789000.
const QString FIRST_STAMP = QStringLiteral("2024-05-01 12:34:56.789000");

// The members are initialised in the order they are declared, so the environment is in place
// before the shared database manager is first asked for.
class RecordLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.initialize_database();
        // The function reads the member at each call, so a test moves time on by assigning to
        // clock_. It holds a pointer to this fixture, which is why TearDown must take it out
        // before the object is destroyed.
        set_clock_for_tests([this] { return clock_; });
    }
    void TearDown() override { set_clock_for_tests(nullptr); }

    // Writes one row in its own session scope, so it is committed before the caller goes on. The
    // returned row includes the generated id.
    SqlRow insert(const RecordTable& table, const QVariantMap& values) {
        return db_.session_scope([&](Session& s) { return insert_record(s, table, values); });
    }
    // Reads the row afresh from the database. The table name is put into the text because SQL
    // cannot bind identifiers, while the id is bound. The result is dereferenced without a check,
    // so the id must belong to an existing row.
    SqlRow stored(const RecordTable& table, const QVariant& id) {
        return *db_.connection().query_one(
            QStringLiteral("SELECT * FROM %1 WHERE id = :id").arg(table.name()), {{"id", id}});
    }
    // The scan session goes in first because the file row refers to it by foreign key. The path is
    // fixed and file_path has a unique index, so a test can call this only once.
    SqlRow insert_file() {
        const SqlRow session =
            insert(ScanSession::table(), {{"started_at", utc_microsecond_stamp(now_utc())}});
        return insert(FileRecord::table(), {{"filename", "Song.mid"},
                                            {"file_path", "/music/Song.mid"},
                                            {"extension", ".mid"},
                                            {"file_size_bytes", 1234},
                                            {"file_hash", QString(64, u'a')},
                                            {"scan_session_id", session["id"]}});
    }

    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
    QDateTime clock_ = QDateTime::fromString("2024-05-01T12:34:56.789Z", Qt::ISODateWithMs);
};

} // namespace

TEST_F(RecordLayerTest, NewFileRowCarriesInsertDefaultsAndNullsElsewhere) {
    const SqlRow written = insert_file();
    const SqlRow row = stored(FileRecord::table(), written["id"]);
    const QStringList given = {"filename",        "file_path", "extension",
                               "file_size_bytes", "file_hash", "scan_session_id"};
    static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                         "[0-9a-f]{12}$");
    int flags = 0;
    // Walks over all columns of the table and sorts each into one rule: given values come back
    // unchanged, flags are 0, id and stamps are generated, the status is pending, and anything
    // else must be null. A new column with some other default fails here until it gets its own
    // branch.
    for (const RecordColumn& column : FileRecord::table().columns()) {
        const QVariant value = row[column.name];
        const std::string name = column.name.toStdString();
        if (given.contains(column.name)) {
            EXPECT_EQ(value.toString(), written[column.name].toString()) << name;
        } else if (column.type == sql_type::BOOLEAN) {
            ++flags;
            EXPECT_EQ(value, QVariant(qint64(0))) << name;
        } else if (column.name == "id") {
            EXPECT_TRUE(uuid.match(value.toString()).hasMatch()) << value.toString().toStdString();
        } else if (column.name == "created_at" || column.name == "updated_at") {
            EXPECT_EQ(value.toString(), FIRST_STAMP) << name;
        } else if (column.name == "enrichment_status") {
            EXPECT_EQ(value.toString(), STATUS_PENDING);
        } else {
            EXPECT_TRUE(value.isNull()) << name;
        }
    }
    // Counts the boolean columns met in the loop, so adding or removing a flag in the table has to
    // be reflected here.
    EXPECT_EQ(flags, 13);

    const SqlRow session = stored(ScanSession::table(), written["scan_session_id"]);
    EXPECT_EQ(session["status"].toString(), "RUNNING");
    EXPECT_EQ(session["scanned_files_count"], QVariant(qint64(0)));
    EXPECT_TRUE(session["completed_at"].isNull());
}

TEST_F(RecordLayerTest, InserterWritesRowsAsInsertRecordDoes) {
    // A row written the ordinary way serves as the model for the bulk rows below.
    const SqlRow single = stored(FileRecord::table(), insert_file()["id"]);
    // The position in this list is the index used by the setters below: 0 is filename, 2 is the
    // size and 5 the scan session. This order differs from the one in insert_file, so the inserter
    // must map positions to columns by name.
    const QStringList columns = {"filename",  "file_path", "file_size_bytes",
                                 "extension", "file_hash", "scan_session_id"};
    const QStringList paths = {"/music/a/Song.mid", "/music/b/Song.mid"};
    db_.session_scope([&](Session& s) {
        RecordInserter inserter(s, FileRecord::table(), columns);
        for (const QString& path : paths) {
            // Each row's bytes live only until its write.
            const QByteArray path_bytes = path.toUtf8();
            const QByteArray session_id = single["scan_session_id"].toString().toLatin1();
            const QByteArray digest(64, 'a');
            inserter.set_text(0, "Song.mid");
            inserter.set_text(1, path_bytes);
            inserter.set_integer(2, 1234);
            inserter.set_text(3, ".mid");
            inserter.set_text(4, digest);
            inserter.set_text(5, session_id);
            const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
            // The id is passed separately and is not among the listed columns. This call completes
            // the row, after which every value must be set again.
            inserter.insert(id);
        }
        // A row missing a value is refused rather than written with the last row's.
        inserter.set_text(1, "/music/c/Song.mid");
        // Only the path was set for this row. The error is caught inside the block, so the scope
        // still commits the two complete rows.
        EXPECT_THROW(inserter.insert("00000000-0000-4000-8000-000000000000"), Error);
    });
    // The underscore in LIKE stands for exactly one character, so this finds the rows under
    // /music/a/ and /music/b/ but not the model row /music/Song.mid. Ordering by rowid gives the
    // order of insertion, which matches the list of paths.
    const SqlRows rows = db_.connection().query(
        "SELECT * FROM files WHERE file_path LIKE '/music/_/%' ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Everything except the id and the path must equal the model row. That includes created_at
        // and updated_at, which agree because the clock stands still during the test.
        for (const QString& column : *FileRecord::table().column_names()) {
            if (column == "id")
                EXPECT_NE(rows[i][column], single[column]);
            else if (column == "file_path")
                EXPECT_EQ(rows[i][column].toString(), paths[i]);
            else
                EXPECT_EQ(rows[i][column], single[column]) << column.toStdString();
        }
    }
}

TEST_F(RecordLayerTest, InsertDefaultsOfTheOtherRecordTables) {
    // The duplicate record needs existing files for its two foreign keys. One file serves for
    // both.
    const QVariant file_id = insert_file()["id"];
    struct Case {
        const RecordTable& table;
        QVariantMap values;
        QVariantMap expected;
    };
    // Each case gives a few values and lists what must then be stored, mostly columns it did not
    // set. For an artist, for example, giving just the name yields is_validated and is_active as
    // 1.
    const Case cases[] = {
        {ArtistRecord::table(),
         {{"artist_name", "Björk"}},
         {{"artist_name", "Björk"}, {"is_validated", 1}, {"is_active", 1}}},
        {AuditLog::table(),
         {{"event_type", "copy"}, {"event_category", "organizer"}, {"action_summary", "s"}},
         {{"severity", "INFO"}, {"was_successful", 1}, {"requires_review", 0}}},
        {DuplicateRecord::table(),
         {{"original_file_id", file_id}, {"duplicate_file_id", file_id}, {"matching_hash", "h"}},
         {{"detection_method", "blake3_hash"}, {"reviewed", 0}, {"marked_for_deletion", 0}}},
        {QuarantineRecord::table(),
         {{"original_path", "/a"}, {"filename", "a"}, {"quarantine_reason", "r"}},
         {{"was_reviewed", 0}, {"was_restored", 0}}},
        {MusicBrainzCacheRecord::table(),
         {{"original_query", "q"}, {"normalized_query", "q"}},
         {{"confidence_score", 0}, {"lookup_count", 1}, {"was_validated", 0}, {"was_rejected", 0}}},
    };
    for (const Case& c : cases) {
        const SqlRow row = stored(c.table, insert(c.table, c.values)["id"]);
        for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it)
            EXPECT_EQ(row[it.key()].toString(), it.value().toString())
                << c.table.name().toStdString() << "." << it.key().toStdString();
    }
}

TEST_F(RecordLayerTest, UpdateRefreshesUpdatedAtOnly) {
    const SqlRow session =
        insert(ScanSession::table(), {{"started_at", utc_microsecond_stamp(now_utc())}});
    // Moves the clock on by 1.5 seconds: 56.789 becomes 58.289, the value expected in updated_at,
    // while created_at keeps the first stamp.
    clock_ = clock_.addMSecs(1500);
    const int changed = db_.session_scope([&](Session& s) {
        return update_record(s, ScanSession::table(), session["id"].toString(),
                             {{"status", "COMPLETED"}, {"scanned_files_count", 3}});
    });
    EXPECT_EQ(changed, 1);
    const SqlRow row = stored(ScanSession::table(), session["id"]);
    EXPECT_EQ(row["status"].toString(), "COMPLETED");
    EXPECT_EQ(row["scanned_files_count"].toInt(), 3);
    EXPECT_EQ(row["created_at"].toString(), FIRST_STAMP);
    EXPECT_EQ(row["updated_at"].toString(), "2024-05-01 12:34:58.289000");

    // An unknown id is no error: the update matches nothing and reports 0 changed rows.
    EXPECT_EQ(db_.session_scope([](Session& s) {
        return update_record(s, ScanSession::table(), "no-such-id", {{"status", "FAILED"}});
    }),
              0);
}

TEST_F(RecordLayerTest, RefusedWrites) {
    struct Case {
        const char* name;
        std::function<void(Session&)> write;
        const char* kind;
    };
    // Two kinds of refusal are covered. Unknown columns, and the columns an update may not set,
    // give a ValueError. Broken constraints, such as a missing required value or a reference to no
    // existing row, give an IntegrityError.
    const Case cases[] = {
        {"insert of an unknown column",
         [](Session& s) {
             insert_record(s, ScanSession::table(), {{"started", "x"}});
         },
         "ValueError"},
        {"update of an unknown column",
         [](Session& s) {
             update_record(s, ScanSession::table(), "x", {{"started", "x"}});
         },
         "ValueError"},
        {"update of id",
         [](Session& s) {
             // No row has the id "x", yet this must throw and not return 0: naming a forbidden
             // column is an error whether or not a row matches.
             update_record(s, ScanSession::table(), "x", {{"id", "y"}});
         },
         "ValueError"},
        {"update of updated_at",
         [](Session& s) {
             update_record(s, ScanSession::table(), "x", {{"updated_at", "y"}});
         },
         "ValueError"},
        {"missing required field", [](Session& s) { insert_record(s, ScanSession::table(), {}); },
         "IntegrityError"},
        {"file of an unknown scan session",
         [](Session& s) {
             // All the other values are given, so the unknown scan session is the only thing wrong
             // with this row.
             insert_record(s, FileRecord::table(),
                           {{"filename", "a"},
                            {"file_path", "/a"},
                            {"extension", ".mid"},
                            {"file_size_bytes", 1},
                            {"file_hash", "h"},
                            {"scan_session_id", "x"}});
         },
         "IntegrityError"},
    };
    for (const Case& c : cases) {
        // Stays "none" if nothing is thrown, so a write that is wrongly accepted shows up as a
        // mismatch with its case name.
        std::string kind = "none";
        try {
            db_.session_scope(c.write);
        } catch (const vq::Error& e) {
            kind = e.kind();
        }
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // None of the refused writes may leave a scan session behind.
    EXPECT_EQ(db_.connection().query_one("SELECT count(*) FROM scan_sessions")->at(0).toInt(), 0);
}

TEST(RecordMetadata, NamingConventionAndCreationOrder) {
    // Every foreign key refers to a table created before its own.
    QStringList created;
    for (const RecordTable* table : record_tables()) {
        for (const RecordColumn& column : table->columns()) {
            if (column.foreign_key) {
                EXPECT_TRUE(created.contains(column.foreign_key->table))
                    << table->name().toStdString() << "." << column.name.toStdString();
            }
        }
        // Added after its columns have been checked, so a table counts as created only for those
        // that follow it.
        created << table->name();
    }
    EXPECT_EQ(created.size(), 7);

    const QString files = FileRecord::table().create_table_statement();
    // Constraint names are built from the table, the column and, for foreign keys, the table
    // referred to. The column has to be part of the name because duplicate_records has two foreign
    // keys to the same table.
    EXPECT_TRUE(files.contains("CONSTRAINT pk_files PRIMARY KEY (id)"));
    EXPECT_TRUE(files.contains("CONSTRAINT fk_files_scan_session_id_scan_sessions "
                               "FOREIGN KEY(scan_session_id) REFERENCES scan_sessions (id)"));
    const QString duplicates = DuplicateRecord::table().create_table_statement();
    EXPECT_TRUE(duplicates.contains("CONSTRAINT fk_duplicate_records_original_file_id_files "));
    EXPECT_TRUE(duplicates.contains("CONSTRAINT fk_duplicate_records_duplicate_file_id_files "));
    EXPECT_TRUE(FileRecord::table().create_index_statements().contains(
        "CREATE UNIQUE INDEX ix_files_file_path ON files (file_path)"));
    // A column that allows null has the bare type as its definition, while a required one gets NOT
    // NULL added.
    EXPECT_EQ(ArtistRecord::table().find_column("folder_name")->definition(), "TEXT");
    EXPECT_EQ(FileRecord::table().find_column("file_path")->definition(), "VARCHAR(4096) NOT NULL");
}
