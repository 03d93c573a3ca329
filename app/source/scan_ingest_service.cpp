/*
 * Walks a folder, picks out the files whose normalized path is not in the index yet, and inserts a
 * row for each one that can be read. The walk fills a DiscoveredFileList, and later steps refer to
 * files by their index in it. Worker threads prepare ids, path texts and digests from that list
 * while the calling thread writes them in batches, so the list must not change once preparation
 * has begun. The scan session row, the file rows and the session's completion belong to one
 * session scope. Progress goes to the caller's callback between the steps, and a stop request ends
 * the run with an exception.
 */
#include "app/source/scan_ingest_service.h"

#include "app/core/errors.h"
#include "app/core/ordered_pipeline.h"
#include "app/core/stop_token.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/record_base.h"
#include "app/shell/path_normalization_service.h"
#include "app/source/discovered_file_list.h"
#include "app/source/file_scanner_service.h"
#include "app/source/hash_service.h"

#include <QSet>
#include <cstdio>
#include <optional>
#include <vector>

namespace vq {

namespace {

// "/" normalizes to an empty text on POSIX; the folder it names is still the file-system root.
QString effective_root(const QString& configured, const QString& normalized) {
    // The configured text matters only when normalizing left nothing: "/" gives "/", while blank
    // text gives an empty result, which the callers treat as no folder at all.
    if (!normalized.isEmpty())
        return normalized;
    const QString cleaned = clean_user_path_text(configured);
    if (!cleaned.isEmpty() && cleaned.startsWith(u'/'))
        return QStringLiteral("/");
    return {};
}

// The callback is optional; without one the reports are dropped.
void send(const IngestProgressCallback& callback, const IngestProgress& progress) {
    if (callback)
        callback(progress);
}

const QString STOPPED = QStringLiteral("the index update was stopped");

// Loads the indexed paths below the root in one query, so that the check for each discovered file
// is a lookup in memory and not a query of its own.
QSet<QString> load_indexed_paths(DatabaseManager& database, const QString& root) {
    const QString sql = QStringLiteral("SELECT file_path FROM files WHERE ") +
                        sqlite_source_path_filter_sql(QStringLiteral("file_path"));
    const SqlParams params = sqlite_source_path_filter_params(root);
    return database.session_scope([&](Session& session) {
        QSet<QString> paths;
        for (const SqlRow& row : session.execute(sql, params)) {
            const QString path = row.at(0).toString();
            if (!path.isEmpty())
                paths.insert(path);
        }
        return paths;
    });
}

// The id is read from the row that insert_record returns. It is needed twice: as scan_session_id
// of each file row and to complete the session at the end.
QString insert_scan_session(Session& session, const QDateTime& started) {
    const SqlRow row = insert_record(session, ScanSession::table(),
                                     {{"started_at", utc_microsecond_stamp(started)},
                                      {"status", "RUNNING"},
                                      {"scanned_files_count", 0}});
    return row.value(QStringLiteral("id")).toString();
}

// `count` is the number of rows inserted by this run, not the number of files discovered.
void complete_scan_session(Session& session, const QString& id, const QDateTime& completed,
                           qint64 count) {
    update_record(session, ScanSession::table(), id,
                  {{"status", "COMPLETED"},
                   {"completed_at", utc_microsecond_stamp(completed)},
                   {"scanned_files_count", count}});
}

// A new file's row as the digest threads make it: everything but the time of its write. The
// name, suffix and size are bound from the discovered list itself.
struct PreparedFileRow {
    // A position in the DiscoveredFileList, not in the list of new files; the writer uses it to
    // fetch name, suffix and size.
    qsizetype discovered_index;
    QByteArray id;
    QByteArray file_path;
    QByteArray file_hash;
};

// Runs on the pipeline's worker threads and only reads the shared list. The digest is taken
// through the path as it was discovered, while the row stores the normalized text, the form that a
// later run compares against to recognize the file.
PreparedFileRow prepare_file_row(const DiscoveredFileList& discovered, qsizetype index) {
    const QString path = discovered.path_at(index);
    return PreparedFileRow{index, new_uuid().toLatin1(), normalize_user_path_text(path).toUtf8(),
                           HashService::hash_file(path).toLatin1()};
}

// Writes the prepared rows of one scan session; `enrichment_status` takes its insert default,
// PENDING.
class FileRowWriter {
public:
    // The discovered list is held by reference and must outlive the writer; the session id is
    // copied. The writer has to be used within the scope of the session it was given.
    FileRowWriter(Session& session, const DiscoveredFileList& discovered, const QString& session_id)
        : inserter_(session, FileRecord::table(), COLUMNS), discovered_(discovered),
          session_id_(session_id.toLatin1()) {}

