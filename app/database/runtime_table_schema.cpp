/*
 * Creates a single runtime table on demand, together with its indexes. The table's statements are
 * picked out of the fixed arrays by their text, then counted against what sqlite_master lists.
 * Only when the counts differ does a second unit, opened after the reading one has closed, run
 * them all under the write lock.
 */
#include "app/database/runtime_table_schema.h"

#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

QStringList table_statements(QLatin1StringView table) {
    // The trailing " (" makes the whole name match, so a name that merely begins a longer one is
    // not picked. The match is case-sensitive and expects single spaces in the statements.
    const QString table_target = table + u" ("_s;
    QStringList statements;
    for (const QLatin1StringView ddl : RUNTIME_TABLE_DDL) {
        if (ddl.startsWith("CREATE TABLE IF NOT EXISTS "_L1 + table_target))
            statements << QString(ddl);
    }
    for (const QLatin1StringView ddl : RUNTIME_INDEX_DDL) {
        if (ddl.contains(u" ON "_s + table_target))
            statements << QString(ddl);
    }
    return statements;
}

} // namespace

void ensure_runtime_table(DatabaseManager& database, QLatin1StringView table) {
    const QStringList statements = table_statements(table);
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have a null `sql` and no
    // statement here, so they are left out. For review_queue_records the full count is 5: the
    // table and four indexes.
    const qint64 present = database.session_scope([&](Session& session) {
        return session
            .scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = :table "_s
                    u"AND (type = 'table' OR (type = 'index' AND sql IS NOT NULL))"_s,
                    {{u"table"_s, QString(table)}})
            .toLongLong();
    });
    // Only the numbers are compared. A name without statements gives 0 on both sides when the
    // database has no such table, and nothing is done.
    if (present == statements.size())
        return;
    // Running all statements is enough to fill any gap, since IF NOT EXISTS skips the objects
    // already there.
    database.engine_begin([&](Connection& connection) {
        for (const QString& statement : statements)
            connection.exec_script(statement);
    });
}

} // namespace vq
