#pragma once

#include "app/database/sql.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// review_queue_records, the user's list of indexed source files to look at again. These
// operations are its only writers; rows are never deleted and a removed row never comes back.
namespace vq {

class DatabaseManager;

inline const QString REVIEW_QUEUE_ACTIVE = QStringLiteral("ACTIVE");
inline const QString REVIEW_QUEUE_REMOVED = QStringLiteral("REMOVED");
inline const QString REVIEW_REASON_MANUAL = QStringLiteral("Manual review");
inline const QString REVIEW_REASON_DEEP_ANALYSIS_FAILED = QStringLiteral("Deep analysis failed");
inline const QString REVIEW_SOURCE_SEARCH = QStringLiteral("Search");
inline const QString REVIEW_SOURCE_DEVICE = QStringLiteral("MIDI Files by Device");
inline const QString REVIEW_SOURCE_DEEP_FAILED = QStringLiteral("Deep Failed Files");
inline const QString REVIEW_SOURCE_FILE_DETAIL = QStringLiteral("File Detail");

// The queue row an add produced or refreshed.
struct ReviewQueueRecordRef {
    QString id;
    QString file_id;
    QString filename;
    QString file_path;
};

struct ReviewQueueAddResult {
    bool success = false;
    QString action; // "added", "updated" or "failed"
    QString message;
    std::optional<ReviewQueueRecordRef> record;
};

struct ReviewQueueChangeResult {
    bool success = false;
    QString message;
    qint64 removed_count = 0; // set by clear only
};

struct ReviewQueueAddSummary {
    qint64 processed_count = 0;
    qint64 added_count = 0;
    qint64 updated_count = 0;
    qint64 failed_count = 0;
    qint64 active_queue_count = 0;
};

class ReviewQueueStore {
public:
    explicit ReviewQueueStore(DatabaseManager& database) : database_(database) {}

    // Queues the `files` row with exactly this path, or refreshes its waiting entry's reason,
    // source and notes; one unit of work. Database errors are thrown.
    ReviewQueueAddResult add_file_to_review_queue(const QString& file_path,
                                                  const QString& reason = REVIEW_REASON_MANUAL,
                                                  const QString& source = REVIEW_SOURCE_FILE_DETAIL,
                                                  const std::optional<QString>& notes = {});
    // Rows of that status, newest first, with quality and device columns of their `files` row
    // (nulls when it is gone): the rows of the review queue table as the query returns them.
    SqlRows get_review_queue_records(const QString& status = REVIEW_QUEUE_ACTIVE, int limit = 500);
    qint64 get_review_queue_count(const QString& status = REVIEW_QUEUE_ACTIVE);
    ReviewQueueChangeResult remove_review_queue_record(const QString& record_id);
    ReviewQueueChangeResult clear_review_queue();

    // Adds each path in order (trimmed; a blank one counts as failed, not processed). A database
    // error ends the run at that path and reaches the caller; earlier paths stay added.
    ReviewQueueAddSummary add_file_paths_to_review_queue(const QStringList& file_paths,
                                                         const QString& reason,
                                                         const QString& source,
                                                         const std::optional<QString>& notes = {});

private:
    DatabaseManager& database_;
};

} // namespace vq
