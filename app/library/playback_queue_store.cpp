/*
 * Keeps the playback queue in one table where playing, removing and clearing change a row's status
 * and delete nothing. Active rows are waiting; active and played rows together are the visible
 * queue and share one numbering from 1. Changes that can open a gap are followed by a renumbering,
 * and the listing calls renumber before they read, so reading the queue can also write. The
 * helpers that take a session work inside the caller's unit of work, while the store's own methods
 * open theirs.
 */
#include "app/library/playback_queue_store.h"

#include "app/core/path_text.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// item_from_row reads these columns by index, so a change in their order has to be made in both
// places.
const QString ITEM_COLUMNS =
    u"id, queue_position, file_path, filename, source, status, created_at, updated_at"_s;
// Played rows stay in the numbering, so a played item keeps its place between waiting ones. These
// conditions are spliced into the SQL as text.
const QString VISIBLE = u"status IN ('ACTIVE', 'PLAYED')"_s;
const QString WAITING = u"status = 'ACTIVE'"_s;
// Queue order; the row id last, so rows added in the same second keep their order.
const QString QUEUE_ORDER = u" ORDER BY queue_position ASC, created_at ASC, rowid ASC"_s;

PlaybackQueueItem item_from_row(const SqlRow& row) {
    return {row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toString(),
            row.at(3).toString(), row.at(4).toString(),   row.at(5).toString(),
            row.at(6).toString(), row.at(7).toString()};
}

QString now_stamp() {
    return utc_seconds_stamp(now_utc());
}

// Only waiting rows are searched: a file whose row was played, removed or cleared is not found and
// can be queued again.
std::optional<PlaybackQueueItem> active_item_by_path(Session& session, const QString& file_key) {
    const auto row =
        session.fetch_one(u"SELECT "_s + ITEM_COLUMNS + u" FROM playback_queue_items WHERE "_s +
                              WAITING + u" AND file_path = :path LIMIT 1"_s,
                          {{u"path"_s, file_key}});
    return row ? std::optional(item_from_row(*row)) : std::nullopt;
}

// Does not look for an existing row or choose a position; the caller settles both first. One stamp
// is bound to both time columns, so a new row starts with equal times.
void insert_waiting_row(Session& session, const QString& file_key, const QString& filename,
                        qint64 position) {
    const QString now = now_stamp();
    session.run(u"INSERT INTO playback_queue_items (id, queue_position, file_path, filename, "
                u"source, status, notes, created_at, updated_at) VALUES (:id, :position, "
                u":path, :filename, :source, 'ACTIVE', NULL, :now, :now)"_s,
                {{u"id"_s, new_uuid()},
                 {u"position"_s, position},
                 {u"path"_s, file_key},
                 {u"filename"_s, filename},
                 {u"source"_s, SOURCE_ORGANIZED_LIBRARY},
                 {u"now"_s, now}});
}

qint64 active_queue_count(Session& session) {
    return session.scalar(u"SELECT COUNT(*) FROM playback_queue_items WHERE "_s + WAITING)
        .toLongLong();
}

// One past the highest visible position: 1, 2 and 5 give 6, and an empty queue gives 0 + 1 = 1.
// Removed and cleared rows do not count, so their old positions do not push new items back.
qint64 next_queue_position(Session& session) {
    return session
               .scalar(
                   u"SELECT COALESCE(MAX(queue_position), 0) FROM playback_queue_items WHERE "_s +
                   VISIBLE)
               .toLongLong() +
           1;
}

} // namespace

void PlaybackQueueStore::ensure_playback_queue_schema() {
    ensure_runtime_table(database_, u"playback_queue_items"_s);
}

// The path is normalized once, and the same key serves the lookup and the insert. A file that is
// already waiting adds no row and returns false with the current count.
PlaybackQueueAddResult
PlaybackQueueStore::add_organized_file_to_playback_queue(const OrganizedLibraryFile& record) {
    ensure_playback_queue_schema();
    const QString key = normalize_file_path(record.file_path);
    if (get_active_item_by_path(key))
        return {false, get_active_playback_queue_count()};
    const qint64 position = get_next_queue_position();
    database_.session_scope(
        [&](Session& session) { insert_waiting_row(session, key, record.filename, position); });
    return {true, get_active_playback_queue_count()};
}

