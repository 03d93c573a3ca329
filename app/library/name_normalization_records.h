/*
 * Holds the values that the name check, the rename plan and the export pass to one another. The
 * constants are views of string literals and need no construction; the records own their texts as
 * QString. Counts and example lists are separate fields because a list may be cut at a limit while
 * its counts go on.
 */
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <vector>

// What the read-only name check of the Organized Library reports: its statuses, reasons and
// result records. Nothing here renames a file or changes a row.
namespace vq {

// Items kept in each example list unless the caller asks for another number.
inline constexpr int MAX_PREVIEW_EXAMPLES = 40;

// Plan items carry their status text into the exported table and JSON, so a changed wording
// reaches the readers of those files.
inline constexpr QLatin1StringView NAME_STATUS_MISSING_TARGET_PATH{"MISSING_TARGET_PATH"};
inline constexpr QLatin1StringView NAME_STATUS_OUTSIDE_ROOT{"OUTSIDE_ROOT"};
inline constexpr QLatin1StringView NAME_STATUS_MISSING_TARGET_FILE{"MISSING_TARGET_FILE"};
inline constexpr QLatin1StringView NAME_STATUS_UNCHANGED{"UNCHANGED"};
inline constexpr QLatin1StringView NAME_STATUS_COLLISION{"COLLISION"};
// Shared by preview and plan, but with different tests behind it: the preview found no collision,
// while the plan also ruled out the current names of other copies.
inline constexpr QLatin1StringView NAME_STATUS_WOULD_RENAME{"WOULD_RENAME"};
inline constexpr QLatin1StringView NAME_STATUS_WOULD_RENAME_WITH_SUFFIX{"WOULD_RENAME_WITH_SUFFIX"};
inline constexpr QLatin1StringView NAME_STATUS_BLOCKED{"BLOCKED"};

// Whole sentences for people; the code decides by status, not by reason.
inline constexpr QLatin1StringView REASON_MISSING_TARGET_PATH{
    "The copied action has no stored target path."};
inline constexpr QLatin1StringView REASON_OUTSIDE_ROOT{
    "The copied action points outside the configured Organized Library root."};
inline constexpr QLatin1StringView REASON_MISSING_TARGET_FILE{
    "The copied target file is no longer present on disk."};
inline constexpr QLatin1StringView REASON_COLLISION_SHARED{
    "More than one copied action would normalize to the same target path."};
inline constexpr QLatin1StringView REASON_COLLISION_ON_DISK{
    "The normalized target path already exists on disk."};
inline constexpr QLatin1StringView REASON_PREVIEW_WOULD_RENAME{
    "The target path would be renamed by the filesystem normalizer."};
inline constexpr QLatin1StringView REASON_PLAN_DIRECT{"The normalized path is available."};
inline constexpr QLatin1StringView REASON_PLAN_SUFFIX{
    "The normalized path is already in use, so a collision-safe suffix would be used."};
// Followed by the failure's "Kind: message".
inline constexpr QLatin1StringView REASON_BLOCKED_PREFIX{"Could not build a safe target path: "};

// A copied action whose target cannot be checked: no path, outside the root, or gone.
struct OrganizedLibraryTargetIssueItem {
    QString action_id;
    QString status;
    QString target_path;
    QString source_path;
    QString reason;

    // Compares every field, the reason included, and a field added later joins by itself.
    bool operator==(const OrganizedLibraryTargetIssueItem&) const = default;
};

// The preview fills this by position, and all fields are QString, so reordering them would compile
// and mix up the values.
struct OrganizedLibraryNamePreviewItem {
    QString action_id;
    QString status;
    QString old_path;
    QString new_path;
    QString reason;

    bool operator==(const OrganizedLibraryNamePreviewItem&) const = default;
};

// The preview puts each existing copy in exactly one of unchanged, rename candidate and collision:
// ten copies may split into 6, 3 and 1. Unchanged ones get no example.
struct OrganizedLibraryNamePreviewResult {
    int total_copied_actions = 0;
    int existing_targets = 0;
    int unchanged_count = 0;
    int rename_candidate_count = 0;
    int missing_target_count = 0;
    int collision_count = 0;
    int outside_root_count = 0;
    std::vector<OrganizedLibraryNamePreviewItem> examples;
    std::vector<OrganizedLibraryTargetIssueItem> missing_target_examples;
    std::vector<OrganizedLibraryTargetIssueItem> outside_root_examples;
};

// The plan fills a blocked item by position, so the order of these seven texts matters.
struct OrganizedLibraryRenamePlanItem {
    QString action_id;
    QString status;
    QString old_path;
    QString normalized_path;
    // The path to rename to: equal to normalized_path for a direct rename, numbered when that name
    // was taken.
    QString planned_path;
    QString source_path;
    QString reason;

    bool operator==(const OrganizedLibraryRenamePlanItem&) const = default;
};

// Each existing copy adds to exactly one of unchanged, direct, suffix and blocked; the last three
// also appear in examples, up to the limit.
struct OrganizedLibraryRenamePlanResult {
    int total_copied_actions = 0;
    int existing_targets = 0;
    int unchanged_count = 0;
    int direct_rename_count = 0;
    int suffix_rename_count = 0;
    int missing_target_count = 0;
    int outside_root_count = 0;
    int blocked_count = 0;
    std::vector<OrganizedLibraryRenamePlanItem> examples;
    std::vector<OrganizedLibraryTargetIssueItem> missing_target_examples;
    std::vector<OrganizedLibraryTargetIssueItem> outside_root_examples;
};

// The three paths lie inside output_directory, and planned_item_count includes the blocked items.
struct OrganizedLibraryRenamePlanExportResult {
    QString output_directory;
    QString txt_path;
    QString tsv_path;
    QString json_path;
    int planned_item_count = 0;
    int direct_rename_count = 0;
    int suffix_rename_count = 0;
    int blocked_count = 0;
};

// A copy that exists on disk, with the name the safe-name rule would give it.
struct ExistingRenameCandidate {
    QString action_id;
    QString old_path;
    // Equal to old_path when the copy needs no rename; both preview and plan test for exactly
    // that.
    QString normalized_path;
    QString source_path;
};

} // namespace vq
