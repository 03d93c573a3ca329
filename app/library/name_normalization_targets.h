#pragma once

#include "app/library/name_normalization_records.h"

#include <QString>
#include <utility>
#include <vector>

// The copies the database records under one Organized Library root, sorted into those that exist
// on disk (with their safe-name form) and those that cannot be checked.
namespace vq {

class DatabaseManager;

// One COPY action in COPIED; absent texts are empty.
struct CopiedOrganizerAction {
    QString id;
    QString job_id;
    QString file_id;
    QString status;
    QString source_path;
    QString source_hash;
    QString target_path;
    QString target_hash;
    QString target_filename;
    QString target_artist_dir;
    QString organized_root;
    QString updated_at;
};

// The root as the copy planners store it: "~" expanded, in its written form.
QString organized_root_key(const QString& organized_root);

// The COPY actions in COPIED whose stored root, in the same form, equals
// organized_root_key(organized_root), by target path without regard to ASCII letter case. One
// unit of work.
std::vector<CopiedOrganizerAction>
get_copied_actions_for_organized_root(DatabaseManager& database, const QString& organized_root);

// The target below the root with each component made safe: the artist folder with the fallback
// "Unknown Artist", folders between with "Unknown", and the file's stem with "Unknown Title", its
// suffix kept as it is; a file directly in the root is made safe as a whole name ("Unknown").
// Both are written forms; a target outside the root raises ValueError.
QString normalize_existing_target_path(const QString& organized_root, const QString& target_path);

struct ClassifiedCopiedActions {
    int total_copied_actions = 0;
    int missing_target_count = 0;
    int outside_root_count = 0;
    // In input order.
    std::vector<ExistingRenameCandidate> existing_targets;
    // At most max_examples each; the counts above count them all.
    std::vector<OrganizedLibraryTargetIssueItem> missing_target_examples;
    std::vector<OrganizedLibraryTargetIssueItem> outside_root_examples;
};

// Reads the copied actions and sorts them: no stored target, outside the root (whole components
// compared as written, on Windows without regard to letter case; nothing resolved), gone from
// disk, or existing. File-system failures other
// than a missing entry end the operation.
ClassifiedCopiedActions classify_copied_actions(DatabaseManager& database,
                                                const QString& organized_root, int max_examples);

// Moves the counts and the issue lists into a preview or plan result; the existing targets stay.
template <class Result>
void take_target_counts(Result& result, ClassifiedCopiedActions& classified) {
    result.total_copied_actions = classified.total_copied_actions;
    result.existing_targets = static_cast<int>(classified.existing_targets.size());
    result.missing_target_count = classified.missing_target_count;
    result.outside_root_count = classified.outside_root_count;
    result.missing_target_examples = std::move(classified.missing_target_examples);
    result.outside_root_examples = std::move(classified.outside_root_examples);
}

} // namespace vq
