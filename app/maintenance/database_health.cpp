/*
 * Compares the tables, columns and indexes that SQLite reports with the expected ones, and turns
 * the differences into a summary, its display texts and a repair. The check and the repair read
 * the live schema through the same helpers, so they agree on what counts as missing. A repair
 * takes one summary, runs the start-up creation, adds columns, and takes a second summary, so its
 * outcome rests on a fresh look at the database. Standard exceptions from either path become text
 * in the returned structs.
 */
#include "app/maintenance/database_health.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/maintenance/schema_expectation.h"

#include <QSet>

namespace vq {

namespace {

// Names are compared exactly, case included, so an expected name has to be spelled like the stored
// one.
struct ExistingSchema {
    QSet<QString> tables;
    QSet<QString> indexes;
};

// SQL cannot bind an identifier as a parameter, so names are put into the text quoted. An inner
// quote is doubled: a"b becomes "a""b" and stays one identifier.
QString quoted_identifier(const QString& name) {
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

ExistingSchema read_existing_schema(Connection& conn) {
    ExistingSchema schema;
    // SQLite's own tables and the automatic indexes behind PRIMARY KEY and UNIQUE start with
    // "sqlite_" and are kept out.
    for (const SqlRow& row : conn.query(
             QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index') "
                            "AND name NOT LIKE 'sqlite_%'"))) {
        QSet<QString>& names = row.at(0).toString() == u"table" ? schema.tables : schema.indexes;
        names.insert(row.at(1).toString());
    }
    return schema;
}

QSet<QString> column_names(Connection& conn, const QString& table) {
    QSet<QString> names;
    for (const SqlRow& row :
         conn.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted_identifier(table))))
        names.insert(row[QStringLiteral("name")].toString());
    return names;
}

QStringList missing_from(const QStringList& expected, const QSet<QString>& existing) {
    QStringList missing;
    for (const QString& name : expected)
        if (!existing.contains(name))
            missing << name;
    return missing;
}

// The missing columns of one existing table, ascending by name.
std::vector<ExpectedColumn> missing_columns_of(Connection& conn,
                                               const std::vector<ExpectedColumn>& expected,
                                               const QString& table) {
    const QSet<QString> existing = column_names(conn, table);
    std::vector<ExpectedColumn> missing;
    for (const ExpectedColumn& column : expected)
        if (!existing.contains(column.column_name))
            missing.push_back(column);
    std::stable_sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) {
        return code_point_less(a.column_name, b.column_name);
    });
    return missing;
}

DatabaseHealthSummary check_schema(Connection& conn) {
    const ExistingSchema existing = read_existing_schema(conn);
    DatabaseHealthSummary summary;
    summary.missing_tables = missing_from(get_expected_table_names(), existing.tables);
    const auto expected_columns = get_expected_columns_by_table();
    for (auto it = expected_columns.begin(); it != expected_columns.end(); ++it) {
        // An absent table is already listed by name; skipping it here keeps its columns from being
        // counted as further issues.
        if (!existing.tables.contains(it.key()))
            continue;
        QStringList names;
        for (const ExpectedColumn& column : missing_columns_of(conn, it.value(), it.key()))
            names << column.column_name;
        if (!names.isEmpty())
            summary.missing_columns.insert(it.key(), names);
    }
    summary.missing_indexes = missing_from(get_expected_runtime_index_names(), existing.indexes);
    const bool anything_missing = !summary.missing_tables.isEmpty() ||
                                  !summary.missing_columns.isEmpty() ||
                                  !summary.missing_indexes.isEmpty();
    summary.status = anything_missing ? QStringLiteral("repair_recommended") : QStringLiteral("ok");
    return summary;
}

// All or nothing: the transaction rolls back as a whole when one statement fails.
void add_safe_missing_columns(Connection& conn) {
    // Taking the write lock before the schema is read keeps another connection from changing it
    // between the look and the ALTER statements.
    conn.begin_immediate();
    try {
        const ExistingSchema existing = read_existing_schema(conn);
        const auto expected_columns = get_expected_columns_by_table();
        for (auto it = expected_columns.begin(); it != expected_columns.end(); ++it) {
            if (!existing.tables.contains(it.key()))
                continue;
            for (const ExpectedColumn& column : missing_columns_of(conn, it.value(), it.key())) {
                // A column left out here stays missing, so the repair can end without an error
                // while the second check still says "repair_recommended".
                if (!column.safe_to_add)
                    continue;
                // The three-argument arg() fills all places in one pass, so a "%1" inside a name
                // or definition would not be taken for a placeholder.
                conn.exec_script(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                     .arg(quoted_identifier(it.key()),
                                          quoted_identifier(column.column_name),
                                          column.definition));
            }
        }
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}

} // namespace

// One missing table plus a table lacking two columns gives 3. A failed check has empty lists and
// counts as 1 through its message.
int DatabaseHealthSummary::issue_count() const {
    qsizetype count = missing_tables.size() + missing_indexes.size();
    for (const QStringList& columns : missing_columns)
        count += columns.size();
    return int(count) + (error_message.isEmpty() ? 0 : 1);
}

QString DatabaseHealthSummary::display() const {
    if (ok())
        return QStringLiteral("Healthy");
    if (status == u"error")
        return QStringLiteral("Check failed");
    const int count = issue_count();
    if (count == 1)
        return QStringLiteral("Repair recommended: 1 schema issue");
    return QStringLiteral("Repair recommended: %1 schema issues").arg(count);
}

QString DatabaseHealthSummary::action_hint() const {
    if (ok())
        return QStringLiteral("No database schema repair is needed.");
    if (status == u"error")
        return QStringLiteral("Open Settings & Maintenance and run Database Schema Check.");
    return QStringLiteral("Open Settings & Maintenance and run Repair Local Database Schema.");
}

DashboardSchemaState DatabaseHealthSummary::to_dashboard_dict() const {
    return {.database_schema_status = status,
            .database_schema_display = display(),
            .database_schema_action_hint = action_hint(),
            .database_schema_issue_count = issue_count()};
}

DatabaseHealthSummary get_database_health_summary(DatabaseManager& database) {
    DatabaseHealthSummary summary;
    try {
        Connection conn(database.database_path());
        summary = check_schema(conn);
    } catch (const std::exception& e) {
        summary = DatabaseHealthSummary{};
        summary.status = QStringLiteral("error");
        summary.error_message = error_text(e);
    }
    // Set last, because the assignment from check_schema and the reset after a failure both
    // replace the whole summary.
    summary.checked_at = iso_utc_stamp(now_utc());
    return summary;
}

DatabaseRepairResult repair_database_schema(DatabaseManager& database) {
    DatabaseRepairResult result;
    result.before = get_database_health_summary(database);
    result.repaired_at = iso_utc_stamp(now_utc());
    try {
        // Creation has to come first: add_safe_missing_columns passes over tables that do not
        // exist and never creates one.
        database.initialize_database();
        Connection conn(database.database_path());
        add_safe_missing_columns(conn);
    } catch (const std::exception& e) {
        // The failure is only noted, so the second check still runs and shows the state the
        // database was left in.
        result.repair_error = error_text(e);
    }
    result.after = get_database_health_summary(database);
    return result;
}

} // namespace vq
