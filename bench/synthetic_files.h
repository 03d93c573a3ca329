/*
 * Fills the `files` table for the benchmarks. One completed scan session is recorded first,
 * because its id goes into each file row. The rows are then built in index order and handed to the
 * record layer in batches. The caller supplies the session, and with it the transaction, as well
 * as the function that names each path.
 */
#pragma once

#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace vq::bench {

// Inserts `rows` indexed files of one scan session, in batches as the ingest writes them:
// `path_of(i)` gives each path; sizes are 30,000 bytes and digests distinct made-up texts.
inline void insert_synthetic_files(Session& session, long rows,
                                   const std::function<QString(long)>& path_of) {
    const QStringList columns = {"filename",         "file_path", "extension",
                                 "file_size_bytes",  "file_hash", "scan_session_id",
                                 "enrichment_status"};
    const QString session_id = insert_record(session, ScanSession::table(),
                                             {{"started_at", utc_microsecond_stamp(now_utc())},
                                              {"status", "COMPLETED"}})["id"]
                                   .toString();
    std::vector<QVariantList> batch;
    for (long i = 0; i < rows; ++i) {
        const QString path = path_of(i);
        // The values stand in the order of `columns`. The digest is the index in hexadecimal,
        // padded to 64 digits, so no two rows share one.
        batch.push_back({path_name(path), path, to_lower(path_suffix(path)), 30000,
                         QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')), session_id,
                         QString(STATUS_PENDING)});
        // 4500 rows go out as 2000, 2000 and 500; the second condition sends the last, partial
        // batch.
        if (batch.size() == 2000 || i + 1 == rows) {
            insert_records(session, FileRecord::table(), columns, batch);
            batch.clear();
        }
    }
}

} // namespace vq::bench
