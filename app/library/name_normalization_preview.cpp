/*
 * Reports what normalizing would do to each existing copy, in two passes. The first tallies how
 * many copies lead to each normalized path; the second can then mark every one of the sharers as a
 * collision, whatever their order. A failed disk check is not caught here and ends the whole
 * preview.
 */
#include "app/library/name_normalization_preview.h"

#include "app/core/file_io.h"
#include "app/library/name_normalization_targets.h"
#include "app/organizer/target_path.h"

#include <QHash>

namespace vq {

OrganizedLibraryNamePreviewResult
preview_organized_library_name_normalization(DatabaseManager& database,
                                             const QString& organized_root, int max_examples) {
    ClassifiedCopiedActions classified =
        classify_copied_actions(database, organized_root, max_examples);
    OrganizedLibraryNamePreviewResult result;
    take_target_counts(result, classified);

    // Copies that already have the right name are tallied too, so a rename onto such a name counts
    // 2 and is a collision.
    QHash<QString, int> targets_per_key;
    for (const ExistingRenameCandidate& target : classified.existing_targets)
        ++targets_per_key[target_path_key(target.normalized_path)];

    for (const ExistingRenameCandidate& target : classified.existing_targets) {
        if (target.old_path == target.normalized_path) {
            ++result.unchanged_count;
            continue;
        }
        QLatin1StringView status = NAME_STATUS_WOULD_RENAME;
        QLatin1StringView reason = REASON_PREVIEW_WOULD_RENAME;
        if (targets_per_key.value(target_path_key(target.normalized_path)) > 1) {
            status = NAME_STATUS_COLLISION;
            reason = REASON_COLLISION_SHARED;
        } else if (path_exists_or_raise(target.normalized_path, false)) {
            status = NAME_STATUS_COLLISION;
            reason = REASON_COLLISION_ON_DISK;
        }
        if (status == NAME_STATUS_COLLISION)
            ++result.collision_count;
        else
            ++result.rename_candidate_count;
        // The item has been counted by now, so a full list does not change the totals.
        if (static_cast<int>(result.examples.size()) < max_examples)
            result.examples.push_back({target.action_id, QString(status), target.old_path,
                                       target.normalized_path, QString(reason)});
    }
    return result;
}

} // namespace vq
