/*
 * Keeps the floppy basket as rows of floppy_basket_items and assigns them to disks. Files enter
 * through two helpers, one that looks up the files table and one that follows a Library Organizer
 * copy action; single and batch adds share them, and the caller supplies the session, so the
 * caller decides the transaction. An add writes a row without a disk, and packing later fills in
 * disk and position for the ACTIVE rows, so a row added after a pack has no disk until the next
 * one. Removing and clearing change the status and leave the row in the table.
 */
#include "app/floppy/floppy_basket_service.h"

#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/floppy/floppy_disk_packing.h"
#include "app/organizer/copy_job_queries.h"

#include <QFileInfo>
#include <QSet>
#include <exception>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// item_from_row reads these columns by position, so a column added, dropped or moved here needs
// the same change in its indexes.
const QString ITEM_COLUMNS =
    u"id, file_id, file_path, filename, file_size_bytes, source, status, disk_number, "
    u"disk_position, notes, created_at, updated_at"_s;
// In SQLite "x IS NULL" is 0 or 1, so sorting on it first puts rows without a disk last; a plain
// ascending sort would put NULL first. Disks 2, NULL, 1 come out as 1, 2, NULL.
const QString ITEM_ORDER =
    u" ORDER BY disk_number IS NULL, disk_number, disk_position IS NULL, disk_position, "
    u"filename"_s;
const QString ORGANIZED_NOTES_PREFIX =
    u"Added from Organized Library target copy. Library Organizer action: "_s;
const QString ADDED_MESSAGE = u"File added to the floppy basket."_s;
const QString UPDATED_MESSAGE = u"File is already in the floppy basket. Existing entry updated."_s;

