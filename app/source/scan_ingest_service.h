#pragma once

#include "app/source/ingest_progress.h"

#include <QString>
#include <functional>
#include <stop_token>

namespace vq {

class DatabaseManager;

using IngestProgressCallback = std::function<void(const IngestProgress&)>;

// Indexes the source folder into `files`: discovery, digests, one transaction per run.
class ScanIngestService {
public:
    static constexpr int BATCH_SIZE = 2000;
    static constexpr int DISCOVERY_PROGRESS_INTERVAL = 1000;
    static constexpr int INDEX_PROGRESS_INTERVAL = 500;

    explicit ScanIngestService(DatabaseManager& database);

    static QString normalize_source_root(const QString& text);
    qint64 count_indexed_files_for_directory(const QString& root) const;
    bool has_indexed_files_for_directory(const QString& root) const;

    // One ingest. `progress_callback` (may be empty) is called on
    // the calling thread. When `stop` is requested the run ends between files with
    // InterruptedError and rolls back. A file that may not be read, or that changes during every
    // read of its digest, is passed over with a warning and counted in the result's
    // `skipped_unreadable_count`.
    IngestResult ingest_directory(const QString& root,
                                  const IngestProgressCallback& progress_callback = {},
                                  const std::stop_token& stop = {}) const;

private:
    DatabaseManager& database_;
};

} // namespace vq
