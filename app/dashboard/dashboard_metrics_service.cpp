/*
 * Gathers the dashboard's figures from the database, the settings and the library folder into one
 * map. Each part has its own function that returns a map of its own keys, and
 * get_dashboard_summary merges them in turn. The archive counts come from one SQL statement, while
 * the library part compares a fresh folder walk with the stored index. The parts that need
 * settings accept them from the caller, so one refresh can work on a single copy.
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

// Each count is its own sub-query so that every one of them is answered from an index.
const QString ARCHIVE_COUNT_SQL = uR"sql(SELECT
    (SELECT COUNT(*) FROM files) AS total_files,
    (SELECT COUNT(*) FROM files WHERE enrichment_status = 'DONE') AS base_done,
    (SELECT COUNT(*) FROM files WHERE enrichment_status = 'FAILED') AS base_failed,
    (SELECT COUNT(*) FROM files WHERE deep_analysis_status = 'DONE') AS deep_done,
    (SELECT COUNT(*) FROM files WHERE deep_analysis_status = 'FAILED') AS deep_failed,
    (SELECT COUNT(*) FROM files WHERE deep_analysis_status IS NULL) AS deep_pending,
    (SELECT COUNT(*) FROM files WHERE quality_score IS NOT NULL) AS quality_filled,
    (SELECT COUNT(*) FROM files WHERE yamaha_detected = 1) AS yamaha_detected,
    (SELECT COUNT(*) FROM files WHERE roland_detected = 1) AS roland_detected,
    (SELECT COUNT(*) FROM files WHERE korg_detected = 1) AS korg_detected,
    (SELECT COUNT(*) FROM files WHERE xg_detected = 1) AS xg_detected,
    (SELECT COUNT(*) FROM files WHERE gs_detected = 1) AS gs_detected,
    (SELECT COUNT(*) FROM files WHERE gm_detected = 1) AS gm_detected,
    (SELECT COUNT(*) FROM review_queue_records WHERE status = 'ACTIVE') AS review_queue_active)sql"_s;

// These names must match the aliases in ARCHIVE_COUNT_SQL, because they are used as map keys to
// blank the same entries. total_files and review_queue_active are left out: they keep their real
// numbers when the archive is empty.
const char* const FILE_COUNT_KEYS[] = {
    "base_done",     "base_failed",    "deep_done",       "deep_failed",
    "deep_pending",  "quality_filled", "yamaha_detected", "roland_detected",
    "korg_detected", "xg_detected",    "gs_detected",     "gm_detected",
};

// An empty optional means reading the saved settings now; a JSON value passed in, even an empty
// one, is used as it is.
Json settings_or_saved(const std::optional<Json>& settings) {
    return settings ? *settings : load_settings();
}

} // namespace

const QString& archive_dashboard_count_sql() {
    return ARCHIVE_COUNT_SQL;
}

QVariantMap fetch_one_dict(DatabaseManager& database, const QString& sql, const SqlParams& params) {
    return database.session_scope([&](Session& session) {
        // The row is turned into a map inside the callback, so the caller gets plain values and no
        // row object.
        const auto row = session.fetch_one(sql, params);
        return row ? row->to_map() : QVariantMap{};
    });
}

QVariantMap get_archive_dashboard_summary(DatabaseManager& database) {
    QVariantMap summary = fetch_one_dict(database, ARCHIVE_COUNT_SQL);
    // With no rows in files each of these counts would be 0, which reads like a measured result.
    // The keys stay in the map, but their values become invalid QVariants: base_failed goes from 0
    // to null.
    if (summary.value(u"total_files"_s).toLongLong() == 0) {
        for (const char* key : FILE_COUNT_KEYS)
            summary.insert(QString::fromLatin1(key), QVariant());
    }
    return summary;
}

QVariantMap get_startup_reconciliation_dashboard_summary(DatabaseManager& database,
                                                         const std::optional<Json>& settings) {
    return get_startup_reconciliation_summary(database, settings_or_saved(settings))
        .to_dashboard_dict();
}

QVariantMap get_database_health_dashboard_summary(DatabaseManager& database) {
    return get_database_health_summary(database).to_dashboard_dict();
}

QVariantMap get_organized_library_dashboard_summary(DatabaseManager& database,
                                                    const std::optional<Json>& settings) {
    const std::optional<QString> root =
        resolve_organized_root_from_settings(settings_or_saved(settings));
    // Without a root neither the folder nor the index is read. The keys are the same as in the
    // full result, so readers of the map need no separate case.
    if (!root) {
        return {
            {u"organized_library_files"_s, 0},
            {u"organized_library_artists"_s, 0},
            {u"organized_library_root_configured"_s, 0},
            {u"organized_library_root_exists"_s, 0},
            {u"organized_library_metrics_source"_s, u"not_configured"_s},
            {u"organized_library_indexed_files"_s, 0},
            {u"organized_library_index_missing_files"_s, 0},
            {u"organized_library_index_artists"_s, 0},
            {u"organized_library_index_status"_s, u"not_configured"_s},
            {u"organized_library_index_display"_s, u"Not configured"_s},
        };
    }
    const OrganizedLibraryPhysicalSummary physical =
        OrganizedLibraryCatalog::scan_organized_library_physical_summary(*root);
    // A missing folder counts as zero files and zero artists, and the index is then compared with
    // that zero file count.
    const qint64 physical_files = physical.root_exists ? physical.file_count : 0;
    const qint64 physical_artists = physical.root_exists ? physical.artist_count : 0;
    const OrganizedLibraryIndexSummary index =
        OrganizedLibraryFileIndex(database).get_organized_library_index_summary(root);
    const auto [index_status, index_display] =
        build_organized_library_index_display_against_physical(physical_files, index);
    return {
        {u"organized_library_files"_s, physical_files},
        {u"organized_library_artists"_s, physical_artists},
        {u"organized_library_root_configured"_s, 1},
        {u"organized_library_root_exists"_s, physical.root_exists ? 1 : 0},
        {u"organized_library_metrics_source"_s,
         physical.root_exists ? u"physical_folder"_s : u"physical_folder_missing"_s},
        {u"organized_library_indexed_files"_s, index.active_file_count},
        {u"organized_library_index_missing_files"_s, index.missing_file_count},
        {u"organized_library_index_artists"_s, index.artist_count},
        {u"organized_library_index_status"_s, index_status},
        {u"organized_library_index_display"_s, index_display},
    };
}

QVariantMap get_playback_queue_dashboard_summary(DatabaseManager& database) {
    // The count is wrapped in a one-entry map so that it merges like the other parts.
    return {{u"playback_queue_active"_s,
             PlaybackQueueStore(database).get_active_playback_queue_count()}};
}

QVariantMap get_dashboard_summary(DatabaseManager& database) {
    // Loaded once so that the folder check and the library part see the same settings. Inserting a
    // map replaces values under equal keys, so the parts must keep their key names apart.
    const Json settings = load_settings();
    QVariantMap summary = get_archive_dashboard_summary(database);
    summary.insert(get_startup_reconciliation_dashboard_summary(database, settings));
    summary.insert(get_database_health_dashboard_summary(database));
    summary.insert(get_organized_library_dashboard_summary(database, settings));
    summary.insert(get_playback_queue_dashboard_summary(database));
    return summary;
}

} // namespace vq