PlaybackQueueAddSummary PlaybackQueueStore::add_organized_files_to_playback_queue(
    const std::vector<OrganizedLibraryFile>& records) {
    PlaybackQueueAddSummary summary;
    try {
        ensure_playback_queue_schema();
        // One transaction, a savepoint per record: a failing record undoes only its own row.
        database_.session_scope([&](Session& session) {
            // 0 means not read yet, as real positions start at 1. It is read once inside the
            // transaction and then counted up, which spares a MAX query per record; if that read
            // fails, the next record tries again.
            qint64 position = 0;
            for (const OrganizedLibraryFile& record : records) {
                ++summary.processed_count;
                try {
                    session.savepoint([&] {
                        if (position == 0)
                            position = next_queue_position(session);
                        const QString key = normalize_file_path(record.file_path);
                        // The lookup runs in the same transaction and sees rows added earlier in
                        // the batch. For A, A, B on an empty queue, A gets position 1, the second
                        // A counts as existing and B gets position 2.
                        if (active_item_by_path(session, key)) {
                            ++summary.already_existing_count;
                            return;
                        }
                        insert_waiting_row(session, key, record.filename, position);
                        // Reached only after the insert succeeded, so a failing record uses up no
                        // position and is not counted as added.
                        ++position;
                        ++summary.added_count;
                    });
                } catch (const std::exception&) {
                    // With the transaction gone, the remaining records could no longer be undone
                    // together, so the error goes on to the outer handler.
                    if (!session.in_transaction())
                        throw;
                    ++summary.failed_count;
                }
            }
            summary.active_queue_count = active_queue_count(session);
        });
    } catch (const std::exception&) {
        // Another writer held the lock (waited out once), or SQLite ended the transaction:
        // nothing was written, so every record counts as failed.
        const auto count = static_cast<qint64>(records.size());
        // The counters reached so far describe rows that were undone, so the summary is replaced
        // as a whole. The queue count is read in a new unit of work, and an error there reaches
        // the caller.
        summary = {count, 0, 0, count, get_active_playback_queue_count()};
    }
    return summary;
}

// The condition goes into the SQL as text, so pass only the constants above. Numbering covers the
// visible rows, so a list of waiting items can have gaps: with the second of three items played,
// it returns positions 1 and 3.
std::vector<PlaybackQueueItem>
PlaybackQueueStore::renumbered_items(const QString& status_condition) {
    ensure_playback_queue_schema();
    normalize_visible_playback_queue_positions();
    return database_.session_scope([&](Session& session) {
        std::vector<PlaybackQueueItem> items;
        session.for_each_row(u"SELECT "_s + ITEM_COLUMNS + u" FROM playback_queue_items WHERE "_s +
                                 status_condition + QUEUE_ORDER,
                             {}, [&](const SqlRow& row) { items.push_back(item_from_row(row)); });
        return items;
    });
}

std::vector<PlaybackQueueItem> PlaybackQueueStore::get_visible_playback_queue_items() {
    return renumbered_items(VISIBLE);
}

std::vector<PlaybackQueueItem> PlaybackQueueStore::get_active_playback_queue_items() {
    return renumbered_items(WAITING);
}

// Takes the waiting item with the lowest position, passing over played rows that stand before it.
std::optional<PlaybackQueueItem> PlaybackQueueStore::get_next_active_playback_queue_item() {
    auto items = get_active_playback_queue_items();
    if (items.empty())
        return std::nullopt;
    return std::move(items.front());
}

qint64 PlaybackQueueStore::get_active_playback_queue_count() {
    ensure_playback_queue_schema();
    return database_.session_scope(active_queue_count);
}

