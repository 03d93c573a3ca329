#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The schema check and the safe repair: what is missing from the local database compared with
// what start-up creates, and adding what can be added without risk. Nothing is ever dropped.
namespace vq {

class DatabaseManager;

// What the dashboard shows of the schema check.
struct DashboardSchemaState {
    QString database_schema_status;
    QString database_schema_display;
    QString database_schema_action_hint;
    int database_schema_issue_count = 0;
};

struct DatabaseHealthSummary {
    // "ok", "repair_recommended" or "error".
    QString status;
    QStringList missing_tables;
    // Only tables that exist and lack columns have an entry.
    QMap<QString, QStringList> missing_columns;
    QStringList missing_indexes;
    // "Kind: message" of a failed check.
    QString error_message;
    // UTC, "YYYY-MM-DDTHH:MM:SS+00:00".
    QString checked_at;

    bool ok() const { return status == u"ok"; }
    bool repair_recommended() const { return status == u"repair_recommended"; }
    int issue_count() const;
    QString display() const;
    QString action_hint() const;
    DashboardSchemaState to_dashboard_dict() const;
};

struct DatabaseRepairResult {
    DatabaseHealthSummary before;
    DatabaseHealthSummary after;
    QString repaired_at;
    QString repair_error;

    bool ok() const { return repair_error.isEmpty() && after.ok(); }
    bool improved() const { return after.issue_count() < before.issue_count(); }
};

// Never raises: a failure becomes the status "error". Reads only.
DatabaseHealthSummary get_database_health_summary(DatabaseManager& database);
// Never raises: runs the start-up schema creation, then adds every missing column that is safe
// to add, all in one transaction; a failure becomes `repair_error`.
DatabaseRepairResult repair_database_schema(DatabaseManager& database);

} // namespace vq
