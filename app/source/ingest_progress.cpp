/*
 * Turns a phase into its fixed text through a switch without a default, so that a compiler can
 * warn when a new enumerator has no text here.
 */
#include "app/source/ingest_progress.h"

namespace vq {

QString ingest_phase_name(IngestPhase phase) {
    switch (phase) {
    case IngestPhase::Started:
        return QStringLiteral("started");
    case IngestPhase::DiscoveryStarted:
        return QStringLiteral("discovery_started");
    case IngestPhase::DiscoveryProgress:
        return QStringLiteral("discovery_progress");
    case IngestPhase::DiscoveryFinished:
        return QStringLiteral("discovery_finished");
    case IngestPhase::IndexingStarted:
        return QStringLiteral("indexing_started");
    case IngestPhase::IndexingProgress:
        return QStringLiteral("indexing_progress");
    case IngestPhase::Completed:
        return QStringLiteral("completed");
    }
    // Reached only by a value that is none of the enumerators; the result is a null string.
    return {};
}

} // namespace vq
