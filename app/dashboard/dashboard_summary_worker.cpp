/*
 * Gathers the summary and then the ticker names before it sends the success signal, so an
 * exception in either step reports a failure text and no partial result.
 */
#include "app/dashboard/dashboard_summary_worker.h"

#include "app/core/failure_text.h"
#include "app/dashboard/dashboard_artist_ticker_service.h"
#include "app/dashboard/dashboard_metrics_service.h"

namespace vq {

DashboardSummaryWorker::DashboardSummaryWorker(DatabaseManager& database) : database_(database) {
    // A queued signal can carry only types the meta-type system knows.
    qRegisterMetaType<DashboardSummary>();
}

void DashboardSummaryWorker::run() {
    if (const auto failure = failure_text_of([this] {
            const DashboardSummary summary = get_dashboard_summary(database_);
            emit finished_successfully(summary, get_dashboard_artist_ticker_names());
        }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
