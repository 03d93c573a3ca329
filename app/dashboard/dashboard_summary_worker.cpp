#include "app/dashboard/dashboard_summary_worker.h"

#include "app/core/errors.h"
#include "app/dashboard/dashboard_artist_ticker_service.h"
#include "app/dashboard/dashboard_metrics_service.h"

namespace vq {

DashboardSummaryWorker::DashboardSummaryWorker(DatabaseManager& database) : database_(database) {
    qRegisterMetaType<DashboardSummary>();
}

void DashboardSummaryWorker::run() {
    try {
        const DashboardSummary summary = get_dashboard_summary(database_);
        emit finished_successfully(summary, get_dashboard_artist_ticker_names());
    } catch (const std::exception& e) {
        emit failed(error_text(e));
    } catch (...) {
        emit failed(QStringLiteral("RuntimeError: unknown error"));
    }
    emit finished();
}

} // namespace vq