// An absent text becomes an empty QVariant, which is bound as NULL, so "no notes" stays distinct
// from notes that are an empty string.
QVariant nullable(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// toLongLong would turn NULL into 0, so the null test comes first; otherwise a row not yet packed
// would seem to be on disk 0.
std::optional<qint64> optional_number(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

// The indexes follow ITEM_COLUMNS, and the braces fill FloppyBasketItem in its declared order;
// both orders must stay in step.
FloppyBasketItem item_from_row(const SqlRow& row) {
    const QVariant notes = row.at(9);
    return {row.at(0).toString(),
            row.at(1).toString(),
            row.at(2).toString(),
            row.at(3).toString(),
            row.at(4).toLongLong(),
            row.at(5).toString(),
            row.at(6).toString(),
            optional_number(row.at(7)),
            optional_number(row.at(8)),
            notes.isNull() ? std::nullopt : std::optional<QString>(notes.toString()),
            row.at(10).toString(),
            row.at(11).toString()};
}

QString now_stamp() {
    return iso_utc_stamp(now_utc());
}

FloppyBasketAddResult add_failure(const QString& message) {
    return {false, message, std::nullopt, false};
}

// Runs inside the caller's session and opens no transaction of its own, which lets the review
// queue batch wrap each call in a savepoint. A path that is not indexed is refused before anything
// is written.
FloppyBasketAddResult add_indexed_file(Session& session, const QString& file_path,
                                       const QString& source, const std::optional<QString>& notes) {
    const QString now = now_stamp();
    const auto file = session.fetch_one(u"SELECT id, filename, file_path, file_size_bytes FROM "
                                        u"files WHERE file_path = :path LIMIT 1"_s,
                                        {{u"path"_s, file_path}});
    if (!file)
        return add_failure(u"File not found in database."_s);
    const QString file_id = file->at(0).toString();
    const QString filename = file->at(1).toString();
    const QString indexed_path = file->at(2).toString();
    // The match is by file id and only among ACTIVE rows, so a file that was removed earlier gets
    // a fresh row and its REMOVED row stays as it was.
    const auto waiting = session.fetch_one(u"SELECT id FROM floppy_basket_items WHERE "
                                           u"file_id = :file_id AND status = 'ACTIVE' LIMIT 1"_s,
                                           {{u"file_id"_s, file_id}});
    if (waiting) {
        const QString id = waiting->at(0).toString();
        // Only source, notes and the time change; the row keeps its stored path, size and disk
        // place. Notes are replaced even when none are given, so adding a file again without notes
        // clears the old ones.
        session.run(
            u"UPDATE floppy_basket_items SET source = :source, notes = :notes, "
            u"updated_at = :now WHERE id = :id"_s,
            {{u"source"_s, source}, {u"notes"_s, nullable(notes)}, {u"now"_s, now}, {u"id"_s, id}});
        return FloppyBasketAddResult{true, UPDATED_MESSAGE,
                                     FloppyBasketRecord{id, file_id, filename, indexed_path}, true};
    }
    const QString id = new_uuid();
    // Disk and position start as NULL until the basket is packed. The single :now fills both
    // created_at and updated_at, so they are equal on a new row.
    session.run(u"INSERT INTO floppy_basket_items (id, file_id, file_path, filename, "
                u"file_size_bytes, source, status, disk_number, disk_position, notes, "
                u"created_at, updated_at) VALUES (:id, :file_id, :path, :filename, :size, "
                u":source, 'ACTIVE', NULL, NULL, :notes, :now, :now)"_s,
                {{u"id"_s, id},
                 {u"file_id"_s, file_id},
                 {u"path"_s, indexed_path},
                 {u"filename"_s, filename},
                 {u"size"_s, file->at(3).toLongLong()},
                 {u"source"_s, source},
                 {u"notes"_s, nullable(notes)},
                 {u"now"_s, now}});
    return FloppyBasketAddResult{true, ADDED_MESSAGE,
                                 FloppyBasketRecord{id, file_id, filename, indexed_path}, false};
}

// Every refusal returns before the first write, so a batch can count it as failed with nothing to
// undo. The row gets the source file id of the copy action but the path of the organized copy.
FloppyBasketAddResult add_organized_file(Session& session, const OrganizedLibraryFile& file) {
    const QString path = strip(file.file_path);
    if (path.isEmpty())
        return add_failure(u"Organized Library file path is empty."_s);
    // The expanded path serves only the check on disk and the fallback size; the action lookup and
    // the stored row use the trimmed path as given, with any ~ still in it.
    const QFileInfo on_disk(expand_user(path));
    if (!on_disk.isFile())
        return add_failure(u"Organized Library file not found on disk."_s);
    const auto action = get_copied_organizer_action_for_target_path(session, path);
    if (!action)
        return add_failure(
            u"No copied Library Organizer action was found for this Organized Library file."_s);
    const QString file_id = strip(action->file_id);
    if (file_id.isEmpty())
        return add_failure(u"The copied Library Organizer action has no source file id."_s);

    // The name falls back in steps: the one given, then the action's target name, then the last
    // part of the path. A name of blanks counts as empty because it is trimmed first.
    QString filename = strip(file.filename);
    if (filename.isEmpty())
        filename = strip(action->target_filename);
    if (filename.isEmpty())
        filename = path_name(path);
    // The size recorded by the action wins, even when it is 0; the size on disk is used only when
    // the action has none.
    const qint64 size = action->target_size_bytes.value_or(on_disk.size());
    const QString notes = ORGANIZED_NOTES_PREFIX + action->id;
    const QString now = now_stamp();
    const SqlParams values{{u"file_id"_s, file_id},
                           {u"path"_s, path},
                           {u"filename"_s, filename},
                           {u"size"_s, size},
                           {u"source"_s, BASKET_SOURCE_ORGANIZED_LIBRARY},
                           {u"notes"_s, notes},
                           {u"now"_s, now}};

    // A row can match by file id or by path, and two different rows may match at once. The
    // comparison in ORDER BY yields 1 or 0, so descending order prefers the file id: if row A
    // matches only the path and row B the id, B is updated and A is left alone.
    const auto waiting = session.fetch_one(
        u"SELECT id FROM floppy_basket_items WHERE status = 'ACTIVE' AND (file_id = :file_id "
        u"OR file_path = :path) ORDER BY file_id = :file_id DESC LIMIT 1"_s,
        {{u"file_id"_s, file_id}, {u"path"_s, path}});
    if (waiting) {
        const QString id = waiting->at(0).toString();
        // The UPDATE has no :file_id placeholder, so that key is dropped from the copy of the
        // shared values and :id is added; the row's stored file_id stays unchanged.
        SqlParams update = values;
        update.insert(u"id"_s, id);
        update.remove(u"file_id"_s);
        session.run(u"UPDATE floppy_basket_items SET file_path = :path, filename = :filename, "
                    u"file_size_bytes = :size, source = :source, notes = :notes, "
                    u"updated_at = :now WHERE id = :id"_s,
                    update);
        return FloppyBasketAddResult{true, UPDATED_MESSAGE,
                                     FloppyBasketRecord{id, file_id, filename, path}, true};
    }
    const QString id = new_uuid();
    SqlParams insert = values;
    insert.insert(u"id"_s, id);
    session.run(u"INSERT INTO floppy_basket_items (id, file_id, file_path, filename, "
                u"file_size_bytes, source, status, disk_number, disk_position, notes, "
                u"created_at, updated_at) VALUES (:id, :file_id, :path, :filename, :size, "
                u":source, 'ACTIVE', NULL, NULL, :notes, :now, :now)"_s,
                insert);
    return FloppyBasketAddResult{true, ADDED_MESSAGE,
                                 FloppyBasketRecord{id, file_id, filename, path}, false};
}

// Takes the open session so that a batch counts its own adds before they are committed.
qint64 active_basket_count(Session& session) {
    return session.scalar(u"SELECT COUNT(*) FROM floppy_basket_items WHERE status = 'ACTIVE'"_s)
        .toLongLong();
}

} // namespace

FloppyBasketAddResult
FloppyBasketService::add_file_to_floppy_basket(const QString& file_path, const QString& source,
                                               const std::optional<QString>& notes) {
    return database_.session_scope(
        [&](Session& session) { return add_indexed_file(session, file_path, source, notes); });
}

FloppyBasketCountResult
FloppyBasketService::add_review_queue_records_to_floppy_basket(const QStringList& record_ids) {
    if (record_ids.isEmpty())
        return {false, u"No review queue records selected."_s, 0};
    qint64 added = 0;
    // Holds a database error until session_scope has returned normally. Letting it escape from the
    // lambda would undo the earlier adds, which are meant to stay.
    std::exception_ptr stopped;
    // One transaction for the whole batch; an error keeps the adds before it and ends the run.
    database_.session_scope([&](Session& session) {
        // Repeated ids are looked up once, and ids that are unknown or no longer ACTIVE are
        // skipped without an error. For ids a, a, b with b inactive, only the path of a is added.
        QStringList paths;
        QSet<QString> seen;
        for (const QString& id : record_ids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const auto row = session.fetch_one(u"SELECT file_path FROM review_queue_records "
                                               u"WHERE id = :id AND status = 'ACTIVE'"_s,
                                               {{u"id"_s, id}});
            if (row)
                paths.append(row->at(0).toString());
        }
        for (const QString& path : std::as_const(paths)) {
            try {
                // The savepoint undoes the partial writes of the failing file alone. A refusal,
                // such as a path that is not indexed, throws nothing: it is just not counted and
                // the loop goes on. An entry that was already there and got updated does count.
                session.savepoint([&] {
                    if (add_indexed_file(session, path, BASKET_SOURCE_REVIEW_QUEUE, std::nullopt)
                            .success)
                        ++added;
                });
            } catch (...) {
                stopped = std::current_exception();
                return;
            }
        }
    });
    if (stopped)
        std::rethrow_exception(stopped);
    // Success means the run reached its end; the count can still be 0 when no id led to an indexed
    // file.
    return {true, u"Selected review queue files added to the floppy basket."_s, added};
}

FloppyBasketAddResult
FloppyBasketService::add_organized_file_to_floppy_basket(const OrganizedLibraryFile& file) {
    return database_.session_scope(
        [&](Session& session) { return add_organized_file(session, file); });
}

FloppyBasketAddSummary FloppyBasketService::add_organized_files_to_floppy_basket(
    const std::vector<OrganizedLibraryFile>& files) {
    FloppyBasketAddSummary summary;
    try {
        // One transaction, a savepoint per file: a failing file undoes only its own writes.
        database_.session_scope([&](Session& session) {
            for (const OrganizedLibraryFile& file : files) {
                ++summary.processed_count;
                try {
                    FloppyBasketAddResult result;
                    session.savepoint([&] { result = add_organized_file(session, file); });
                    if (!result.success)
                        ++summary.failed_count;
                    else if (result.was_existing)
                        ++summary.already_existing_count;
                    else
                        ++summary.added_count;
                } catch (const std::exception&) {
                    // A failure inside the savepoint normally leaves the outer transaction open,
                    // and the loop can go on. If the transaction itself is gone, the earlier adds
                    // are gone too, so the error is passed to the outer handler, which replaces
                    // the whole summary.
                    if (!session.in_transaction())
                        throw;
                    ++summary.failed_count;
                }
            }
            summary.active_basket_count = active_basket_count(session);
        });
    } catch (const std::exception&) {
        // Another writer held the lock, or SQLite ended the transaction: nothing was written, so
        // every file counts as failed; the wait for the lock was spent once.
        const auto count = static_cast<qint64>(files.size());
        // Overwrites whatever the loop had counted so far, in the order processed, added,
        // existing, failed, active. Three files give 3, 0, 0, 3 and the current count, read in a
        // new session because the failed one has ended.
        summary = {count, 0, 0, count, get_active_floppy_basket_count()};
    }
    return summary;
}

// The condition is joined into the SQL text, so it must be a fixed string from this class that
// uses :status, never outside input. A missing limit becomes -1, which SQLite reads as no limit.
std::vector<FloppyBasketItem> FloppyBasketService::read_items(const QString& condition,
                                                              const QString& status,
                                                              std::optional<int> limit) {
    std::vector<FloppyBasketItem> items;
    database_.session_scope([&](Session& session) {
        session.for_each_row(u"SELECT "_s + ITEM_COLUMNS + u" FROM floppy_basket_items WHERE "_s +
                                 condition + ITEM_ORDER + u" LIMIT :limit"_s,
                             {{u"status"_s, status}, {u"limit"_s, limit.value_or(-1)}},
                             [&items](const SqlRow& row) { items.push_back(item_from_row(row)); });
    });
    return items;
}

std::vector<FloppyBasketItem>
FloppyBasketService::get_floppy_basket_items(const QString& status, std::optional<int> limit) {
    return read_items(u"status = :status"_s, status, limit);
}

std::vector<FloppyBasketItem> FloppyBasketService::get_packed_floppy_basket_items() {
    return read_items(u"status = :status AND disk_number IS NOT NULL"_s, BASKET_STATUS_ACTIVE,
                      std::nullopt);
}

FloppyBasketSummary FloppyBasketService::get_floppy_basket_summary(const QString& status) {
    // An aggregate without GROUP BY returns one row even for an empty basket, so the row can be
    // read directly; SUM is NULL then, hence the COALESCE. COUNT(DISTINCT) skips NULL, so disks 1,
    // 1, 2, NULL count as 2.
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT COUNT(*), COALESCE(SUM(file_size_bytes), 0), "
                                 u"COUNT(DISTINCT disk_number) FROM floppy_basket_items "
                                 u"WHERE status = :status"_s,
                                 {{u"status"_s, status}});
    });
    return {row->at(0).toLongLong(), row->at(1).toLongLong(), row->at(2).toLongLong()};
}

