/*
 * Checks the comparison of a live SQLite database with the schema its own CREATE statements
 * describe, and the repair that follows from it. The first tests cover how those statements are
 * parsed, which columns may be added later, and the wording of summaries. The fixture tests then
 * damage a freshly initialized database with raw SQL, take a health summary, run the repair and
 * read the summary taken afterwards. Failures to open or write the database are expected as text
 * inside the results, not as exceptions.
 */
#include "app/database/database_manager.h"
#include "app/maintenance/database_health.h"
#include "app/maintenance/database_health_report.h"
#include "app/maintenance/schema_expectation.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// The environment is declared before the reference to the manager, so it is already in place when
// database_manager() is called.
class DatabaseHealthTest : public ::testing::Test {
protected:
    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();

    void SetUp() override { db_.initialize_database(); }
    // Runs raw SQL on the manager's own connection and accepts several statements in one string,
    // which lets a test change the schema behind the repair code's back.
    void run(const char* sql) { db_.connection().exec_script(QString::fromUtf8(sql)); }
};

// Keeps the order of the input, so the expected lists below must name columns in the order in
// which their table declares them.
QStringList safe_columns(const std::vector<ExpectedColumn>& columns) {
    QStringList names;
    for (const ExpectedColumn& column : columns)
        if (column.safe_to_add)
            names << column.column_name;
    return names;
}

// The status depends on the error text alone: without one it is repair_recommended even if both
// lists are empty, so callers pass at least one missing item or an error.
DatabaseHealthSummary summary_with(QStringList tables, QStringList indexes, QString error = {}) {
    DatabaseHealthSummary summary;
    summary.status =
        error.isEmpty() ? QStringLiteral("repair_recommended") : QStringLiteral("error");
    summary.missing_tables = std::move(tables);
    summary.missing_indexes = std::move(indexes);
    summary.error_message = std::move(error);
    return summary;
}

} // namespace

// The expectation follows from the schema statements: its counts and safe columns pin the
// statement parse (table constraints are never columns) and the safe-to-add rule.
TEST(SchemaExpectation, DerivedFromTheSchemaStatements) {
    // These totals change with the schema. A new table, index or column has to be entered here and
    // in the cases below, which forces a look at whether its columns can be added to existing
    // databases.
    EXPECT_EQ(get_expected_table_names().size(), 23);
    EXPECT_EQ(get_expected_runtime_table_names().size(), 16);
    EXPECT_EQ(get_expected_runtime_index_names().size(), 59);
    const auto expected = get_expected_columns_by_table();
    // One entry for each of the 16 runtime tables, with its number of columns and those that can
    // be added later. Columns outside the safe list still count as expected, but repair cannot
    // restore them on their own.
    const struct {
        const char* table;
        size_t columns;
        QStringList safe;
    } cases[] = {
        {"review_queue_records", 10, {"notes"}},
        {"manual_metadata_corrections", 11, {"manual_notes", "verified_by_user"}},
        {"library_organizer_jobs",
         17,
         {"dry_run", "planned_count", "executed_count", "failed_count", "skipped_count",
          "rolled_back_count", "summary_json", "started_at", "finished_at"}},
        {"library_organizer_actions",
         33,
         {"collision_original_target_path", "target_exists_before", "target_size_bytes",
          "target_hash", "rollback_status", "rollback_message", "error_message", "notes",
          "executed_at", "rolled_back_at"}},
        {"library_organizer_analysis_preview_rows",
         16,
         {"selected_direction", "selected_artist", "selected_title", "matched_artist_name",
          "musicbrainz_match_status", "confidence_score", "resolver_reason"}},
        {"library_organizer_review_approvals",
         16,
         {"source_file_id", "selected_direction", "matched_artist_name", "musicbrainz_match_status",
          "confidence_score", "resolver_reason", "approval_status", "approval_source", "notes"}},
        {"library_organizer_source_archive_actions",
         11,
         {"archive_path", "message", "archived_at"}},
        {"library_organizer_archive_file_delete_actions",
         11,
         {"size_bytes", "message", "deleted_at"}},
        {"floppy_basket_items", 12, {"disk_number", "disk_position", "notes"}},
        {"playback_queue_items", 9, {"notes"}},
        {"organized_library_favorites", 7, {}},
        {"organized_library_genre_cache", 9, {"action_id", "file_id"}},
        {"organized_library_file_index", 12, {"size_bytes", "modified_timestamp", "missing_since"}},
        {"musicbrainz_artist_cache",
         18,
         {"musicbrainz_artist_id", "matched_artist_name", "matched_artist_sort_name",
          "matched_artist_type", "matched_country", "matched_disambiguation", "score",
          "response_json", "error_message"}},
        {"musicbrainz_recording_cache",
         19,
         {"musicbrainz_artist_id", "matched_artist_name", "musicbrainz_recording_id",
          "matched_recording_title", "matched_recording_disambiguation",
          "matched_artist_credit_name", "score", "response_json", "error_message"}},
        {"musicbrainz_genre_tag_cache", 15, {"tag_count", "rejection_reason"}},
    };
    size_t runtime_columns = 0;
    for (const auto& c : cases) {
        // Adds the table name to failures inside the loop, which would otherwise show only numbers
        // and lists.
        SCOPED_TRACE(c.table);
        const auto& columns = expected.value(QString::fromUtf8(c.table));
        EXPECT_EQ(columns.size(), c.columns);
        EXPECT_EQ(safe_columns(columns), c.safe);
        runtime_columns += columns.size();
    }
    // The column counts of the 16 cases add up to 226, so a count changed in one case has to be
    // changed here as well.
    EXPECT_EQ(runtime_columns, 226u);
    // Every files column of the migration is safe; the record's own columns never are.
    EXPECT_EQ(safe_columns(expected.value(QStringLiteral("files"))).size(), 26);
    EXPECT_TRUE(safe_columns(expected.value(QStringLiteral("artists"))).isEmpty());
}

