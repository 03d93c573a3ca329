#pragma once

#include "app/gui/settings/maintenance_action_worker.h"
#include "app/maintenance/maintenance_script_runner.h"

#include <QString>
#include <functional>
#include <stop_token>

// The work of the maintenance tab's eight actions: each calls its service and turns the result
// into the report and the outcome status. They run off the GUI thread and raise what their
// service raises.
namespace vq {

class DatabaseManager;
struct OrganizedLibraryRenamePlanExportResult;

using CheckProgramRunner = std::function<MaintenanceScriptResult(const std::stop_token&)>;

MaintenanceOutcome check_database_schema_action(DatabaseManager& database);
MaintenanceOutcome repair_database_schema_action(DatabaseManager& database);
// `status_part` is "project_health" or "language_validation".
MaintenanceOutcome run_check_program_action(const CheckProgramRunner& run,
                                            const QString& status_part,
                                            const std::stop_token& stop);
MaintenanceOutcome preview_name_normalization_action(DatabaseManager& database,
                                                     const QString& organized_root);
MaintenanceOutcome plan_rename_action(DatabaseManager& database, const QString& organized_root);
MaintenanceOutcome export_rename_plan_action(DatabaseManager& database,
                                             const QString& organized_root,
                                             const QString& output_root);
MaintenanceOutcome preview_archive_action(DatabaseManager& database, const QString& archive_root);

// The tab's own summary of an export: where the three files went and what they hold.
QString format_rename_plan_export_report(const OrganizedLibraryRenamePlanExportResult& result);

} // namespace vq