qint64 FloppyBasketService::get_active_floppy_basket_count() {
    return database_
        .session_scope([](Session& session) {
            return session.scalar(
                u"SELECT COUNT(*) FROM floppy_basket_items WHERE status = 'ACTIVE'"_s);
        })
        .toLongLong();
}

FloppyBasketResult FloppyBasketService::remove_floppy_basket_item(const QString& item_id) {
    const QString now = now_stamp();
    const int changed = database_.session_scope([&](Session& session) {
        // The ACTIVE test makes a second removal of the same item change no row, which is then
        // reported as not found.
        return session.run(u"UPDATE floppy_basket_items SET status = 'REMOVED', updated_at = :now "
                           u"WHERE id = :id AND status = 'ACTIVE'"_s,
                           {{u"now"_s, now}, {u"id"_s, item_id}});
    });
    if (changed == 0)
        return {false, u"Active floppy basket item not found."_s};
    return {true, u"File removed from the floppy basket."_s};
}

FloppyBasketCountResult FloppyBasketService::clear_floppy_basket() {
    const QString now = now_stamp();
    const int changed = database_.session_scope([&](Session& session) {
        return session.run(u"UPDATE floppy_basket_items SET status = 'REMOVED', updated_at = :now "
                           u"WHERE status = 'ACTIVE'"_s,
                           {{u"now"_s, now}});
    });
    // Clearing an empty basket also succeeds, with a count of 0.
    return {true, u"Floppy basket cleared."_s, changed};
}