TEST(SchemaExpectation, StatementParse) {
    // Mixed case, line breaks and repeated blanks must not matter. The comma inside NUMERIC(10, 2)
    // must not split the column, quotes and brackets are stripped from names, and lonely, which
    // has no type, is read as TEXT. The four table constraints and the blank entry before the
    // closing bracket produce no column.
    const QString statement = QStringLiteral(
        "create  table if NOT exists\n t_1 (\n \"quoted\" VARCHAR(10) NOT NULL,\n"
        " [bracketed]   INTEGER  DEFAULT (1),\n lonely,\n amount NUMERIC(10, 2),\n"
        " CONSTRAINT fk_x FOREIGN KEY(a) REFERENCES b(id),\n UNIQUE(quoted, lonely),\n"
        " CHECK (amount > 0),\n PRIMARY KEY (quoted),\n ,\n)");
    EXPECT_EQ(extract_create_table_name(statement), QStringLiteral("t_1"));
    const std::vector<std::pair<QString, QString>> columns{{"quoted", "VARCHAR(10) NOT NULL"},
                                                           {"bracketed", "INTEGER DEFAULT (1)"},
                                                           {"lonely", "TEXT"},
                                                           {"amount", "NUMERIC(10, 2)"}};
    // Compared as an ordered list, so the columns have to come out in the order of the statement,
    // with runs of blanks in a definition reduced to one.
    EXPECT_EQ(extract_create_table_columns(statement), columns);
    // A name cannot start with a digit, and a table made from a SELECT has no column list to
    // compare, so neither gives a name.
    EXPECT_FALSE(extract_create_table_name(QStringLiteral("CREATE TABLE 1bad (a)")));
    EXPECT_FALSE(extract_create_table_name(QStringLiteral("CREATE TABLE t AS SELECT 1")));
    EXPECT_EQ(extract_create_index_name(
                  QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_a ON t (a)")),
              QStringLiteral("ix_a"));
    EXPECT_EQ(extract_create_index_name(QStringLiteral("create index ix_b on t (b)")),
              QStringLiteral("ix_b"));
    EXPECT_FALSE(extract_create_index_name(QStringLiteral("CREATE VIEW v AS SELECT 1")));
}

// SQLite's ADD COLUMN refuses PRIMARY KEY and UNIQUE columns, and NOT NULL ones without a default.
// The rule has to reject these beforehand, or the repair would fail while running.
TEST(SchemaExpectation, SafeToAddRule) {
    // NOT NULL is accepted in the second case only because a default comes with it. The words must
    // be recognized in lower case, with two blanks between them and across a line break.
    const std::pair<const char*, bool> cases[] = {
        {"TEXT", true},
        {"BOOLEAN NOT NULL DEFAULT 0", true},
        {"VARCHAR(32) not  null", false},
        {"INTEGER PRIMARY KEY", false},
        {"VARCHAR(36) unique", false},
        {"TEXT NOT\nNULL", false},
    };
    for (const auto& [definition, safe] : cases)
        EXPECT_EQ(is_safe_add_column_definition(QString::fromUtf8(definition)), safe) << definition;
}

TEST(DatabaseHealthSummaryTexts, DisplayHintAndDashboardEntries) {
    DatabaseHealthSummary healthy;
    healthy.status = QStringLiteral("ok");
    EXPECT_EQ(healthy.display(), QStringLiteral("Healthy"));
    EXPECT_EQ(healthy.action_hint(), QStringLiteral("No database schema repair is needed."));
    // One issue takes the singular; the next summary adds an index to the table and so reads 2
    // schema issues.
    const DatabaseHealthSummary one = summary_with({"a"}, {});
    EXPECT_EQ(one.display(), QStringLiteral("Repair recommended: 1 schema issue"));
    const DatabaseHealthSummary two = summary_with({"a"}, {"ix_a"});
    EXPECT_EQ(two.display(), QStringLiteral("Repair recommended: 2 schema issues"));
    EXPECT_EQ(two.action_hint(),
              QStringLiteral("Open Settings & Maintenance and run Repair Local Database Schema."));
    // A failed check counts as one issue although nothing is listed as missing, so it never looks
    // like a clean result.
    const DatabaseHealthSummary failed =
        summary_with({}, {}, QStringLiteral("OperationalError: x"));
    EXPECT_EQ(failed.display(), QStringLiteral("Check failed"));
    EXPECT_EQ(failed.issue_count(), 1);
    // The dashboard must show the same texts and count as the summary itself.
    const DashboardSchemaState dashboard = two.to_dashboard_dict();
    EXPECT_EQ(dashboard.database_schema_status, QStringLiteral("repair_recommended"));
    EXPECT_EQ(dashboard.database_schema_issue_count, 2);
    EXPECT_EQ(dashboard.database_schema_display, two.display());
    EXPECT_EQ(dashboard.database_schema_action_hint, two.action_hint());
}

// The comparison goes one way, from the expected schema to the database, so tables, columns and
// indexes added by a user are not issues.
TEST_F(DatabaseHealthTest, FreshDatabaseIsHealthyAndExtrasAreNeverReported) {
    run("CREATE TABLE my_own (x TEXT); ALTER TABLE files ADD COLUMN my_note TEXT;"
        "CREATE INDEX ix_my_own ON my_own (x);");
    const DatabaseHealthSummary summary = get_database_health_summary(db_);
    EXPECT_TRUE(summary.ok());
    EXPECT_EQ(summary.issue_count(), 0);
    // The time of the check carries an explicit UTC offset.
    EXPECT_TRUE(summary.checked_at.endsWith(QStringLiteral("+00:00")));
    const QString report = format_database_health_report(summary);
    // The time itself varies from run to run, so only the text before and after it is compared.
    EXPECT_TRUE(report.startsWith(QStringLiteral("Local Database Schema Check\n") +
                                  QString(80, u'=') + QStringLiteral("\nChecked at: ")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("Status: Healthy\nAction: No database schema repair "
                                               "is needed.\n\nNo schema repair is needed.")))
        << report.toStdString();
}

// A missing table is one issue and each of its indexes is another, because dropping a table in
// SQLite drops its indexes too: 1 + 3 = 4.
TEST_F(DatabaseHealthTest, MissingTableCountsItsIndexesNotItsColumnsAndRepairCreatesIt) {
    run("DROP TABLE playback_queue_items");
    const DatabaseHealthSummary before = get_database_health_summary(db_);
    EXPECT_EQ(before.missing_tables, QStringList{"playback_queue_items"});
    // The nine columns of the dropped table are not listed, since creating the table brings them
    // back; counting them would raise the total to 13.
    EXPECT_TRUE(before.missing_columns.isEmpty());
    EXPECT_EQ(before.missing_indexes, (QStringList{"ix_playback_queue_items_file_path",
                                                   "ix_playback_queue_items_file_path_active",
                                                   "ix_playback_queue_items_status_position"}));
    EXPECT_EQ(before.display(), QStringLiteral("Repair recommended: 4 schema issues"));
    const QString report = format_database_health_report(before);
    EXPECT_TRUE(
        report.contains(QStringLiteral("\n\nMissing tables:\n- playback_queue_items\n\n"
                                       "Missing indexes:\n- ix_playback_queue_items_file_path\n")));

    // The repair takes its own summaries before and after its work, so the result can be reported
    // without a separate check.
    const DatabaseRepairResult result = repair_database_schema(db_);
    EXPECT_TRUE(result.ok());
    const QString repair = format_database_repair_report(result);
    // The report gives the state before, the state after, the outcome and then the full health
    // report. The texts are matched with their blank lines, so a change of layout fails here too.
    EXPECT_TRUE(repair.contains(
        QStringLiteral(
            "\n\nBefore repair:\n- Repair recommended: 4 schema issues\n\nAfter repair:\n- "
            "Healthy\n\n"
            "Repair complete. The local database schema is healthy.\n"
            "No MIDI files, Organized Library files or database records were deleted.\n\n"
            "Current health report:\n") +
        QString(80, u'-') + QStringLiteral("\nLocal Database Schema Check\n")))
        << repair.toStdString();
    // The health report is the last part of the repair report, and no line break may follow it.
    EXPECT_FALSE(repair.endsWith(u'\n'));
}

// A partial repair is neither a failure nor a full success: notes comes back, source does not, and
// the rows in the database stay.
TEST_F(DatabaseHealthTest, RepairAddsOnlySafeColumnsAndKeepsTheRows) {
    // The inserted row is there to be counted after the repair. The index on source has to go
    // first, because SQLite refuses to drop a column that an index uses.
    run("INSERT INTO scan_sessions (id, started_at, status, scanned_files_count, created_at, "
        "updated_at) VALUES ('s', '', 'DONE', 0, '', '');"
        "DROP INDEX IF EXISTS ix_floppy_basket_items_source;"
        "ALTER TABLE floppy_basket_items DROP COLUMN notes;"
        "ALTER TABLE floppy_basket_items DROP COLUMN source;");
    const DatabaseHealthSummary before = get_database_health_summary(db_);
    EXPECT_EQ(before.missing_columns.value("floppy_basket_items"),
              (QStringList{"notes", "source"}));

    const DatabaseRepairResult result = repair_database_schema(db_);
    // Leaving out source is a decision of the safe-to-add rule and not an error, so repair_error
    // stays empty. The result is improved because fewer issues remain, but not ok because one
    // still does.
    EXPECT_TRUE(result.repair_error.isEmpty()) << result.repair_error.toStdString();
    EXPECT_TRUE(result.improved());
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.after.missing_columns.value("floppy_basket_items"), QStringList{"source"});
    const QString repair = format_database_repair_report(result);
    EXPECT_TRUE(repair.contains(QStringLiteral(
        "Repair improved the schema, but some issues remain.\n"
        "The remaining items may require a deeper migration or support-guided repair.")));
    EXPECT_TRUE(repair.contains(QStringLiteral("Missing columns:\n- floppy_basket_items: source")));
    // The row inserted at the start must still be there, in a table the repair had no reason to
    // touch.
    EXPECT_EQ(db_.connection().query_one("SELECT count(*) FROM scan_sessions")->at(0).toInt(), 1);
}

