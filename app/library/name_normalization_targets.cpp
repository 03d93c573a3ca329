/*
 * Finds the recorded copies that belong to one library root and sorts them by the state of their
 * target path. The rows are read in one session, filtered in memory by root, and then checked one
 * by one: first for an empty target, then for its place below the root, then on disk. Targets that
 * pass get the path they would have with safe names, ready for a rename preview or plan. The order
 * of the query carries through to the candidates and the example lists.
 */
#include "app/library/name_normalization_targets.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/source/safe_filesystem_names.h"

namespace vq {

namespace {

const QString UNKNOWN_ARTIST = QStringLiteral("Unknown Artist");
const QString UNKNOWN_TITLE = QStringLiteral("Unknown Title");

// The stored root is compared in its written form (below), so a root stored with a trailing
// separator still matches. Equal targets are ordered by their exact text and then by id, so every
// run lists them alike.
const QString COPIED_ACTIONS = QStringLiteral(
    "SELECT id, job_id, file_id, status, source_path, source_hash, target_path, target_hash, "
    "target_filename, target_artist_dir, organized_root, updated_at "
    "FROM library_organizer_actions WHERE action_mode = 'COPY' AND status = 'COPIED' "
    "ORDER BY target_path COLLATE NOCASE, target_path, id");

QString text_of(const SqlRow& row, const QString& column) {
    return row[column].toString();
}

// The values are matched to the fields by position. All twelve are QString, so a swapped pair
// would still compile; keep this order equal to the one in CopiedOrganizerAction.
CopiedOrganizerAction to_action(const SqlRow& row) {
    return {text_of(row, QStringLiteral("id")),
            text_of(row, QStringLiteral("job_id")),
            text_of(row, QStringLiteral("file_id")),
            text_of(row, QStringLiteral("status")),
            text_of(row, QStringLiteral("source_path")),
            text_of(row, QStringLiteral("source_hash")),
            text_of(row, QStringLiteral("target_path")),
            text_of(row, QStringLiteral("target_hash")),
            text_of(row, QStringLiteral("target_filename")),
            text_of(row, QStringLiteral("target_artist_dir")),
            text_of(row, QStringLiteral("organized_root")),
            text_of(row, QStringLiteral("updated_at"))};
}

// Whole components as written; Windows paths ignore letter case.
bool lies_below_root(const QString& path, const QString& root) {
    // Folding serves the comparison only; callers go on with the path in its own letter case.
    if (current_platform() == Platform::Windows)
        return is_path_inside(case_fold(path), case_fold(root));
    return is_path_inside(path, root);
}

// The caller raises the count itself; this only keeps the example while there is room. With a
// limit of 2 and 5 issues the first 2 in query order are kept, and a limit of zero keeps none.
void keep_issue(std::vector<OrganizedLibraryTargetIssueItem>& examples, int max_examples,
                const CopiedOrganizerAction& action, QLatin1StringView status,
                const QString& target, QLatin1StringView reason) {
    if (static_cast<int>(examples.size()) < max_examples)
        examples.push_back(
            {action.id, QString(status), target, action.source_path, QString(reason)});
}

} // namespace

QString organized_root_key(const QString& organized_root) {
    return path_text_form(expand_user(organized_root));
}

std::vector<CopiedOrganizerAction>
get_copied_actions_for_organized_root(DatabaseManager& database, const QString& organized_root) {
    const QString root = organized_root_key(organized_root);
    // The rows are handed out of the session before they are filtered, so the path work below does
    // not keep the unit of work open.
    const SqlRows rows =
        database.session_scope([&](Session& session) { return session.execute(COPIED_ACTIONS); });
    std::vector<CopiedOrganizerAction> actions;
    for (const SqlRow& row : rows) {
        // Both sides go through the same function and are then compared exactly, without the case
        // folding that lies_below_root applies on Windows.
        if (organized_root_key(text_of(row, QStringLiteral("organized_root"))) == root)
            actions.push_back(to_action(row));
    }
    return actions;
}

QString normalize_existing_target_path(const QString& organized_root, const QString& target_path) {
    // The step below cuts off as many leading components as the root has, which gives a meaningful
    // rest only when the target really lies below it.
    if (!lies_below_root(target_path, organized_root))
        throw Error("ValueError",
                    QStringLiteral("'%1' is not below the Organized Library root '%2'")
                        .arg(target_path, organized_root));
    // Counting components instead of matching text also works on Windows when the two paths differ
    // in letter case. For root /lib and target /lib/Abba/x.mid the rest is Abba and x.mid.
    const QStringList relative =
        path_components(target_path).mid(path_components(organized_root).size());
    QStringList safe;
    // A single component is a file directly in the root, so there is no artist folder to name. An
    // empty rest adds nothing and the result is the root itself.
    if (relative.size() <= 1) {
        for (const QString& component : relative)
            safe << normalize_filesystem_component(component);
    } else {
        safe << normalize_filesystem_component(relative.first(), UNKNOWN_ARTIST);
        // Covers only the folders between artist and file. With two components the condition fails
        // at once, as 1 + 1 is not below 2; with A, B and c.mid only B is handled here.
        for (qsizetype i = 1; i + 1 < relative.size(); ++i)
            safe << normalize_filesystem_component(relative[i]);
        const QString& filename = relative.last();
        safe << normalize_filesystem_component(path_stem(filename), UNKNOWN_TITLE) +
                    path_suffix(filename);
    }
    // The components of the root itself are not normalized, since the library folder has to stay
    // where it is.
    QString normalized = path_text_form(organized_root);
    for (const QString& component : safe)
        normalized = path_join(normalized, component);
    return normalized;
}

ClassifiedCopiedActions classify_copied_actions(DatabaseManager& database,
                                                const QString& organized_root, int max_examples) {
    const QString root = organized_root_key(organized_root);
    // Takes the root as given, because the function derives the same key from it.
    const std::vector<CopiedOrganizerAction> actions =
        get_copied_actions_for_organized_root(database, organized_root);
    ClassifiedCopiedActions classified;
    classified.total_copied_actions = static_cast<int>(actions.size());
    // An action ends up as missing, outside or existing, so after a full run the three numbers add
    // up to total_copied_actions.
    for (const CopiedOrganizerAction& action : actions) {
        const QString stored = strip(action.target_path);
        // A target of blanks only counts as not stored. It shares the missing counter with files
        // gone from disk; the status and reason tell the two apart.
        if (stored.isEmpty()) {
            ++classified.missing_target_count;
            keep_issue(classified.missing_target_examples, max_examples, action,
                       NAME_STATUS_MISSING_TARGET_PATH, QString(), REASON_MISSING_TARGET_PATH);
            continue;
        }
        const QString target = path_text_form(expand_user(stored));
        // Comes before the disk check, so a path outside the root is reported as such whether or
        // not a file exists there.
        if (!lies_below_root(target, root)) {
            ++classified.outside_root_count;
            keep_issue(classified.outside_root_examples, max_examples, action,
                       NAME_STATUS_OUTSIDE_ROOT, target, REASON_OUTSIDE_ROOT);
            continue;
        }
        if (!path_exists_or_raise(target, true)) {
            ++classified.missing_target_count;
            keep_issue(classified.missing_target_examples, max_examples, action,
                       NAME_STATUS_MISSING_TARGET_FILE, target, REASON_MISSING_TARGET_FILE);
            continue;
        }
        // The same root check has just passed with the same two values, so the normalization does
        // not raise here. Targets whose name is already normalized are kept too, with both paths
        // equal.
        classified.existing_targets.push_back(
            {action.id, target, normalize_existing_target_path(root, target), action.source_path});
    }
    return classified;
}

} // namespace vq
