#pragma once

#include "app/library/organized_library_file.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// floppy_basket_items, the files the user wants on floppy disks: one ACTIVE row per file, removed
// rows kept as REMOVED. Each operation is one unit of work per database step; refusals come back
// as results with an English message, unexpected database errors are thrown.
namespace vq {

class DatabaseManager;

inline const QString BASKET_STATUS_ACTIVE = QStringLiteral("ACTIVE");
inline const QString BASKET_STATUS_REMOVED = QStringLiteral("REMOVED");
inline const QString BASKET_SOURCE_MANUAL = QStringLiteral("Manual");
inline const QString BASKET_SOURCE_REVIEW_QUEUE = QStringLiteral("Review Queue");
inline const QString BASKET_SOURCE_ORGANIZED_LIBRARY = QStringLiteral("Organized Library");
// The most rows a listing returns unless told otherwise (what the floppy creator shows).
inline constexpr int FLOPPY_BASKET_LIST_LIMIT = 5000;

struct FloppyBasketRecord {
    QString id;
    QString file_id;
    QString filename;
    QString file_path;
};

struct FloppyBasketAddResult {
    bool success = false;
    QString message;
    std::optional<FloppyBasketRecord> record; // none on failure
    bool was_existing = false;
};

struct FloppyBasketAddSummary {
    qint64 processed_count = 0;
    qint64 added_count = 0;
    qint64 already_existing_count = 0;
    qint64 failed_count = 0;
    qint64 active_basket_count = 0;
};

// added_count of a review-queue add, removed_count of a clear.
struct FloppyBasketCountResult {
    bool success = false;
    QString message;
    qint64 count = 0;
};

struct FloppyBasketResult {
    bool success = false;
    QString message;
};

struct FloppyBasketItem {
    QString id;
    QString file_id;
    QString file_path;
    QString filename;
    qint64 file_size_bytes = 0;
    QString source;
    QString status;
    std::optional<qint64> disk_number;
    std::optional<qint64> disk_position;
    std::optional<QString> notes;
    QString created_at;
    QString updated_at;
};

struct FloppyBasketSummary {
    qint64 item_count = 0;
    qint64 total_size_bytes = 0;
    qint64 assigned_disk_count = 0;
};

struct FloppyPackResult {
    bool success = false;
    QString message;
    qint64 disk_count = 0;
    qint64 oversized_count = 0;
};

class FloppyBasketService {
public:
    explicit FloppyBasketService(DatabaseManager& database) : database_(database) {}

    // The indexed `files` row at exactly this path; an ACTIVE entry of it only gets the new source
    // and notes.
    FloppyBasketAddResult add_file_to_floppy_basket(const QString& file_path,
                                                    const QString& source = BASKET_SOURCE_MANUAL,
                                                    const std::optional<QString>& notes = {});
    // The ACTIVE queue records among the ids, each added as add_file_to_floppy_basket does, in one
    // transaction; a database error ends the run there and is thrown (earlier adds stay).
    FloppyBasketCountResult
    add_review_queue_records_to_floppy_basket(const QStringList& record_ids);
    // A copy in the Organized Library (file_path and filename are read), found by its copy action.
    FloppyBasketAddResult add_organized_file_to_floppy_basket(const OrganizedLibraryFile& file);
    // Each file in order, all in one transaction with a savepoint per file: a failing one counts
    // as failed and the next follows. When another connection holds the write lock (waited out
    // once) or the transaction is lost, nothing is written and every file counts as failed.
    // Never throws for a single file.
    FloppyBasketAddSummary
    add_organized_files_to_floppy_basket(const std::vector<OrganizedLibraryFile>& files);

    // Disk order (rows without a disk last), then position, then filename.
    std::vector<FloppyBasketItem>
    get_floppy_basket_items(const QString& status = BASKET_STATUS_ACTIVE,
                            std::optional<int> limit = FLOPPY_BASKET_LIST_LIMIT);
    // Every ACTIVE row that has a disk, in disk and position order, without a limit.
    std::vector<FloppyBasketItem> get_packed_floppy_basket_items();
    FloppyBasketSummary get_floppy_basket_summary(const QString& status = BASKET_STATUS_ACTIVE);
    qint64 get_active_floppy_basket_count();
    FloppyBasketResult remove_floppy_basket_item(const QString& item_id);
    FloppyBasketCountResult clear_floppy_basket();

    // Assigns every ACTIVE row a disk and a place (plan_floppy_disks over the rows, largest first).
    FloppyPackResult pack_floppy_basket(qint64 capacity_bytes);

private:
    std::vector<FloppyBasketItem> read_items(const QString& condition, const QString& status,
                                             std::optional<int> limit);

    DatabaseManager& database_;
};

} // namespace vq