// When the database cannot be opened, both the check and the repair must return a result that can
// be shown to the user.
TEST_F(DatabaseHealthTest, CheckOfAnUnreadableDatabaseFailsAsAReport) {
    // A folder where the database file was: nothing there can be opened.
    const QString path = db_.database_path();
    // The file is moved aside first, as a folder cannot be created while a file holds the same
    // name. If either step failed, the check would not meet an unreadable database, so both are
    // asserted.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
    ASSERT_TRUE(QDir().mkdir(path));
    const DatabaseHealthSummary summary = get_database_health_summary(db_);
    EXPECT_EQ(summary.status, QStringLiteral("error"));
    // The hint asks for another check and not for a repair, since nothing is known about the
    // schema yet.
    EXPECT_EQ(summary.action_hint(),
              QStringLiteral("Open Settings & Maintenance and run Database Schema Check."));
    // An unreadable database must not be reported as one in which every table is missing.
    EXPECT_TRUE(summary.missing_tables.isEmpty());
    const QString report = format_database_health_report(summary);
    EXPECT_TRUE(report.contains(QStringLiteral("Status: Check failed\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("\n\nCheck error:\n") + summary.error_message));
    EXPECT_TRUE(summary.error_message.startsWith(QStringLiteral("OperationalError: ")))
        << summary.error_message.toStdString();

    // The repair meets the same obstacle and still returns a result; its report says that no issue
    // was resolved and no data deleted.
    const DatabaseRepairResult repair = repair_database_schema(db_);
    EXPECT_TRUE(format_database_repair_report(repair).contains(
        QStringLiteral("Repair did not resolve the reported schema issues.\n"
                       "No data was deleted. Review the remaining issues below.")));
}

// While another connection holds the write lock (an ingest), the check still reads and the
// repair's writes fail after the bounded wait as a repair error.
TEST_F(DatabaseHealthTest, HeldWriteLockFailsTheRepairNotTheCheck) {
    // The damage is done before the lock is taken, because this statement needs the write lock
    // itself.
    run("ALTER TABLE playback_queue_items DROP COLUMN notes");
    Connection writer(db_.database_path());
    // An immediate transaction takes the write lock at its start, without waiting for a first
    // write, so the lock is held although this connection changes nothing.
    writer.begin_immediate();
    const DatabaseHealthSummary summary = get_database_health_summary(db_);
    // Reading is still possible under the lock, so the missing column is found as usual.
    EXPECT_EQ(summary.missing_columns.value("playback_queue_items"), QStringList{"notes"});
    const DatabaseRepairResult result = repair_database_schema(db_);
    // The failed write is returned as text, and the check made afterwards still finds the one
    // missing column.
    EXPECT_TRUE(result.repair_error.startsWith(QStringLiteral("OperationalError: ")))
        << result.repair_error.toStdString();
    EXPECT_EQ(result.after.issue_count(), 1);
    // Releases the lock before the fixture is torn down; nothing was written, so there is nothing
    // to undo.
    writer.rollback();
}
