#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"
#include "app/core/text_rules.h"
#include "app/database/core_records.h"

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
