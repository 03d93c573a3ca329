/*
 * Turns the basket service's typed result into the map the review queue page expects; the page
 * reads added_count by that exact key, so the names must stay in step.
 */
#include "app/gui/source/review_queue_basket.h"

#include "app/floppy/floppy_basket_service.h"

namespace vq {

QVariantMap hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                       const QStringList& record_ids) {
    const FloppyBasketCountResult added =
        FloppyBasketService(database).add_review_queue_records_to_floppy_basket(record_ids);
    return {{QStringLiteral("success"), added.success},
            {QStringLiteral("message"), added.message},
            {QStringLiteral("added_count"), added.count}};
}

} // namespace vq
