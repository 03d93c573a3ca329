/*
 * Runs a task on a worker thread and hands its outcome to the owner. The result or the failure
 * text is emitted before finished, so a listener to finished knows the outcome was already sent.
 */
#include "app/core/background_task.h"

#include "app/core/failure_text.h"
#include "app/core/guard.h"
#include "app/core/worker_thread.h"

namespace vq {

void BackgroundTaskWorker::run() {
    if (const auto failure = failure_text_of([this] {
            const QVariant result = task_(stop_source_.get_token());
            emit finished_successfully(result);
        }))
        emit failed(*failure);
    emit finished();
}

QThread* run_background_task(QObject* owner, const char* context, BackgroundTaskWorker::Task task,
                             std::function<void(const QVariant&)> on_success,
                             std::function<void(const QString&)> on_failure,
                             std::function<void()> on_thread_finished) {
    auto* worker = new BackgroundTaskWorker(std::move(task));
    // Connected before the thread starts, so even a task that ends at once loses no signal.
    QObject::connect(worker, &BackgroundTaskWorker::finished_successfully, owner,
                     guard(context, std::move(on_success)));
    QObject::connect(worker, &BackgroundTaskWorker::failed, owner,
                     guard(context, std::move(on_failure)));
    return start_worker_thread(owner, worker, std::move(on_thread_finished));
}

} // namespace vq
