/*
 * Wraps each maintenance service in a function that a worker thread can run: call the service,
 * format its result as a report, and choose a status key with the values its text needs. Nothing
 * here touches a widget or looks up a translation; the tab does that later with the key.
 * Exceptions are not caught, so they leave the job and reach the tab by the worker's failure
 * signal instead of as an outcome.
 */
#include "app/gui/settings/maintenance_actions.h"

#include "app/library/name_normalization_export.h"
#include "app/library/name_normalization_plan.h"
#include "app/library/name_normalization_preview.h"
#include "app/library/name_normalization_report.h"
#include "app/maintenance/database_health.h"
#include "app/maintenance/database_health_report.h"
#include "app/organizer/archive_management_preview.h"
#include "app/organizer/archive_management_report.h"

#include <QStringList>

namespace vq {

namespace {

using Kind = MaintenanceOutcome::Kind;

// Builds the key only: "preview_complete" becomes "maintenance.status.preview_complete", and the
// text is looked up when the outcome is shown.
QString status_key(const QString& name) {
    return QStringLiteral("maintenance.status.") + name;
}

} // namespace

MaintenanceOutcome check_database_schema_action(DatabaseManager& database) {
    const DatabaseHealthSummary summary = get_database_health_summary(database);
    // Only the report is given here, so the kind stays Plain and the values stay empty unless a
    // branch below sets them; the healthy branch relies on that.
    MaintenanceOutcome outcome{format_database_health_report(summary)};
    if (summary.ok()) {
        outcome.status_key = status_key(QStringLiteral("database_schema_healthy"));
    } else if (summary.status == u"error") {
        outcome.kind = Kind::Error;
        outcome.status_key = status_key(QStringLiteral("database_schema_check_failed"));
        // The status text needs some message, so an empty error message is replaced by the
        // summary's display text.
        outcome.values = {{QStringLiteral("message"), summary.error_message.isEmpty()
                                                          ? summary.display()
                                                          : summary.error_message}};
    } else {
        // Reached by every status that is neither ok nor "error": the check itself worked but
        // found something, so the text carries the number of issues.
        outcome.kind = Kind::Warning;
        outcome.status_key = status_key(QStringLiteral("database_schema_repair_recommended"));
        outcome.values = {{QStringLiteral("issue_count"), summary.issue_count()}};
    }
    return outcome;
}

// Success is tested first; after that, a non-empty repair error separates a repair that broke off
// (Error) from one that ran but left issues behind (Warning).
MaintenanceOutcome repair_database_schema_action(DatabaseManager& database) {
    const DatabaseRepairResult result = repair_database_schema(database);
    MaintenanceOutcome outcome{format_database_repair_report(result)};
    if (result.ok()) {
        outcome.status_key = status_key(QStringLiteral("database_schema_repair_complete"));
    } else if (!result.repair_error.isEmpty()) {
        outcome.kind = Kind::Error;
        outcome.status_key = status_key(QStringLiteral("database_schema_repair_failed"));
        outcome.values = {{QStringLiteral("message"), result.repair_error}};
    } else {
        outcome.kind = Kind::Warning;
        outcome.status_key = status_key(QStringLiteral("database_schema_repair_incomplete"));
        // Counts the issues in the state after the repair, so the text tells what remains and not
        // what was found at the start.
        outcome.values = {{QStringLiteral("issue_count"), result.after.issue_count()}};
    }
    return outcome;
}

// Two check programs share this function and differ only in the key: "project_health" leads to
// "maintenance.status.project_health_complete" or "maintenance.status.project_health_failed". A
// program that ran with a bad result is a Warning with its return code; if `run` throws, the tab
// shows the action's failure status instead.
MaintenanceOutcome run_check_program_action(const CheckProgramRunner& run,
                                            const QString& status_part,
                                            const std::stop_token& stop) {
    const MaintenanceScriptResult result = run(stop);
    MaintenanceOutcome outcome{format_maintenance_script_report(result)};
    if (result.ok()) {
        outcome.status_key = status_key(status_part + QStringLiteral("_complete"));
    } else {
        outcome.kind = Kind::Warning;
        outcome.status_key = status_key(status_part + QStringLiteral("_failed"));
        outcome.values = {{QStringLiteral("code"), result.return_code}};
    }
    return outcome;
}

MaintenanceOutcome preview_name_normalization_action(DatabaseManager& database,
                                                     const QString& organized_root) {
    const OrganizedLibraryNamePreviewResult result =
        preview_organized_library_name_normalization(database, organized_root);
    // The values are positional and must follow the member order of MaintenanceOutcome: report,
    // kind, status key, values. The kind is Plain even when collisions or missing targets were
    // counted; those numbers appear in the status text.
    return {format_name_normalization_preview_report(result),
            Kind::Plain,
            status_key(QStringLiteral("preview_complete")),
            {{QStringLiteral("rename_count"), result.rename_candidate_count},
             {QStringLiteral("collision_count"), result.collision_count},
             {QStringLiteral("missing_count"), result.missing_target_count}}};
}

MaintenanceOutcome plan_rename_action(DatabaseManager& database, const QString& organized_root) {
    const OrganizedLibraryRenamePlanResult result =
        plan_organized_library_name_normalization_apply(database, organized_root);
    // Blocked renames do not raise the kind either, since a plan that could be made counts as a
    // completed action.
    return {format_name_normalization_apply_plan_report(result),
            Kind::Plain,
            status_key(QStringLiteral("apply_plan_complete")),
            {{QStringLiteral("direct_count"), result.direct_rename_count},
             {QStringLiteral("suffix_count"), result.suffix_rename_count},
             {QStringLiteral("blocked_count"), result.blocked_count}}};
}

MaintenanceOutcome export_rename_plan_action(DatabaseManager& database,
                                             const QString& organized_root,
                                             const QString& output_root) {
    const OrganizedLibraryRenamePlanExportResult result =
        export_name_normalization_apply_plan(database, organized_root, output_root);
    return {format_rename_plan_export_report(result),
            Kind::Plain,
            status_key(QStringLiteral("export_plan_complete")),
            {{QStringLiteral("planned_count"), result.planned_item_count},
             {QStringLiteral("output_dir"), result.output_directory}}};
}

MaintenanceOutcome preview_archive_action(DatabaseManager& database, const QString& archive_root) {
    const ArchiveManagementPreviewResult result =
        preview_archive_management(database, archive_root);
    // The casts give QVariant one integer type it can hold directly, whatever integer types the
    // counters have.
    return {format_archive_management_preview_report(result),
            Kind::Plain,
            status_key(QStringLiteral("archive_preview_complete")),
            {{QStringLiteral("archive_files"), qlonglong(result.archive_file_count)},
             {QStringLiteral("archived_actions"), qlonglong(result.archived_action_count)},
             {QStringLiteral("indexed_rows"),
              qlonglong(result.indexed_rows_pointing_to_archived_sources_count)}}};
}

// Its lines do not pass through the translation lookup, so the report is English in every
// interface language. The empty strings become blank lines between the heading, the paths and the
// counts.
QString format_rename_plan_export_report(const OrganizedLibraryRenamePlanExportResult& result) {
    const QStringList lines{
        QStringLiteral("Organized Library apply plan exported"),
        QString(80, u'='),
        QStringLiteral(
            "READ-ONLY EXPORT: no files were renamed and no database rows were changed."),
        QString(),
        QStringLiteral("Output folder: ") + result.output_directory,
        QStringLiteral("TXT report: ") + result.txt_path,
        QStringLiteral("TSV table: ") + result.tsv_path,
        QStringLiteral("JSON data: ") + result.json_path,
        QString(),
        QStringLiteral("Planned items exported: %1").arg(result.planned_item_count),
        QStringLiteral("Direct renames planned: %1").arg(result.direct_rename_count),
        QStringLiteral("Suffix renames planned: %1").arg(result.suffix_rename_count),
        QStringLiteral("Blocked rename plans: %1").arg(result.blocked_count),
    };
    // The newline goes between the lines only, so the report does not end with one.
    return lines.join(u'\n');
}

} // namespace vq
