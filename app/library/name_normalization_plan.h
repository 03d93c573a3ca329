#pragma once

#include "app/library/name_normalization_records.h"

#include <QString>

// A collision-safe rename plan for the copies of the Organized Library whose names no longer
// follow the safe-name rule. Reads only: no file is renamed and no row changed.
namespace vq {

class DatabaseManager;

// A name held now by another copy is never planned, even when that copy would be renamed itself;
// a taken name gets " - normalized N" before its suffix (N from 1 to 9999). A candidate whose
// planning fails is BLOCKED and the plan goes on.
OrganizedLibraryRenamePlanResult
plan_organized_library_name_normalization_apply(DatabaseManager& database,
                                                const QString& organized_root,
                                                int max_examples = MAX_PREVIEW_EXAMPLES);

} // namespace vq
