#include "app/database/runtime_table_schema.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/database/schema_statements.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// "CREATE TABLE IF NOT EXISTS name (" and "CREATE [UNIQUE] INDEX IF NOT EXISTS name ON table (".
const QRegularExpression& table_pattern() {
    static const QRegularExpression pattern(u"^CREATE TABLE IF NOT EXISTS (\\w+) \\("_s);
    return pattern;
}

const QRegularExpression& index_pattern() {
    static const QRegularExpression pattern(
        u"^CREATE (?:UNIQUE )?INDEX IF NOT EXISTS (\\w+) ON (\\w+) \\("_s);
    return pattern;
}

struct NamedStatement {
    QString name;
    QString statement;
};

std::vector<NamedStatement> named_statements(const QString& table) {
    std::vector<NamedStatement> statements;
    for (QLatin1StringView ddl : RUNTIME_TABLE_DDL) {
        const QString text = strip(ddl);
        const auto match = table_pattern().match(text);
        if (match.hasMatch() && match.captured(1) == table)
            statements.push_back({table, text});
    }
    for (QLatin1StringView ddl : RUNTIME_INDEX_DDL) {
        const QString text = strip(ddl);
        const auto match = index_pattern().match(text);
        if (match.hasMatch() && match.captured(2) == table)
            statements.push_back({match.captured(1), text});
    }
    return statements;
}

} // namespace

QStringList runtime_table_statements(const QString& table) {
    QStringList texts;
    for (const NamedStatement& named : named_statements(table))
        texts.append(named.statement);
    return texts;
}

void ensure_runtime_table(DatabaseManager& database, const QString& table) {
    const std::vector<NamedStatement> statements = named_statements(table);
    if (statements.empty())
        raise_error("ProgrammingError", u"no runtime table '%1'"_s.arg(table));
    Connection& connection = database.connection();
    bool complete = true;
    for (const NamedStatement& named : statements) {
        complete = complete && connection
                                   .query_one(u"SELECT 1 FROM sqlite_master WHERE name = :name"_s,
                                              {{u"name"_s, named.name}})
                                   .has_value();
    }
    if (complete)
        return;
    database.engine_begin([&](Connection& conn) {
        for (const NamedStatement& named : statements)
            conn.exec_script(named.statement);
    });
}

} // namespace vq
