/*
 * Gives every existing copy whose stored path differs from its normalized path a free new path, or
 * records why none was found. PlannedNames starts with the current paths of all copies and grows
 * with each path handed out, so the outcome depends on the order of the candidates: the first to
 * want a name gets it. Each candidate is planned on its own, and a failure becomes a blocked item
 * instead of ending the run.
 */
#include "app/library/name_normalization_plan.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/library/name_normalization_targets.h"
#include "app/organizer/target_path.h"

#include <QSet>

namespace vq {

namespace {

// Bounds the search for a free number, as a single try may need a disk check.
constexpr int LAST_SUFFIX_NUMBER = 9999;

// The names the plan may not hand out: every copy's current name, and every name planned so far.
class PlannedNames {
public:
    // All current paths go in before planning starts; otherwise an early candidate could be given
    // the name of a copy that comes later.
    explicit PlannedNames(const std::vector<ExistingRenameCandidate>& candidates) {
        for (const ExistingRenameCandidate& candidate : candidates)
            existing_keys_.insert(target_path_key(candidate.old_path));
    }

    void reserve(const QString& path) { planned_keys_.insert(target_path_key(path)); }

    // A copy may keep its own name in another letter case; a file-system failure raises.
    bool is_available(const QString& path, const QString& own_old_path) const {
        // The order of the tests matters. Planned names come first, so a copy cannot claim its own
        // name once it is given away. The own name comes before the existing ones, because it is
        // among them itself. The disk comes last and catches files that belong to no copy.
        const QString key = target_path_key(path);
        if (planned_keys_.contains(key))
            return false;
        if (key == target_path_key(own_old_path))
            return true;
        if (existing_keys_.contains(key))
            return false;
        return !path_exists_or_raise(path, false);
    }

private:
    QSet<QString> existing_keys_;
    QSet<QString> planned_keys_;
};

// The number is put on the normalized name, not on an earlier numbered one: "Song.mp3" with 2
// gives "Song - normalized 2.mp3" in the same folder.
QString suffix_path(const QString& normalized_path, int number) {
    const QString name = path_name(normalized_path);
    return path_join(path_parent(normalized_path), path_stem(name) +
                                                       QStringLiteral(" - normalized ") +
                                                       QString::number(number) + path_suffix(name));
}

OrganizedLibraryRenamePlanItem plan_candidate(const ExistingRenameCandidate& candidate,
                                              const PlannedNames& names) {
    OrganizedLibraryRenamePlanItem item;
    item.action_id = candidate.action_id;
    item.old_path = candidate.old_path;
    item.normalized_path = candidate.normalized_path;
    item.source_path = candidate.source_path;
    if (names.is_available(candidate.normalized_path, candidate.old_path)) {
        item.status = NAME_STATUS_WOULD_RENAME;
        item.planned_path = candidate.normalized_path;
        item.reason = REASON_PLAN_DIRECT;
        return item;
    }
    // If two copies normalize to a free "A.mp3", the first gets it and the second gets "A -
    // normalized 1.mp3".
    for (int number = 1; number <= LAST_SUFFIX_NUMBER; ++number) {
        const QString numbered = suffix_path(candidate.normalized_path, number);
        if (names.is_available(numbered, candidate.old_path)) {
            item.status = NAME_STATUS_WOULD_RENAME_WITH_SUFFIX;
            item.planned_path = numbered;
            item.reason = REASON_PLAN_SUFFIX;
            return item;
        }
    }
    // The caller's loop catches this and turns it into a blocked item.
    throw Error("RuntimeError", QStringLiteral("No collision-safe suffix path found for: ") +
                                    candidate.normalized_path);
}

} // namespace

OrganizedLibraryRenamePlanResult
plan_organized_library_name_normalization_apply(DatabaseManager& database,
                                                const QString& organized_root, int max_examples) {
    ClassifiedCopiedActions classified =
        classify_copied_actions(database, organized_root, max_examples);
    OrganizedLibraryRenamePlanResult result;
    take_target_counts(result, classified);

    PlannedNames names(classified.existing_targets);
    for (const ExistingRenameCandidate& candidate : classified.existing_targets) {
        // The exact texts are compared, not the keys, so a difference in letter case alone still
        // counts as a rename.
        if (candidate.old_path == candidate.normalized_path) {
            ++result.unchanged_count;
            // Planned names are tested before a copy's own name, so a second action for the same
            // file cannot be given this name either.
            names.reserve(candidate.old_path);
            continue;
        }
        OrganizedLibraryRenamePlanItem item;
        try {
            item = plan_candidate(candidate, names);
            names.reserve(item.planned_path);
            if (item.status == NAME_STATUS_WOULD_RENAME)
                ++result.direct_rename_count;
            else
                ++result.suffix_rename_count;
        } catch (const std::exception& failure) {
            // No name was reserved for this candidate, and planned_path merely repeats the
            // normalized path; the status tells that it is not usable.
            item = {candidate.action_id,
                    QString(NAME_STATUS_BLOCKED),
                    candidate.old_path,
                    candidate.normalized_path,
                    candidate.normalized_path,
                    candidate.source_path,
                    REASON_BLOCKED_PREFIX + error_text(failure)};
            ++result.blocked_count;
        }
        // The limit shortens the list, not the counts: 100 renames with a limit of 40 are all
        // counted, but 40 are listed.
        if (static_cast<int>(result.examples.size()) < max_examples)
            result.examples.push_back(std::move(item));
    }
    return result;
}

} // namespace vq
