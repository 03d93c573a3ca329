#pragma once

#include <QString>
#include <QStringList>

// One runtime table brought into being on demand: its CREATE TABLE statement and the CREATE
// INDEX statements that name it, taken from the fixed runtime schema.
namespace vq {

class DatabaseManager;

// The table's statement followed by its index statements; empty for an unknown table.
QStringList runtime_table_statements(const QString& table);

// Creates the table and its indexes when any of them is missing, in one unit of work. When all
// exist it only reads the schema, so it never waits for another connection's write lock.
void ensure_runtime_table(DatabaseManager& database, const QString& table);

} // namespace vq
