/*
 * Makes sure the preview table and its indexes exist. The needed statements are picked out of the
 * shared runtime DDL, their number is compared with what the database already holds, and only a
 * difference makes them run.
 */
#include "app/organizer/analysis_preview_schema.h"

#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

constexpr QLatin1StringView PREVIEW_TABLE{"library_organizer_analysis_preview_rows"};

QStringList preview_schema_statements() {
    // The " (" after the name keeps out statements for a table whose name merely begins with this
    // one.
    const QString table_target = PREVIEW_TABLE + u" ("_s;
    QStringList statements;
    // The table statement is collected before the index statements, since an index cannot be
    // created on a table that does not exist yet.
    for (const QLatin1StringView ddl : RUNTIME_TABLE_DDL) {
        if (ddl.startsWith("CREATE TABLE"_L1) && ddl.contains(table_target))
            statements << QString(ddl);
    }
    for (const QLatin1StringView ddl : RUNTIME_INDEX_DDL) {
        if (ddl.contains(u"ON "_s + table_target))
            statements << QString(ddl);
    }
    return statements;
}

} // namespace

void ensure_analysis_preview_schema(DatabaseManager& database) {
    static const QStringList statements = preview_schema_statements();
    // Only a missing part takes the write lock, so a run during an ingest reads on.
    const qint64 present = database.session_scope([](Session& session) {
        // Indexes without SQL text are those SQLite makes itself for key and unique constraints.
        // Counting them would push the total above the number of statements.
        return session
            .scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = :table "_s
                    u"AND (type = 'table' OR (type = 'index' AND sql IS NOT NULL))"_s,
                    {{u"table"_s, QString(PREVIEW_TABLE)}})
            .toLongLong();
    });
    // Parts are compared by number, not by name. On a difference all statements run, including
    // those for parts that are already there.
    if (present == statements.size())
        return;
    database.engine_begin([&](Connection& connection) {
        for (const QString& statement : statements)
            connection.exec_script(statement);
    });
}

} // namespace vq