    // Each pass sets all six columns before inserting, so no value carries over from the row
    // before. An empty vector writes nothing.
    void write(const std::vector<PreparedFileRow>& rows) {
        for (const PreparedFileRow& row : rows) {
            const qsizetype i = row.discovered_index;
            inserter_.set_text(FILENAME, discovered_.filename_utf8(i));
            inserter_.set_text(FILE_PATH, row.file_path);
            inserter_.set_text(EXTENSION, discovered_.extension_utf8(i));
            inserter_.set_integer(FILE_SIZE_BYTES, discovered_.size_at(i));
            inserter_.set_text(FILE_HASH, row.file_hash);
            inserter_.set_text(SCAN_SESSION_ID, session_id_);
            inserter_.insert(row.id);
        }
    }

private:
    // The enumerators are positions in COLUMNS, so both lists must keep the same order: FILE_HASH
    // is 4, and entry 4 of COLUMNS is "file_hash". A column added to one has to be added to the
    // other at the same place.
    enum Column { FILENAME, FILE_PATH, EXTENSION, FILE_SIZE_BYTES, FILE_HASH, SCAN_SESSION_ID };
    inline static const QStringList COLUMNS = {"filename",        "file_path", "extension",
                                               "file_size_bytes", "file_hash", "scan_session_id"};

