/*
 * Works out which tables, columns and indexes the database should have, using the record tables,
 * the added file columns and the runtime CREATE statements. The statements are not executed but
 * read as text: a pattern finds the name, and the body between the outer parentheses is cut into
 * column entries. Each column carries a flag telling whether ALTER TABLE may add it later. Name
 * lists come out sorted and without duplicates.
 */
#include "app/maintenance/schema_expectation.h"

#include "app/core/text_rules.h"
#include "app/database/core_records.h"
#include "app/database/schema_statements.h"

#include <QRegularExpression>
#include <algorithm>

namespace vq {

namespace {

// std::unique drops only neighbouring duplicates, so the sort has to come first: b, a, b becomes
// a, b.
QStringList sorted_unique(QStringList names) {
    std::stable_sort(names.begin(), names.end(), code_point_less);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// All white space runs become one blank.
QString collapse_white_space(const QString& text) {
    return split_whitespace(text).join(u' ');
}

// The name must be the pattern's first capture group; without a match the statement has no name.
std::optional<QString> identifier_after(const QRegularExpression& pattern,
                                        const QString& statement) {
    const QRegularExpressionMatch match = pattern.match(statement);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Cuts the body at the commas outside any parentheses; the depth never goes below zero.
QStringList split_top_level(const QString& body) {
    QStringList entries;
    QString current;
    int depth = 0;
    // For "a INT, CHECK (x IN (1, 2)), b TEXT" the comma between 1 and 2 is at depth 2 and stays,
    // which gives three entries. Parentheses are kept in the text; only the dividing commas are
    // dropped.
    for (const QChar c : body) {
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
        } else if (c == u',' && depth == 0) {
            entries << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // No comma follows the last entry, so it is added here. An empty body gives one empty entry,
    // which the caller skips.
    entries << current;
    return entries;
}

// The second test catches a keyword written against its parenthesis: "UNIQUE(a, b)" has the first
// word "UNIQUE(a,". A column called unique_key matches neither test and stays a column.
bool is_table_constraint(const QString& first_word) {
    static const QStringList CONSTRAINT_WORDS{")",       "CHECK",   "UNIQUE",
                                              "FOREIGN", "PRIMARY", "CONSTRAINT"};
    const QString upper = to_upper(first_word);
    return std::any_of(CONSTRAINT_WORDS.begin(), CONSTRAINT_WORDS.end(), [&](const QString& word) {
        return upper == word || upper.startsWith(word + u'(');
    });
}

void add_record_columns(QMap<QString, std::vector<ExpectedColumn>>& expected) {
    for (const RecordTable* table : record_tables()) {
        std::vector<ExpectedColumn>& columns = expected[table->name()];
        // Marked as not safe to add, whatever the definition says, so a missing one is reported
        // but not repaired unless a file runtime column replaces the entry.
        for (const RecordColumn& column : table->columns())
            columns.push_back({table->name(), column.name, column.definition(), false});
    }
}

// The migration columns replace the record's entries of the same names.
void add_file_runtime_columns(std::vector<ExpectedColumn>& columns) {
    const QString table = FileRecord::table().name();
    for (const ColumnDefinition& added : FILE_RUNTIME_COLUMNS) {
        const QString name(added.name);
        ExpectedColumn column{table, name, QString(added.definition),
                              is_safe_add_column_definition(QString(added.definition))};
        // Replacing in place keeps the column's position and avoids listing one name twice, which
        // would count as two issues when it is missing.
        const auto existing = std::find_if(columns.begin(), columns.end(),
                                           [&](const auto& c) { return c.column_name == name; });
        if (existing != columns.end())
            *existing = std::move(column);
        else
            columns.push_back(std::move(column));
    }
}

} // namespace

std::optional<QString> extract_create_table_name(const QString& statement) {
    // Accepts plain identifiers only, and the name must be followed by an opening parenthesis;
    // "CREATE TABLE t AS SELECT" therefore gives no name.
    static const QRegularExpression pattern = text_regex(
        QStringLiteral(
            "CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
        true);
    return identifier_after(pattern, statement);
}

// Pairs each column name with the rest of its entry: "CREATE TABLE t (id INTEGER PRIMARY KEY, size
// INT DEFAULT (1))" gives id with "INTEGER PRIMARY KEY" and size with "INT DEFAULT (1)".
std::vector<std::pair<QString, QString>> extract_create_table_columns(const QString& statement) {
    std::vector<std::pair<QString, QString>> columns;
    if (!extract_create_table_name(statement))
        return columns;
    // From the first opening to the last closing parenthesis, so nested ones stay inside the body
    // and anything after it, such as WITHOUT ROWID, is ignored.
    const qsizetype open = statement.indexOf(u'(');
    const qsizetype close = statement.lastIndexOf(u')');
    if (open < 0 || close <= open)
        return columns;
    for (const QString& raw : split_top_level(statement.mid(open + 1, close - open - 1))) {
        // Line breaks and indentation become single blanks, so the first blank reliably ends the
        // column name.
        const QString entry = collapse_white_space(raw);
        if (entry.isEmpty())
            continue;
        const qsizetype blank = entry.indexOf(u' ');
        const QString first_word = blank < 0 ? entry : entry.left(blank);
        const QString name = strip_chars(first_word, u"\"`[]");
        // The constraint test looks at the word with its quotes still on, so a quoted column named
        // "check" is not mistaken for a CHECK constraint.
        if (name.isEmpty() || is_table_constraint(first_word))
            continue;
        // A column declared without a type is given TEXT, so the definition is not empty.
        const QString definition = blank < 0 ? QStringLiteral("TEXT") : strip(entry.mid(blank + 1));
        columns.emplace_back(name, definition);
    }
    return columns;
}

std::optional<QString> extract_create_index_name(const QString& statement) {
    static const QRegularExpression pattern =
        text_regex(QStringLiteral("CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                                  "([A-Za-z_][A-Za-z0-9_]*)"),
                   true);
    return identifier_after(pattern, statement);
}

// Existing rows need a value for a new NOT NULL column, so "TEXT NOT NULL" is refused while
// "INTEGER NOT NULL DEFAULT 0" passes. SQLite cannot add PRIMARY KEY or UNIQUE columns at all.
// White space is collapsed first so that "NOT" and "NULL" on separate lines are still found.
bool is_safe_add_column_definition(const QString& definition) {
    const QString upper = collapse_white_space(to_upper(definition));
    if (upper.contains(u"NOT NULL") && !upper.contains(u"DEFAULT"))
        return false;
    return !upper.contains(u"PRIMARY KEY") && !upper.contains(u"UNIQUE");
}

QStringList get_expected_runtime_table_names() {
    QStringList names;
    for (QLatin1StringView statement : RUNTIME_TABLE_DDL)
        if (const auto name = extract_create_table_name(QString(statement)))
            names << *name;
    return sorted_unique(names);
}

QStringList get_expected_runtime_index_names() {
    QStringList names;
    for (QLatin1StringView statement : RUNTIME_INDEX_DDL)
        if (const auto name = extract_create_index_name(QString(statement)))
            names << *name;
    return sorted_unique(names);
}

QStringList get_expected_table_names() {
    QStringList names = get_expected_runtime_table_names();
    for (const RecordTable* table : record_tables())
        names << table->name();
    // A table may come from both sources; it is listed once.
    return sorted_unique(names);
}

QMap<QString, std::vector<ExpectedColumn>> get_expected_columns_by_table() {
    QMap<QString, std::vector<ExpectedColumn>> expected;
    // The record columns must be in place before the file runtime columns, which look for entries
    // of the same name to replace.
    add_record_columns(expected);
    add_file_runtime_columns(expected[FileRecord::table().name()]);
    for (QLatin1StringView statement : RUNTIME_TABLE_DDL) {
        const QString text(statement);
        const auto table = extract_create_table_name(text);
        // A statement that yields no table name contributes nothing, and no empty entry is created
        // for it.
        if (!table)
            continue;
        std::vector<ExpectedColumn>& columns = expected[*table];
        for (const auto& [name, definition] : extract_create_table_columns(text))
            columns.push_back(
                {*table, name, definition, is_safe_add_column_definition(definition)});
    }
    return expected;
}

} // namespace vq
