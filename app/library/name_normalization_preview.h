#pragma once

#include "app/library/name_normalization_records.h"

#include <QString>

// Which copies of the Organized Library already follow the safe-name rule, which would change and
// where a rename would collide. Reads only.
namespace vq {

class DatabaseManager;

OrganizedLibraryNamePreviewResult
preview_organized_library_name_normalization(DatabaseManager& database,
                                             const QString& organized_root,
                                             int max_examples = MAX_PREVIEW_EXAMPLES);

} // namespace vq
