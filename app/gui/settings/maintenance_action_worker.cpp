#include "app/gui/settings/maintenance_action_worker.h"

#include "app/core/errors.h"

namespace vq {

void MaintenanceActionWorker::run() {
    try {
        emit succeeded(job_(stop_source_.get_token()));
    } catch (const std::exception& e) {
        emit failed(error_text(e));
    } catch (...) {
        emit failed(QStringLiteral("RuntimeError: unknown error"));
    }
    emit finished();
}

} // namespace vq