    RecordInserter inserter_;
    const DiscoveredFileList& discovered_;
    QByteArray session_id_;
};

// The next prepared row, or nothing for a file that may not be read or that changed during every
// read: one such file must not keep the whole folder from being indexed. A file that vanished
// still fails the run.
std::optional<PreparedFileRow> next_unless_unreadable(OrderedPipeline<PreparedFileRow>& rows,
                                                      const DiscoveredFileList& discovered,
                                                      qsizetype index) {
    // An error raised while a row was being prepared surfaces here, on the writing thread. `index`
    // serves only the warning, so it must belong to the row that comes next.
    try {
        return rows.next();
    } catch (const Error& e) {
        if (e.kind() != "PermissionError" && e.kind() != HashService::CHANGING_FILE_ERROR)
            throw;
        std::fprintf(stderr, "Warning: skipped a file that could not be read: %s (%s)\n",
                     discovered.path_at(index).toUtf8().constData(),
                     error_text(e).toUtf8().constData());
        return std::nullopt;
    }
}

} // namespace

ScanIngestService::ScanIngestService(DatabaseManager& database) : database_(database) {}

QString ScanIngestService::normalize_source_root(const QString& text) {
    return normalize_user_path_text(text);
}

// Falls back to the root folder for "/" just as the ingest does, so both look at the same part of
// the index. Without a usable folder the answer is 0 and no query is run.
qint64 ScanIngestService::count_indexed_files_for_directory(const QString& root) const {
    const QString normalized = effective_root(root, normalize_source_root(root));
    if (normalized.isEmpty())
        return 0;
    const QString sql =
        sqlite_source_path_count_sql(QStringLiteral("files"), QStringLiteral("file_path"));
    const SqlParams params = sqlite_source_path_filter_params(normalized);
    return database_.session_scope(
        [&](Session& session) { return session.scalar(sql, params).toLongLong(); });
}

bool ScanIngestService::has_indexed_files_for_directory(const QString& root) const {
    return count_indexed_files_for_directory(root) > 0;
}

IngestResult ScanIngestService::ingest_directory(const QString& root,
                                                 const IngestProgressCallback& progress_callback,
                                                 const std::stop_token& stop) const {
    // Two forms of the root are kept: the normalized one is reported to the caller, the effective
    // one is walked and queried. For "/" they differ, an empty text against "/".
    const QString normalized_root = normalize_source_root(root);
    const QString walk_root = effective_root(root, normalized_root);
    send(progress_callback,
         {.phase = IngestPhase::Started, .counts = {.root_directory = normalized_root}});
    send(progress_callback, {.phase = IngestPhase::DiscoveryStarted});
    // Thrown only after the first two reports, so a caller sees the run start even when it fails
    // here.
    if (walk_root.isEmpty())
        throw Error("FileNotFoundError", root);
    DiscoveredFileList discovered;
    const ScanStats stats =
        FileScannerService::iter_scan_directory(walk_root, [&](ScannedFile&& file) {
            // A walk of a large collection takes long; closing must not wait for all of it.
            throw_if_stop_requested(stop, STOPPED);
            // Appended before the size is tested, so the reported count includes the current file.
            // The remainder after the last full interval is covered by DiscoveryFinished.
            discovered.append(file);
            if (discovered.size() % DISCOVERY_PROGRESS_INTERVAL == 0)
                send(progress_callback,
                     {.phase = IngestPhase::DiscoveryProgress,
                      .counts = {.discovered_count = qint64(discovered.size())}});
        });
    const qint64 discovered_count = discovered.size();
    send(progress_callback, {.phase = IngestPhase::DiscoveryFinished,
                             .counts = {.discovered_count = discovered_count}});

    // New files are those whose normalized path is not indexed yet, in discovery order.
    std::vector<qsizetype> new_files;
    {
        // The block ends the life of this set before hashing starts, so its memory is not held
        // through the long part of the run.
        const QSet<QString> indexed = load_indexed_paths(database_, walk_root);
        // Into an empty index every file is new, whatever its path text.
        for (qsizetype i = 0; i < discovered.size(); ++i) {
            // The test for an empty index comes first and spares a first scan from normalizing
            // each path here.
            if (indexed.isEmpty() ||
                !indexed.contains(normalize_user_path_text(discovered.path_at(i))))
                new_files.push_back(i);
        }
    }
    const qint64 new_count = static_cast<qint64>(new_files.size());
    const qint64 skipped = discovered_count - new_count;
    send(progress_callback,
         {.phase = IngestPhase::IndexingStarted,
          .counts = {.discovered_count = discovered_count, .skipped_existing_count = skipped},
          .new_count = new_count});

    qint64 inserted = 0;
    qint64 unreadable = 0;
    // Leaving this scope by an exception, such as a stop request, skips the completion at its end.
    // IndexingProgress reports are sent from inside it, so they describe work that is not finished
    // as a unit yet.
    database_.session_scope([&](Session& session) {
        const QString session_id = insert_scan_session(session, now_utc());
        FileRowWriter writer(session, discovered, session_id);
        // Digests, ids and path texts are made ahead on other threads; this thread only writes.
        // Room for two batches keeps those threads busy while a batch is written.
        OrderedPipeline<PreparedFileRow> prepared(
            new_count,
            [&](qsizetype k) {
                // `k` counts positions in new_files: with new_files holding 0, 3 and 4, k = 1
                // prepares discovered file 3. The loop below goes through new_files in the same
                // order, which keeps each row paired with its index.
                return prepare_file_row(discovered, new_files[static_cast<size_t>(k)]);
            },
            OrderedPipeline<PreparedFileRow>::default_thread_count(), 2 * BATCH_SIZE);
        std::vector<PreparedFileRow> batch;
        batch.reserve(BATCH_SIZE);
        qint64 done = 0;
        for (const qsizetype index : new_files) {
            throw_if_stop_requested(stop, STOPPED);
            std::optional<PreparedFileRow> row =
                next_unless_unreadable(prepared, discovered, index);
            // Counts unreadable files too, so done equals inserted plus unreadable and reaches
            // new_count at the end of a full run.
            ++done;
            if (row) {
                batch.push_back(*std::move(row));
                // Counted on entering the batch, not on writing, so a progress report can be ahead
                // of the written rows by less than one batch.
                ++inserted;
            } else {
                ++unreadable;
            }
            if (batch.size() == BATCH_SIZE) {
                writer.write(batch);
                // Keeps the reserved capacity, so the next batch needs no new allocation.
                batch.clear();
            }
            if (done % INDEX_PROGRESS_INTERVAL == 0)
                send(progress_callback, {.phase = IngestPhase::IndexingProgress,
                                         .counts = {.discovered_count = discovered_count,
                                                    .inserted_count = inserted,
                                                    .skipped_existing_count = skipped},
                                         .new_count = new_count,
                                         .processed_new_count = done});
        }
        // Writes the last, partly filled batch; it is empty when the inserted rows are a multiple
        // of BATCH_SIZE.
        writer.write(batch);
        complete_scan_session(session, session_id, now_utc(), inserted);
    });
    // The run's rows passed through the write-ahead log; do not leave it that large.
    database_.truncate_write_ahead_log();

    // The discovered files split into inserted, existing and unreadable ones: 1000 discovered with
    // 940 already indexed and 2 unreadable gives 58 inserted. The count of invalid names comes
    // separately, from the scanner's statistics.
    const IngestResult result{.root_directory = normalized_root,
                              .discovered_count = discovered_count,
                              .inserted_count = inserted,
                              .skipped_existing_count = skipped,
                              .skipped_invalid_name_count = stats.invalid_name_count,
                              .skipped_unreadable_count = unreadable};
    send(progress_callback, {.phase = IngestPhase::Completed, .counts = result});
    return result;
}

} // namespace vq
