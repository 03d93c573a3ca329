#pragma once

#include "app/library/name_normalization_records.h"

#include <QString>

// The complete rename plan written for people and tools: a text report, a tab-separated table
// and a JSON document in a new folder of their own. No file of the library is renamed.
namespace vq {

class DatabaseManager;

// Every plan item up to this number is exported.
inline constexpr int EXPORT_MAX_EXAMPLES = 1000000;

// The folder is "<output root>/organized_library_maintenance/organized-library-apply-plan-<local
// time>", made new for every export ("-2", "-3", ... when the name is taken); each file is written
// atomically. A failed export removes the files and folders it made. An empty output root raises
// ValueError "Maintenance export folder is empty.".
OrganizedLibraryRenamePlanExportResult
export_name_normalization_apply_plan(DatabaseManager& database, const QString& organized_root,
                                     const QString& output_root);

} // namespace vq
