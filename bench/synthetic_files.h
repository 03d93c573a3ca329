/*
 * Fills a database with made-up file rows inside a session the caller has opened. One completed
 * scan session goes in first, because the file rows carry its id; a single inserter then serves
 * the whole loop. The caller decides the paths, and the name and extension columns are derived
 * from them.
 */
#pragma once

#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"

#include <functional>

namespace vq::bench {

// Inserts `rows` indexed files of one scan session through the record inserter, as the ingest
// writes them: `path_of(i)` gives each path; sizes are 30,000 bytes and digests distinct made-up
// texts.
inline void insert_synthetic_files(Session& session, long rows,
                                   const std::function<QString(long)>& path_of) {
    const QString session_id = insert_record(session, ScanSession::table(),
                                             {{"started_at", utc_microsecond_stamp(now_utc())},
                                              {"status", "COMPLETED"}})["id"]
                                   .toString();
    const QByteArray session_bytes = session_id.toLatin1();
    RecordInserter inserter(
        session, FileRecord::table(),
        {"filename", "file_path", "extension", "file_size_bytes", "file_hash", "scan_session_id"});
    // With `rows` at zero or below, the loop is skipped and just the scan session is written.
    for (long i = 0; i < rows; ++i) {
        const QString path = path_of(i);
        const QByteArray path_bytes = path.toUtf8();
        const QByteArray name = path_name(path).toUtf8();
        const QByteArray extension = to_lower(path_suffix(path)).toUtf8();
        // The row number in hexadecimal, padded to 64 digits: row 255 gives 62 zeros and "ff".
        // Numbering restarts at zero on each call, so a second call repeats the digests.
        const QByteArray digest = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')).toLatin1();
        // The positions follow the column list given to the inserter, from 0 for filename to 5 for
        // scan_session_id; reordering one means reordering the other.
        inserter.set_text(0, name);
        inserter.set_text(1, path_bytes);
        inserter.set_text(2, extension);
        inserter.set_integer(3, 30000);
        inserter.set_text(4, digest);
        inserter.set_text(5, session_bytes);
        inserter.insert(new_uuid().toLatin1());
    }
}

} // namespace vq::bench
