#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What the program expects of the database schema, worked out from the same statements and
// record metadata that start-up creates it from, so the check can never drift from the schema.
namespace vq {

struct ExpectedColumn {
    QString table_name;
    QString column_name;
    // The type and constraints as written after the name.
    QString definition;
    bool safe_to_add = false;
};

// The table name of a CREATE TABLE statement whose name is followed by "(", or nothing.
std::optional<QString> extract_create_table_name(const QString& statement);
// The columns of a CREATE TABLE statement, table constraints left out; names and definitions.
std::vector<std::pair<QString, QString>> extract_create_table_columns(const QString& statement);
// The index name of a CREATE [UNIQUE] INDEX statement, or nothing.
std::optional<QString> extract_create_index_name(const QString& statement);
// A column can be added to an existing table without risk: no NOT NULL without DEFAULT, no
// PRIMARY KEY, no UNIQUE.
bool is_safe_add_column_definition(const QString& definition);

// Each list ascending by code point, without repeats.
QStringList get_expected_runtime_table_names();
QStringList get_expected_runtime_index_names();
// The record tables and the runtime tables.
QStringList get_expected_table_names();
// Table by table, in the order of the record columns, the files migration and the statements.
QMap<QString, std::vector<ExpectedColumn>> get_expected_columns_by_table();

} // namespace vq
