#pragma once

// The table of stored analysis rows and its three indexes, created when missing.
namespace vq {

class DatabaseManager;

void ensure_analysis_preview_schema(DatabaseManager& database);

} // namespace vq
