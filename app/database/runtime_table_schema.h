#pragma once

#include <QLatin1StringView>

// One runtime table and its indexes, created from the fixed statements when missing.
namespace vq {

class DatabaseManager;

// Creates the table and its indexes that do not exist yet, in one unit of work; reads only (no
// write lock) when everything is present. Changes nothing that exists.
void ensure_runtime_table(DatabaseManager& database, QLatin1StringView table);

} // namespace vq
