#pragma once

#include "app/floppy/floppy_basket_service.h"

#include <QStringList>
#include <functional>

namespace vq {

class DatabaseManager;

// Hands the files of review queue entries to the floppy basket; the count is the files added.
using FloppyBasketHandOff = std::function<FloppyBasketCountResult(const QStringList& record_ids)>;

// The basket's review-queue add, as the page's hand-off.
FloppyBasketCountResult hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                                   const QStringList& record_ids);

} // namespace vq
