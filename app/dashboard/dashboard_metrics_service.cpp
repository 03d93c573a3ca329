/*
 * Gathers the dashboard's figures from the archive tables, the folder check, the schema check, the
 * Organized Library and the playback queue, each through a function that can also be called alone.
 * The full summary loads the settings once and hands the same copy to the source and library
 * parts, so both work from the same roots. The archive counts travel as one SQL row turned into a
 * map from column alias to value, and the typed result is filled from that map by name.
 */
#include "app/dashboard/dashboard_metrics_service.h"

#include "app/database/database_manager.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_file_index.h"
#include "app/library/playback_queue_store.h"
#include "app/maintenance/database_health.h"
#include "app/shell/settings_store.h"
#include "app/source/startup_reconciliation_service.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// One walk over `files` gives every count: a sub-query per count would walk it once for each
// column without an index. With no rows the sums are null, as readers expect of absent counts.
const QString ARCHIVE_COUNT_SQL = uR"sql(SELECT
    COUNT(*) AS total_files,
    SUM(CASE WHEN enrichment_status = 'DONE' THEN 1 ELSE 0 END) AS base_done,
    SUM(CASE WHEN enrichment_status = 'FAILED' THEN 1 ELSE 0 END) AS base_failed,
    SUM(CASE WHEN deep_analysis_status = 'DONE' THEN 1 ELSE 0 END) AS deep_done,
    SUM(CASE WHEN deep_analysis_status = 'FAILED' THEN 1 ELSE 0 END) AS deep_failed,
    SUM(CASE WHEN deep_analysis_status IS NULL THEN 1 ELSE 0 END) AS deep_pending,
    SUM(CASE WHEN quality_score IS NOT NULL THEN 1 ELSE 0 END) AS quality_filled,
    SUM(CASE WHEN yamaha_detected = 1 THEN 1 ELSE 0 END) AS yamaha_detected,
    SUM(CASE WHEN roland_detected = 1 THEN 1 ELSE 0 END) AS roland_detected,
    SUM(CASE WHEN korg_detected = 1 THEN 1 ELSE 0 END) AS korg_detected,
    SUM(CASE WHEN xg_detected = 1 THEN 1 ELSE 0 END) AS xg_detected,
    SUM(CASE WHEN gs_detected = 1 THEN 1 ELSE 0 END) AS gs_detected,
    SUM(CASE WHEN gm_detected = 1 THEN 1 ELSE 0 END) AS gm_detected,
    (SELECT COUNT(*) FROM review_queue_records WHERE status = 'ACTIVE') AS review_queue_active
FROM files)sql"_s;

// Null stays absent instead of becoming the 0 that toLongLong would make of it: a SUM over no rows
// is null, while rows without a match add up to a real 0.
std::optional<qint64> optional_count(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

// An empty object passed in counts as given; only nullopt leads to loading the saved settings.
Json settings_or_saved(const std::optional<Json>& settings) {
    return settings ? *settings : load_settings();
}

} // namespace

const QString& archive_dashboard_count_sql() {
    return ARCHIVE_COUNT_SQL;
}

// The row becomes a map inside the scope, so the result needs no open session. Looking up a column
// in the empty map gives an invalid QVariant, which optional_count reads as absent and toLongLong
// as 0.
QVariantMap fetch_one_dict(DatabaseManager& database, const QString& sql, const SqlParams& params) {
    return database.session_scope([&](Session& session) {
        const auto row = session.fetch_one(sql, params);
        return row ? row->to_map() : QVariantMap{};
    });
}

