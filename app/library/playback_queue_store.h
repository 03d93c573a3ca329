#pragma once

#include "app/library/organized_library_file.h"

#include <QString>
#include <optional>
#include <vector>

// playback_queue_items, the ordered list of Organized Library files to hear one after another.
// This store is its only writer; rows are never deleted. Visible rows ("ACTIVE", "PLAYED") are
// kept numbered 1..n in queue order; hidden rows keep the position they had.
namespace vq {

class DatabaseManager;

inline const QString ACTIVE_STATUS = QStringLiteral("ACTIVE");
inline const QString PLAYED_STATUS = QStringLiteral("PLAYED");
inline const QString REMOVED_STATUS = QStringLiteral("REMOVED");
inline const QString CLEARED_STATUS = QStringLiteral("CLEARED");
inline const QString SOURCE_ORGANIZED_LIBRARY = QStringLiteral("ORGANIZED_LIBRARY");

struct PlaybackQueueItem {
    QString id;
    qint64 queue_position = 0;
    QString file_path;
    QString filename;
    QString source;
    QString status;
    QString created_at;
    QString updated_at;
};

struct PlaybackQueueAddResult {
    bool added = false; // false when the file was waiting already
    qint64 active_count = 0;
};

struct PlaybackQueueResetPlayedResult {
    qint64 reset_count = 0;
    qint64 skipped_count = 0;
};

struct PlaybackQueueAddSummary {
    qint64 processed_count = 0;
    qint64 added_count = 0;
    qint64 already_existing_count = 0;
    qint64 failed_count = 0;
    qint64 active_queue_count = 0;
};

class PlaybackQueueStore {
public:
    explicit PlaybackQueueStore(DatabaseManager& database) : database_(database) {}

    void ensure_playback_queue_schema();

    // Appends the record's file key unless it is waiting already (only file_path and filename
    // are read).
    PlaybackQueueAddResult add_organized_file_to_playback_queue(const OrganizedLibraryFile& record);
    // Adds each record in order, all in one transaction with a savepoint per record: a failing
    // record counts as failed and the next one is tried. When another writer holds the lock
    // (waited out once) or the transaction is lost, nothing is written and every record counts
    // as failed. Every record counts as processed. Never throws for a single record's failure.
    PlaybackQueueAddSummary
    add_organized_files_to_playback_queue(const std::vector<OrganizedLibraryFile>& records);

    // Renumber first, then the rows in queue order.
    std::vector<PlaybackQueueItem> get_visible_playback_queue_items();
    std::vector<PlaybackQueueItem> get_active_playback_queue_items();
    std::optional<PlaybackQueueItem> get_next_active_playback_queue_item();
    qint64 get_active_playback_queue_count();
    // The largest visible position plus 1; 1 for an empty queue.
    qint64 get_next_queue_position();
    std::optional<PlaybackQueueItem> get_active_item_by_path(const QString& file_key);
    // Gives the visible rows positions 1..n; returns how many rows it wrote.
    int normalize_visible_playback_queue_positions();

    // Swaps the item with its visible neighbour; `direction` is "up" or "down".
    bool move_visible_playback_queue_item(const QString& item_id, const QString& direction);
    bool move_active_playback_queue_item(const QString& item_id, const QString& direction);
    bool mark_playback_queue_item_played(const QString& item_id);
    bool remove_playback_queue_item(const QString& item_id);
    // Changes an "ACTIVE" row only / an "ACTIVE" or "PLAYED" row; renumbers afterwards.
    bool set_active_playback_queue_item_status(const QString& item_id, const QString& status);
    bool set_visible_playback_queue_item_status(const QString& item_id, const QString& status);
    // Puts played rows back in place unless their file is waiting in another row.
    PlaybackQueueResetPlayedResult reset_played_playback_queue_items();
    // Hides every visible row as "CLEARED"; returns how many there were.
    qint64 clear_active_playback_queue();

private:
    std::vector<PlaybackQueueItem> renumbered_items(const QString& status_condition);
    bool set_status_where(const QString& item_id, const QString& status,
                          const QString& status_condition);

    DatabaseManager& database_;
};

} // namespace vq
