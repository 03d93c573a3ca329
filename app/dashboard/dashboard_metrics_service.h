#pragma once

#include "app/core/json_text.h"
#include "app/dashboard/dashboard_summary.h"
#include "app/database/sql.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// The dashboard summary: the counts and states gathered from every engine, built anew at each
// dashboard refresh. It keeps nothing between calls and writes nothing. It walks the Organized
// Library folder in full, so callers run it off the GUI thread.
namespace vq {

class DatabaseManager;

// The first row of `sql` as a map (empty when there is none), in its own unit of work.
QVariantMap fetch_one_dict(DatabaseManager& database, const QString& sql,
                           const SqlParams& params = {});

// The one query behind get_archive_dashboard_summary: a single walk over `files`.
const QString& archive_dashboard_count_sql();

// total_files, the analysis and device counts of `files` and review_queue_active. With no
// `files` rows the counts other than total_files are absent.
DashboardArchiveCounts get_archive_dashboard_summary(DatabaseManager& database);
// The start-up folder check; without settings the settings file is read.
DashboardSourceState
get_startup_reconciliation_dashboard_summary(DatabaseManager& database,
                                             const std::optional<Json>& settings = {});
DashboardSchemaState get_database_health_dashboard_summary(DatabaseManager& database);
// Without settings the settings file is read.
DashboardOrganizedLibraryState
get_organized_library_dashboard_summary(DatabaseManager& database,
                                        const std::optional<Json>& settings = {});
DashboardPlaybackQueueCounts get_playback_queue_dashboard_summary(DatabaseManager& database);

// The whole summary on the saved settings. Throws when a count query, the Organized Library walk or
// an index query fails; the folder check and the schema check report their failures as statuses.
DashboardSummary get_dashboard_summary(DatabaseManager& database);

} // namespace vq
