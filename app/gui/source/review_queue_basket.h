#pragma once

#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace vq {

class DatabaseManager;

// Hands the files of review queue entries to the floppy basket; the map carries success, message
// and added_count.
using FloppyBasketHandOff = std::function<QVariantMap(const QStringList& record_ids)>;

// The files of the ACTIVE entries among `record_ids` into the floppy basket with the source
// "Review Queue" and no notes, each file in its own unit of work; a file already in the basket
// keeps its entry, which then names the review queue (and counts as added).
QVariantMap hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                       const QStringList& record_ids);

} // namespace vq
