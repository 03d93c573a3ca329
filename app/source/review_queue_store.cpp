/*
 * Turns each queue operation into SQL on review_queue_records, run inside a session scope of the
 * DatabaseManager. An add resolves the path through `files`, then refreshes the file's ACTIVE row
 * or inserts a new one, which is how a second ACTIVE row for the same file is avoided. Removing
 * and clearing change the status of ACTIVE rows only. The bulk add is a loop over the single add,
 * so its paths are separate units of work, and the queue is counted once they are done.
 */
#include "app/source/review_queue_store.h"

#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Keeps notes that were not given (a QVariant without a value) apart from notes given as empty
// text.
QVariant nullable(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

} // namespace

// The lookup, the check for a waiting entry and the write share one session scope; the choice
// between update and insert depends on what the two queries found.
ReviewQueueAddResult
ReviewQueueStore::add_file_to_review_queue(const QString& file_path, const QString& reason,
                                           const QString& source,
                                           const std::optional<QString>& notes) {
    const QString now = iso_utc_stamp(now_utc());
    return database_.session_scope([&](Session& session) {
        ReviewQueueAddResult result;
        const auto file = session.fetch_one(
            u"SELECT id, file_path, filename FROM files WHERE file_path = :path LIMIT 1"_s,
            {{u"path"_s, file_path}});
        // An unknown path is an ordinary result, not an exception: `record` stays empty and
        // nothing is written.
        if (!file) {
            result.action = u"failed"_s;
            result.message = u"File not found in database."_s;
            return result;
        }
        const QString file_id = file->at(0).toString();
        // Only ACTIVE rows count as waiting. A file whose entry was removed earlier gets a fresh
        // row with a new id, and the REMOVED row stays as it was.
        const auto waiting =
            session.fetch_one(u"SELECT id, file_id, filename, file_path FROM review_queue_records "
                              u"WHERE file_id = :file_id AND status = 'ACTIVE' LIMIT 1"_s,
                              {{u"file_id"_s, file_id}});
        result.success = true;
        if (waiting) {
            // created_at is left alone, so a refreshed entry keeps its place in the list, which
            // sorts by that column. The notes are replaced even when none are given, which clears
            // the earlier ones.
            session.run(u"UPDATE review_queue_records SET reason = :reason, source = :source, "
                        u"notes = :notes, updated_at = :now WHERE id = :id"_s,
                        {{u"reason"_s, reason},
                         {u"source"_s, source},
                         {u"notes"_s, nullable(notes)},
                         {u"now"_s, now},
                         {u"id"_s, waiting->at(0)}});
            result.action = u"updated"_s;
            result.message = u"File is already in the review queue. Existing entry updated."_s;
            result.record =
                ReviewQueueRecordRef{waiting->at(0).toString(), waiting->at(1).toString(),
                                     waiting->at(2).toString(), waiting->at(3).toString()};
            return result;
        }
        // ReviewQueueRecordRef takes the filename before the path, while the query on `files`
        // returns the path at 1 and the filename at 2; hence the crossed indexes.
        const ReviewQueueRecordRef added{new_uuid(), file_id, file->at(2).toString(),
                                         file->at(1).toString()};
        session.run(u"INSERT INTO review_queue_records (id, file_id, file_path, filename, reason, "
                    u"source, status, notes, created_at, updated_at) VALUES (:id, :file_id, "
                    u":file_path, :filename, :reason, :source, 'ACTIVE', :notes, :now, :now)"_s,
                    {{u"id"_s, added.id},
                     {u"file_id"_s, added.file_id},
                     {u"file_path"_s, added.file_path},
                     {u"filename"_s, added.filename},
                     {u"reason"_s, reason},
                     {u"source"_s, source},
                     {u"notes"_s, nullable(notes)},
                     {u"now"_s, now}});
        result.action = u"added"_s;
        result.message = u"File added to the review queue."_s;
        result.record = added;
        return result;
    });
}

// The LEFT JOIN keeps queue rows whose `files` row no longer exists. Entries with the same
// created_at are ordered by rowid, the higher one first.
SqlRows ReviewQueueStore::get_review_queue_records(const QString& status, int limit) {
    return database_.session_scope([&](Session& session) {
        return session.execute(
            u"SELECT q.id, q.file_id, q.filename, q.file_path, q.reason, q.source, q.status, "
            u"q.notes, q.created_at, q.updated_at, f.quality_score, f.deep_analysis_status, "
            u"f.yamaha_detected, f.roland_detected, f.korg_detected, f.xg_detected, "
            u"f.gs_detected, f.gm_detected FROM review_queue_records q "
            u"LEFT JOIN files f ON f.id = q.file_id WHERE q.status = :status "
            u"ORDER BY q.created_at DESC, q.rowid DESC LIMIT :limit"_s,
            {{u"status"_s, status}, {u"limit"_s, limit}});
    });
}

// Counts without the limit of the list: with 620 ACTIVE rows this gives 620, while the list
// returns 500 by default.
qint64 ReviewQueueStore::get_review_queue_count(const QString& status) {
    return database_
        .session_scope([&](Session& session) {
            return session.scalar(
                u"SELECT COUNT(*) FROM review_queue_records WHERE status = :status"_s,
                {{u"status"_s, status}});
        })
        .toLongLong();
}

// The status condition makes a repeated removal change no row, so updated_at keeps the time of the
// first one.
ReviewQueueChangeResult ReviewQueueStore::remove_review_queue_record(const QString& record_id) {
    const QString now = iso_utc_stamp(now_utc());
    const int changed = database_.session_scope([&](Session& session) {
        return session.run(u"UPDATE review_queue_records SET status = 'REMOVED', updated_at = :now "
                           u"WHERE id = :id AND status = 'ACTIVE'"_s,
                           {{u"now"_s, now}, {u"id"_s, record_id}});
    });
    // Zero covers both an unknown id and an entry that was already removed.
    if (changed == 0)
        return {false, u"Active review queue record not found."_s};
    return {true, u"File removed from the review queue."_s};
}

ReviewQueueChangeResult ReviewQueueStore::clear_review_queue() {
    const QString now = iso_utc_stamp(now_utc());
    const int changed = database_.session_scope([&](Session& session) {
        return session.run(u"UPDATE review_queue_records SET status = 'REMOVED', updated_at = :now "
                           u"WHERE status = 'ACTIVE'"_s,
                           {{u"now"_s, now}});
    });
    // Clearing an empty queue also succeeds, with a removed_count of 0.
    return {true, u"Review queue cleared."_s, changed};
}

// Blank paths raise only failed_count. For " /a.mid ", "", "/a.mid" and "/x.mid", where only
// /a.mid is indexed and not yet queued, the result is 3 processed, 1 added, 1 updated and 2
// failed.
ReviewQueueAddSummary
ReviewQueueStore::add_file_paths_to_review_queue(const QStringList& file_paths,
                                                 const QString& reason, const QString& source,
                                                 const std::optional<QString>& notes) {
    ReviewQueueAddSummary summary;
    for (const QString& raw_path : file_paths) {
        const QString path = strip(raw_path);
        if (path.isEmpty()) {
            ++summary.failed_count;
            continue;
        }
        ++summary.processed_count;
        const ReviewQueueAddResult result = add_file_to_review_queue(path, reason, source, notes);
        if (!result.success)
            ++summary.failed_count;
        else if (result.action == u"added"_s)
            ++summary.added_count;
        else
            ++summary.updated_count;
    }
    // Read after the loop, so it covers this run's additions as well as entries that were already
    // waiting.
    summary.active_queue_count = get_review_queue_count();
    return summary;
}

} // namespace vq
