#pragma once

#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace vq {

class DatabaseManager;

// Hands the files of review queue entries to the floppy basket; the map carries success, message
// and added_count.
using FloppyBasketHandOff = std::function<QVariantMap(const QStringList& record_ids)>;

// The basket's review-queue add, as the page's hand-off.
QVariantMap hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                       const QStringList& record_ids);

} // namespace vq
