/*
 * Turns a finished rename plan into a text report, a tab-separated table and a JSON document that
 * sit together in a new folder. The plan is computed before the export touches the disk, so a plan
 * that throws leaves no export folder behind. From then on a rollback object is told of the
 * folders and files as they appear, and it removes them again unless the last step tells it to
 * keep them. The table and the JSON list the same plan items, while the summary numbers come from
 * the plan's own counters.
 */
#include "app/library/name_normalization_export.h"

#include "app/core/atomic_file.h"
#include "app/core/creation_rollback.h"
#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/library/name_normalization_plan.h"
#include "app/library/name_normalization_report.h"

#include <QStringList>

namespace vq {

namespace {

const QString MAINTENANCE_FOLDER = QStringLiteral("organized_library_maintenance");
const QString FILE_PREFIX = QStringLiteral("organized-library-apply-plan-");
const char* const SCHEMA = "kestrowyn_organized_library_apply_plan_v1";

// Tabs and line breaks become blanks; a value with a double quote is quoted, inner ones doubled.
QString table_cell(QString value) {
    // Line breaks and tabs go first, so a cell can never split a row or a column and only a double
    // quote still calls for quoting. The value Say "Hi" becomes "Say ""Hi""".
    value.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    if (value.contains(u'"'))
        value = u'"' + value.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return value;
}

// A plan without items still gives the header line. The last row ends in a line break like the
// others.
QByteArray plan_table(const OrganizedLibraryRenamePlanResult& plan) {
    QString table = QStringLiteral(
        "status\taction_id\told_path\tnormalized_path\tplanned_path\tsource_path\treason\r\n");
    for (const OrganizedLibraryRenamePlanItem& item : plan.examples) {
        // The cells must stay in the order of the header's columns; nothing else ties the two
        // together.
        const QStringList cells{item.status,          item.action_id,    item.old_path,
                                item.normalized_path, item.planned_path, item.source_path,
                                item.reason};
        QStringList row;
        for (const QString& cell : cells)
            row << table_cell(cell);
        table += row.join(u'\t') + QStringLiteral("\r\n");
    }
    return table.toUtf8();
}

Json issue_items(const std::vector<OrganizedLibraryTargetIssueItem>& items) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const OrganizedLibraryTargetIssueItem& item : items)
        list.push_back({{"action_id", ss(item.action_id)},
                        {"status", ss(item.status)},
                        {"target_path", ss(item.target_path)},
                        {"source_path", ss(item.source_path)},
                        {"reason", ss(item.reason)}});
    return list;
}

// Both roots are written as they are passed in, so the caller decides in which form they appear.
Json plan_document(const OrganizedLibraryRenamePlanResult& plan, const QString& generated_at,
                   const QString& organized_root, const QString& output_root) {
    Json planned = Json::array();
    for (const OrganizedLibraryRenamePlanItem& item : plan.examples)
        planned.push_back({{"action_id", ss(item.action_id)},
                           {"status", ss(item.status)},
                           {"old_path", ss(item.old_path)},
                           {"normalized_path", ss(item.normalized_path)},
                           {"planned_path", ss(item.planned_path)},
                           {"source_path", ss(item.source_path)},
                           {"reason", ss(item.reason)}});
    Json document = Json::object();
    document["schema"] = SCHEMA;
    document["generated_at"] = ss(generated_at);
    document["organized_root"] = ss(organized_root);
    document["output_root"] = ss(output_root);
    // These are the plan's counters and not the lengths of the lists below, so they stay right
    // when a list was cut at its maximum.
    document["summary"] = {{"total_copied_actions", plan.total_copied_actions},
                           {"existing_targets", plan.existing_targets},
                           {"already_normalized", plan.unchanged_count},
                           {"direct_renames_planned", plan.direct_rename_count},
                           {"suffix_renames_planned", plan.suffix_rename_count},
                           {"missing_target_files", plan.missing_target_count},
                           {"outside_configured_root", plan.outside_root_count},
                           {"blocked_rename_plans", plan.blocked_count}};
    document["planned_items"] = std::move(planned);
    document["missing_target_examples"] = issue_items(plan.missing_target_examples);
    document["outside_root_examples"] = issue_items(plan.outside_root_examples);
    return document;
}

} // namespace

OrganizedLibraryRenamePlanExportResult
export_name_normalization_apply_plan(DatabaseManager& database, const QString& organized_root,
                                     const QString& output_root) {
    // The trimmed form decides whether the root is empty and is also what the JSON shows. "~" is
    // expanded only for the path on disk, so the document keeps the user's spelling.
    const QString trimmed_output_root = strip(output_root);
    if (trimmed_output_root.isEmpty())
        throw Error("ValueError", QStringLiteral("Maintenance export folder is empty."));
    const OrganizedLibraryRenamePlanResult plan = plan_organized_library_name_normalization_apply(
        database, organized_root, EXPORT_MAX_EXAMPLES);
    // Taken once and used for the folder name, the file names and the document's generated_at, so
    // the three agree even when writing takes longer than a second.
    const QString stamp = local_stamp(now_utc(), QStringLiteral("%Y%m%d-%H%M%S"));

    const QString parent = path_join(expand_user(trimmed_output_root), MAINTENANCE_FOLDER);
    // A failed export (a full disk) takes back the folders and files it made, and only those.
    CreationRollback rollback;
    rollback.add_folders(create_missing_folders(parent));
    OrganizedLibraryRenamePlanExportResult result;
    // Only the folder gets "-2" when the name is taken. The files inside are new anyway and keep
    // the plain prefix and stamp, so their names can differ from that of their folder.
    result.output_directory = create_unique_folder(parent, FILE_PREFIX + stamp);
    rollback.add_folders({result.output_directory});
    const QString base = path_join(result.output_directory, FILE_PREFIX + stamp);
    result.txt_path = base + QStringLiteral(".txt");
    result.tsv_path = base + QStringLiteral(".tsv");
    result.json_path = base + QStringLiteral(".json");
    // Counts the exported items, which EXPORT_MAX_EXAMPLES limits; the three counts after it are
    // the plan's totals.
    result.planned_item_count = static_cast<int>(plan.examples.size());
    result.direct_rename_count = plan.direct_rename_count;
    result.suffix_rename_count = plan.suffix_rename_count;
    result.blocked_count = plan.blocked_count;

    // The file is registered only after its write has succeeded. When the write throws, the
    // rollback therefore never hears of a path that this export did not create.
    const auto write = [&rollback](const QString& path, const QByteArray& data) {
        write_file_atomically(path, data);
        rollback.add_file(path);
    };
    // The report text has no final line feed, so one is added here.
    write(result.txt_path, (format_name_normalization_apply_plan_report(plan) + u'\n').toUtf8());
    write(result.tsv_path, plan_table(plan));
    write(result.json_path, QByteArray::fromStdString(json_pretty(
                                plan_document(plan, stamp, organized_root, trimmed_output_root))));
    // Has to stay behind the last write: an exception before this point destroys the rollback
    // while it is still armed.
    rollback.keep();
    return result;
}

} // namespace vq