// The query has no GROUP BY, so it yields one row even for an empty table. With 10 files, 3 of
// them DONE and 1 FAILED in enrichment_status, base_done is 3 and base_failed 1; the other 6 show
// up only in total_files.
DashboardArchiveCounts get_archive_dashboard_summary(DatabaseManager& database) {
    const QVariantMap row = fetch_one_dict(database, ARCHIVE_COUNT_SQL);
    // The name must equal an alias in ARCHIVE_COUNT_SQL: a misspelled one raises no error and just
    // reads as an absent count.
    auto sum = [&](const char* column) { return optional_count(row.value(QLatin1String(column))); };
    return {
        .total_files = row.value(u"total_files"_s).toLongLong(),
        .base_done = sum("base_done"),
        .base_failed = sum("base_failed"),
        .deep_done = sum("deep_done"),
        .deep_failed = sum("deep_failed"),
        .deep_pending = sum("deep_pending"),
        .quality_filled = sum("quality_filled"),
        .yamaha_detected = sum("yamaha_detected"),
        .roland_detected = sum("roland_detected"),
        .korg_detected = sum("korg_detected"),
        .xg_detected = sum("xg_detected"),
        .gs_detected = sum("gs_detected"),
        .gm_detected = sum("gm_detected"),
        .review_queue_active = row.value(u"review_queue_active"_s).toLongLong(),
    };
}

DashboardSourceState
get_startup_reconciliation_dashboard_summary(DatabaseManager& database,
                                             const std::optional<Json>& settings) {
    return get_startup_reconciliation_summary(database, settings_or_saved(settings))
        .to_dashboard_dict();
}

DashboardSchemaState get_database_health_dashboard_summary(DatabaseManager& database) {
    return get_database_health_summary(database).to_dashboard_dict();
}

DashboardOrganizedLibraryState
get_organized_library_dashboard_summary(DatabaseManager& database,
                                        const std::optional<Json>& settings) {
    const std::optional<QString> root =
        resolve_organized_root_from_settings(settings_or_saved(settings));
    // Without a root neither the folder walk nor the index query runs, and the fields not named
    // here keep the defaults of the struct.
    if (!root) {
        return {.organized_library_metrics_source = u"not_configured"_s,
                .organized_library_index_status = u"not_configured"_s,
                .organized_library_index_display = u"Not configured"_s};
    }
    const OrganizedLibraryPhysicalSummary physical =
        OrganizedLibraryCatalog::scan_organized_library_physical_summary(*root);
    // A missing root counts as no files and no artists, whatever the scan result holds. The index
    // is still asked, so a folder that is gone can show 0 files beside, say, 120 indexed ones.
    const qint64 physical_files = physical.root_exists ? physical.file_count : 0;
    const qint64 physical_artists = physical.root_exists ? physical.artist_count : 0;
    const OrganizedLibraryIndexSummary index =
        OrganizedLibraryFileIndex(database).get_organized_library_index_summary(root);
    // The index state is judged against the files found on disk, which is why the walk has to come
    // first. The pair is not const, so that both texts can be moved into the result.
    auto [index_status, index_display] =
        build_organized_library_index_display_against_physical(physical_files, index);
    return {
        .organized_library_files = physical_files,
        .organized_library_artists = physical_artists,
        .organized_library_root_configured = true,
        .organized_library_root_exists = physical.root_exists,
        .organized_library_metrics_source =
            physical.root_exists ? u"physical_folder"_s : u"physical_folder_missing"_s,
        .organized_library_indexed_files = index.active_file_count,
        .organized_library_index_missing_files = index.missing_file_count,
        .organized_library_index_artists = index.artist_count,
        .organized_library_index_status = std::move(index_status),
        .organized_library_index_display = std::move(index_display),
    };
}

DashboardPlaybackQueueCounts get_playback_queue_dashboard_summary(DatabaseManager& database) {
    return {PlaybackQueueStore(database).get_active_playback_queue_count()};
}

// Braced initializers run in the order written, so the parts are gathered from the archive down to
// the playback queue, and an exception from one of them ends the call without a partial summary.
DashboardSummary get_dashboard_summary(DatabaseManager& database) {
    const Json settings = load_settings();
    return {
        .archive = get_archive_dashboard_summary(database),
        .source = get_startup_reconciliation_dashboard_summary(database, settings),
        .database_health = get_database_health_dashboard_summary(database),
        .organized_library = get_organized_library_dashboard_summary(database, settings),
        .playback_queue = get_playback_queue_dashboard_summary(database),
    };
}

} // namespace vq
