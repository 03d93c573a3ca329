/*
 * Passes review queue record ids on to a floppy basket service that is built for this one call.
 */
#include "app/gui/source/review_queue_basket.h"

namespace vq {

FloppyBasketCountResult hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                                   const QStringList& record_ids) {
    return FloppyBasketService(database).add_review_queue_records_to_floppy_basket(record_ids);
}

} // namespace vq