qint64 PlaybackQueueStore::get_next_queue_position() {
    ensure_playback_queue_schema();
    return database_.session_scope(next_queue_position);
}

// Compares the key as given, so it has to be normalized already, as the rows are stored.
std::optional<PlaybackQueueItem>
PlaybackQueueStore::get_active_item_by_path(const QString& file_key) {
    ensure_playback_queue_schema();
    return database_.session_scope(
        [&](Session& session) { return active_item_by_path(session, file_key); });
}

// Renumbers the visible rows 1, 2, 3 and so on in queue order and returns how many rows were
// written. Positions 1, 3, 3, 7 become 1, 2, 3, 4 with two writes, for the second and fourth row.
int PlaybackQueueStore::normalize_visible_playback_queue_positions() {
    ensure_playback_queue_schema();
    const QString now = now_stamp();
    return database_.session_scope([&](Session& session) {
        // Collected in full before the updates, which change the very column the query sorts by.
        std::vector<std::pair<QString, qint64>> rows;
        session.for_each_row(u"SELECT id, queue_position FROM playback_queue_items WHERE "_s +
                                 VISIBLE + QUEUE_ORDER,
                             {}, [&](const SqlRow& row) {
                                 rows.emplace_back(row.at(0).toString(), row.at(1).toLongLong());
                             });
        int written = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto wanted = static_cast<qint64>(i + 1);
            // A row already in place is not written, so its updated_at keeps the time of the last
            // real change.
            if (rows[i].second == wanted)
                continue;
            written +=
                session.run(u"UPDATE playback_queue_items SET queue_position = :position, "
                            u"updated_at = :now WHERE id = :id AND "_s +
                                VISIBLE,
                            {{u"position"_s, wanted}, {u"now"_s, now}, {u"id"_s, rows[i].first}});
        }
        return written;
    });
}

bool PlaybackQueueStore::move_visible_playback_queue_item(const QString& item_id,
                                                          const QString& direction) {
    // Makes the positions distinct before the swap; two rows sharing one position would swap equal
    // numbers and not move. It runs even when the direction then proves unknown.
    normalize_visible_playback_queue_positions();
    if (direction != u"up"_s && direction != u"down"_s)
        return false;
    const QString now = now_stamp();
    const bool moved = database_.session_scope([&](Session& session) {
        std::vector<std::pair<QString, qint64>> rows;
        session.for_each_row(u"SELECT id, queue_position FROM playback_queue_items WHERE "_s +
                                 VISIBLE + QUEUE_ORDER,
                             {}, [&](const SqlRow& row) {
                                 rows.emplace_back(row.at(0).toString(), row.at(1).toLongLong());
                             });
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const auto& row) { return row.first == item_id; });
        if (found == rows.end())
            return false;
        const auto index = found - rows.begin();
        // Signed, so moving the first item up gives -1, which the range check below turns into
        // false, as it does one past the last item.
        const auto neighbour = direction == u"up"_s ? index - 1 : index + 1;
        if (neighbour < 0 || neighbour >= static_cast<qsizetype>(rows.size()))
            return false;
        const auto& other = rows[static_cast<size_t>(neighbour)];
        const QString swap =
            u"UPDATE playback_queue_items SET queue_position = :position, updated_at = :now "
            u"WHERE id = :id"_s;
        // Both updates use the positions read before the swap: an item at 3 moved up gets 2, and
        // its neighbour gets 3. Sharing one unit of work, they are stored together or not at all.
        session.run(swap,
                    {{u"position"_s, other.second}, {u"now"_s, now}, {u"id"_s, found->first}});
        session.run(swap,
                    {{u"position"_s, found->second}, {u"now"_s, now}, {u"id"_s, other.first}});
        return true;
    });
    if (moved)
        normalize_visible_playback_queue_positions();
    return moved;
}

// Waiting and played items share one order, so this is the same move: a played item can be moved,
// and a step can pass over a played neighbour.
bool PlaybackQueueStore::move_active_playback_queue_item(const QString& item_id,
                                                         const QString& direction) {
    return move_visible_playback_queue_item(item_id, direction);
}

