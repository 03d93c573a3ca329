/*
 * Runs the task and turns its return value or exception into a signal.
 */
#include "app/gui/organizer/organizer_task_worker.h"

#include "app/core/errors.h"

namespace vq {

OrganizerTaskWorker::OrganizerTaskWorker(Task task) : task_(std::move(task)) {}

void OrganizerTaskWorker::run() {
    try {
        const QVariant result = task_(stop_source_.get_token());
        emit finished_successfully(result);
    } catch (const std::exception& error) {
        emit failed(error_text(error));
    } catch (...) {
        emit failed(QStringLiteral("RuntimeError: unknown error"));
    }
    // Placed after the handlers so that a failed task also reports its end.
    emit finished();
}

} // namespace vq
