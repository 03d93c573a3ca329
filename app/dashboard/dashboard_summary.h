#pragma once

#include "app/maintenance/database_health.h"
#include "app/source/startup_reconciliation_service.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <optional>

// The dashboard summary: every figure the dashboard shows, gathered from the engines at each
// refresh. Field names are the summary's key names.
namespace vq {

// The counts of `files` and of the active review queue entries. With no `files` rows the sums
// of the SQL query are null: those counts are absent while total_files is 0.
struct DashboardArchiveCounts {
    qint64 total_files = 0;
    std::optional<qint64> base_done;
    std::optional<qint64> base_failed;
    std::optional<qint64> deep_done;
    std::optional<qint64> deep_failed;
    std::optional<qint64> deep_pending;
    std::optional<qint64> quality_filled;
    std::optional<qint64> yamaha_detected;
    std::optional<qint64> roland_detected;
    std::optional<qint64> korg_detected;
    std::optional<qint64> xg_detected;
    std::optional<qint64> gs_detected;
    std::optional<qint64> gm_detected;
    qint64 review_queue_active = 0;
};

// The Organized Library on disk and in its file index.
struct DashboardOrganizedLibraryState {
    qint64 organized_library_files = 0;
    qint64 organized_library_artists = 0;
    bool organized_library_root_configured = false;
    bool organized_library_root_exists = false;
    QString organized_library_metrics_source;
    qint64 organized_library_indexed_files = 0;
    qint64 organized_library_index_missing_files = 0;
    qint64 organized_library_index_artists = 0;
    QString organized_library_index_status;
    QString organized_library_index_display;
};

struct DashboardPlaybackQueueCounts {
    qint64 playback_queue_active = 0;
};

struct DashboardSummary {
    DashboardArchiveCounts archive;
    DashboardSourceState source;
    DashboardSchemaState database_health;
    DashboardOrganizedLibraryState organized_library;
    DashboardPlaybackQueueCounts playback_queue;
};

// The summary as one flat map of its 45 keys: counts as whole numbers (null when absent), flags
// as 1 or 0, states as texts.
QVariantMap dashboard_summary_map(const DashboardSummary& summary);

} // namespace vq

// The summary worker hands it to the page through a queued signal.
Q_DECLARE_METATYPE(vq::DashboardSummary)
