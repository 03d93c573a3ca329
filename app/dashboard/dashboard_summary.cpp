/*
 * Flattens the nested dashboard summary into a single map from field name to value. The parts
 * share one level of keys, so a name has to be unique across all the structs: a QVariantMap holds
 * one value per key, and a repeated name would lose one of the two. Truth values turn into 0 or 1,
 * and absent counts into null values whose keys are still present.
 */
#include "app/dashboard/dashboard_summary.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// An int rather than a bool, so that the QVariant reads as "1" or "0" in text form, not as "true"
// or "false".
int flag(bool value) {
    return value ? 1 : 0;
}

// Keeps an absent count apart from a real zero: nullopt gives an invalid QVariant, 0 one that
// holds 0. As toLongLong returns 0 for both, a reader has to test isNull first to tell them apart.
QVariant count(const std::optional<qint64>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// The keys are plain strings that the compiler does not compare with the member names, so a field
// added to one of the structs reaches the map only through an entry of its own here.
QVariantMap dashboard_summary_map(const DashboardSummary& summary) {
    const DashboardArchiveCounts& archive = summary.archive;
    const DashboardSourceState& source = summary.source;
    const DashboardSchemaState& schema = summary.database_health;
    const DashboardOrganizedLibraryState& library = summary.organized_library;
    // total_files and review_queue_active come from COUNT and need no null form. For an empty
    // archive, total_files is 0 while base_done is present but null. The values are copied, so the
    // map may outlive the summary, and walking it goes by key order, not by the order written
    // here.
    return {
        {u"total_files"_s, archive.total_files},
        {u"base_done"_s, count(archive.base_done)},
        {u"base_failed"_s, count(archive.base_failed)},
        {u"deep_done"_s, count(archive.deep_done)},
        {u"deep_failed"_s, count(archive.deep_failed)},
        {u"deep_pending"_s, count(archive.deep_pending)},
        {u"quality_filled"_s, count(archive.quality_filled)},
        {u"yamaha_detected"_s, count(archive.yamaha_detected)},
        {u"roland_detected"_s, count(archive.roland_detected)},
        {u"korg_detected"_s, count(archive.korg_detected)},
        {u"xg_detected"_s, count(archive.xg_detected)},
        {u"gs_detected"_s, count(archive.gs_detected)},
        {u"gm_detected"_s, count(archive.gm_detected)},
        {u"review_queue_active"_s, archive.review_queue_active},
        {u"source_root_configured"_s, flag(source.source_root_configured)},
        {u"source_root_exists"_s, flag(source.source_root_exists)},
        {u"source_physical_midi_files_detected"_s, source.source_physical_midi_files_detected},
        {u"source_physical_count_limited"_s, flag(source.source_physical_count_limited)},
        {u"source_entries_scan_limited"_s, flag(source.source_entries_scan_limited)},
        {u"source_indexed_files"_s, source.source_indexed_files},
        {u"source_index_status"_s, source.source_index_status},
        {u"source_index_display"_s, source.source_index_display},
        {u"source_physical_display"_s, source.source_physical_display},
        {u"organized_reconciliation_status"_s, source.organized_reconciliation_status},
        {u"organized_physical_display"_s, source.organized_physical_display},
        {u"startup_reconciliation_status"_s, source.startup_reconciliation_status},
        {u"startup_source_folder_status"_s, source.startup_source_folder_status},
        {u"startup_organized_folder_status"_s, source.startup_organized_folder_status},
        {u"startup_generated_files_folder_status"_s, source.startup_generated_files_folder_status},
        {u"startup_midi_archive_folder_status"_s, source.startup_midi_archive_folder_status},
        {u"database_schema_status"_s, schema.database_schema_status},
        {u"database_schema_display"_s, schema.database_schema_display},
        {u"database_schema_action_hint"_s, schema.database_schema_action_hint},
        {u"database_schema_issue_count"_s, schema.database_schema_issue_count},
        {u"organized_library_files"_s, library.organized_library_files},
        {u"organized_library_artists"_s, library.organized_library_artists},
        {u"organized_library_root_configured"_s, flag(library.organized_library_root_configured)},
        {u"organized_library_root_exists"_s, flag(library.organized_library_root_exists)},
        {u"organized_library_metrics_source"_s, library.organized_library_metrics_source},
        {u"organized_library_indexed_files"_s, library.organized_library_indexed_files},
        {u"organized_library_index_missing_files"_s, library.organized_library_index_missing_files},
        {u"organized_library_index_artists"_s, library.organized_library_index_artists},
        {u"organized_library_index_status"_s, library.organized_library_index_status},
        {u"organized_library_index_display"_s, library.organized_library_index_display},
        {u"playback_queue_active"_s, summary.playback_queue.playback_queue_active},
    };
}

} // namespace vq