// The condition is part of the update, so a row in another state is left alone and the result is
// false. The renumbering closes the gap left by an item that is no longer visible: after the
// second of three is removed, the third becomes 2.
bool PlaybackQueueStore::set_status_where(const QString& item_id, const QString& status,
                                          const QString& status_condition) {
    ensure_playback_queue_schema();
    const QString now = now_stamp();
    const int changed = database_.session_scope([&](Session& session) {
        return session.run(u"UPDATE playback_queue_items SET status = :status, updated_at = :now "
                           u"WHERE id = :id AND "_s +
                               status_condition,
                           {{u"status"_s, status}, {u"now"_s, now}, {u"id"_s, item_id}});
    });
    normalize_visible_playback_queue_positions();
    return changed > 0;
}

bool PlaybackQueueStore::set_active_playback_queue_item_status(const QString& item_id,
                                                               const QString& status) {
    return set_status_where(item_id, status, WAITING);
}

bool PlaybackQueueStore::set_visible_playback_queue_item_status(const QString& item_id,
                                                                const QString& status) {
    return set_status_where(item_id, status, VISIBLE);
}

// Works on a waiting item only, so a second call for the same item returns false. The played row
// stays visible and keeps its place.
bool PlaybackQueueStore::mark_playback_queue_item_played(const QString& item_id) {
    return set_active_playback_queue_item_status(item_id, PLAYED_STATUS);
}

// Takes waiting and played items alike.
bool PlaybackQueueStore::remove_playback_queue_item(const QString& item_id) {
    return set_visible_playback_queue_item_status(item_id, REMOVED_STATUS);
}

PlaybackQueueResetPlayedResult PlaybackQueueStore::reset_played_playback_queue_items() {
    ensure_playback_queue_schema();
    const QString now = now_stamp();
    PlaybackQueueResetPlayedResult result;
    database_.session_scope([&](Session& session) {
        std::vector<std::pair<QString, QString>> played;
        session.for_each_row(u"SELECT id, file_path FROM playback_queue_items WHERE "
                             u"status = 'PLAYED'"_s +
                                 QUEUE_ORDER,
                             {}, [&](const SqlRow& row) {
                                 played.emplace_back(row.at(0).toString(), row.at(1).toString());
                             });
        for (const auto& [id, path] : played) {
            // Asked again for each row, because a reset earlier in this loop can have made the
            // path wait already: of two played rows with one path, the first is reset and the
            // second skipped. This keeps a reset from making a second waiting row for a path.
            const bool waiting = session
                                     .fetch_one(u"SELECT 1 FROM playback_queue_items WHERE "_s +
                                                    WAITING + u" AND file_path = :path LIMIT 1"_s,
                                                {{u"path"_s, path}})
                                     .has_value();
            if (waiting) {
                ++result.skipped_count;
                continue;
            }
            result.reset_count +=
                session.run(u"UPDATE playback_queue_items SET status = 'ACTIVE', updated_at = :now "
                            u"WHERE id = :id AND status = 'PLAYED'"_s,
                            {{u"now"_s, now}, {u"id"_s, id}});
        }
    });
    normalize_visible_playback_queue_positions();
    return result;
}

// Clears played items as well as waiting ones and returns how many there were. No renumbering
// follows, since no visible row is left, and the next item added starts at 1.
qint64 PlaybackQueueStore::clear_active_playback_queue() {
    ensure_playback_queue_schema();
    const QString now = now_stamp();
    return database_.session_scope([&](Session& session) {
        // Counted before the update, after which no row would match the condition.
        const qint64 visible =
            session.scalar(u"SELECT COUNT(*) FROM playback_queue_items WHERE "_s + VISIBLE)
                .toLongLong();
        session.run(u"UPDATE playback_queue_items SET status = 'CLEARED', updated_at = :now "
                    u"WHERE "_s +
                        VISIBLE,
                    {{u"now"_s, now}});
        return visible;
    });
}

} // namespace vq
