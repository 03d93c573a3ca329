/*
 * Turns one job's result or exception into signals, with `finished` emitted last in both cases.
 */
#include "app/gui/settings/maintenance_action_worker.h"

#include "app/core/failure_text.h"

namespace vq {

void MaintenanceActionWorker::run() {
    if (const auto failure =
            failure_text_of([this] { emit succeeded(job_(stop_source_.get_token())); }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
