#pragma once

#include <QMetaType>
#include <QString>

// What one ingest of the source folder reports while it runs and when it ends.
namespace vq {

enum class IngestPhase {
    Started,
    DiscoveryStarted,
    DiscoveryProgress,
    DiscoveryFinished,
    IndexingStarted,
    IndexingProgress,
    Completed,
};

// "started", "discovery_progress", …: the names the progress lines print.
QString ingest_phase_name(IngestPhase phase);

// The outcome of one ingest. A skipped count is 0 when nothing was skipped that way.
struct IngestResult {
    QString root_directory;
    qint64 discovered_count = 0;
    qint64 inserted_count = 0;
    qint64 skipped_existing_count = 0;
    qint64 skipped_invalid_name_count = 0;
    qint64 skipped_unreadable_count = 0;
};

// One report of a running ingest. The counts a phase has not reached yet are 0: discovery
// reports the discovered count; from "indexing_started" on the new and skipped counts are known;
// "indexing_progress" adds the processed and inserted counts; "completed" carries the whole
// result, and "started" the root.
struct IngestProgress {
    IngestPhase phase = IngestPhase::Started;
    IngestResult counts;
    qint64 new_count = 0;
    qint64 processed_new_count = 0;
};

} // namespace vq

// The ingest worker hands both to the pages through queued signals.
Q_DECLARE_METATYPE(vq::IngestProgress)
Q_DECLARE_METATYPE(vq::IngestResult)