FloppyPackResult FloppyBasketService::pack_floppy_basket(qint64 capacity_bytes) {
    // Both checks come before the format lookup, which throws for a capacity it does not know;
    // here the caller gets a failed result instead.
    if (capacity_bytes <= 0)
        return {false, u"Invalid floppy capacity."_s, 0, 0};
    if (capacity_bytes != FLOPPY_720K_CAPACITY && capacity_bytes != FLOPPY_1440K_CAPACITY)
        return {false, u"Unsupported floppy capacity: %1"_s.arg(capacity_bytes), 0, 0};
    const Fat12Format& fat_format = get_fat12_format_for_capacity(capacity_bytes);
    const QString now = now_stamp();
    return database_.session_scope([&](Session& session) {
        QStringList ids;
        std::vector<qint64> sizes;
        // The sizes go to the planner largest first, and filename and rowid settle ties so that
        // the same rows give the same plan each time. Ids and sizes are collected completely
        // before any row is updated.
        session.for_each_row(u"SELECT id, file_size_bytes FROM floppy_basket_items WHERE "
                             u"status = 'ACTIVE' ORDER BY COALESCE(file_size_bytes, 0) DESC, "
                             u"filename, rowid"_s,
                             {}, [&](const SqlRow& row) {
                                 ids.append(row.at(0).toString());
                                 sizes.push_back(row.at(1).toLongLong());
                             });
        const FloppyPackPlan plan = plan_floppy_disks(sizes, fat_format);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // places has one entry per size in the same order, so index i refers to the same file
            // in ids, sizes and places.
            const FloppyDiskPlace& place = plan.places[static_cast<size_t>(i)];
            // A file too large for any disk gets NULL for both values, which also clears a place
            // left from an earlier pack; get_packed_floppy_basket_items then leaves it out.
            session.run(
                u"UPDATE floppy_basket_items SET disk_number = :disk, disk_position = "
                u":position, updated_at = :now WHERE id = :id"_s,
                {{u"disk"_s, place.disk_number ? QVariant(*place.disk_number) : QVariant()},
                 {u"position"_s, place.disk_position ? QVariant(*place.disk_position) : QVariant()},
                 {u"now"_s, now},
                 {u"id"_s, ids[i]}});
        }
        // Packing succeeds even when some files fit on no disk, so a caller that needs every file
        // placed must check oversized_count.
        return FloppyPackResult{true, u"Floppy basket packed."_s, plan.disk_count,
                                plan.oversized_count};
    });
}

} // namespace vq
