#include "app/core/text_rules.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"

#include <QRegularExpression>
#include <QSet>

// Creates and migrates the whole schema. Every step only adds what is missing, so a run on a
// complete schema changes nothing and a run after a failure completes what the failure left out.
namespace vq {

namespace {

bool table_exists(Connection& conn, const QString& name) {
    // SQLite compares identifiers without regard to ASCII case.
    return conn
        .query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                  "AND name = :name COLLATE NOCASE"),
                   {{QStringLiteral("name"), name}})
        .has_value();
}

QSet<QString> folded_column_names(Connection& conn, const QString& table) {
    QSet<QString> names;
    for (const SqlRow& row : conn.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.insert(row[QStringLiteral("name")].toString().toLower());
    return names;
}

void run_schema_statement(Connection& conn, QLatin1StringView statement) {
    const QString text = strip(statement);
    if (!text.isEmpty())
        conn.exec_script(text);
}

// The lower-cased name each fixed CREATE ... IF NOT EXISTS statement creates; an empty name, which
// no schema holds, where a statement does not read that way.
template <std::size_t N>
QStringList created_names(const std::array<QLatin1StringView, N>& statements) {
    static const QRegularExpression created(
        QStringLiteral(
            "^CREATE\\s+(?:UNIQUE\\s+)?(?:TABLE|INDEX)\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (QLatin1StringView statement : statements) {
        const QString text = strip(statement);
        if (!text.isEmpty())
            names.append(created.match(text).captured(1).toLower());
    }
    return names;
}

// True when nothing is missing. Reads only (sqlite_master and the columns of `files`), so a
// complete schema is confirmed while another process holds the write lock.
bool schema_is_complete(Connection& conn) {
    QSet<QString> tables;
    QSet<QString> indexes;
    for (const SqlRow& row : conn.query(QStringLiteral(
             "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index')"))) {
        const QString name = row.at(1).toString().toLower();
        (row.at(0).toString() == QStringLiteral("table") ? tables : indexes).insert(name);
    }
    for (const RecordTable* table : record_tables())
        if (!tables.contains(table->name().toLower()))
            return false;
    const QSet<QString> file_columns = folded_column_names(conn, FileRecord::table().name());
    for (const ColumnDefinition& column : FILE_RUNTIME_COLUMNS)
        if (!file_columns.contains(QString(column.name).toLower()))
            return false;
    static const QStringList runtime_tables = created_names(RUNTIME_TABLE_DDL);
    static const QStringList runtime_indexes = created_names(RUNTIME_INDEX_DDL);
    for (const QString& name : runtime_tables)
        if (!tables.contains(name))
            return false;
    for (const QString& name : runtime_indexes)
        if (!indexes.contains(name))
            return false;
    return true;
}

void add_missing_file_columns(Connection& conn) {
    const QString table = FileRecord::table().name();
    const QSet<QString> existing = folded_column_names(conn, table);
    for (const ColumnDefinition& column : FILE_RUNTIME_COLUMNS) {
        if (existing.contains(QString(column.name).toLower()))
            continue;
        conn.exec_script(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                             .arg(table, column.name, column.definition));
    }
}

} // namespace

void DatabaseManager::initialize_database() {
    // The write lock is taken only when there is something to create.
    if (schema_is_complete(connection()))
        return;

    // Step 1: each missing record table together with its indexes, referenced tables first.
    // Existing record tables are left as they are.
    for (const RecordTable* table : record_tables()) {
        engine_begin([table](Connection& conn) {
            if (table_exists(conn, table->name()))
                return;
            conn.exec_script(table->create_table_statement());
            for (const QString& statement : table->create_index_statements())
                conn.exec_script(statement);
        });
    }

    // Step 2: the files migration and the runtime schema, all or nothing.
    engine_begin([](Connection& conn) {
        add_missing_file_columns(conn);
        for (QLatin1StringView statement : RUNTIME_TABLE_DDL)
            run_schema_statement(conn, statement);
        for (QLatin1StringView statement : RUNTIME_INDEX_DDL)
            run_schema_statement(conn, statement);
    });
}

} // namespace vq
