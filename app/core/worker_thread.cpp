#include "app/core/worker_thread.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace vq {

namespace {

struct RunningWorker {
    QPointer<QThread> thread;
    std::stop_source stop;
};

std::vector<RunningWorker>& running_workers() {
    static std::vector<RunningWorker> workers;
    return workers;
}

} // namespace

void detail::register_worker_thread(QThread* thread, std::stop_source stop) {
    std::erase_if(running_workers(), [](const RunningWorker& worker) { return !worker.thread; });
    running_workers().push_back({thread, std::move(stop)});
}

void stop_running_worker_threads() {
    const std::vector<RunningWorker> workers = std::move(running_workers());
    running_workers().clear();
    for (const RunningWorker& worker : workers) {
        worker.stop.request_stop();
        if (!worker.thread)
            continue;
        worker.thread->requestInterruption();
        // The worker's own quit request is queued to this (waiting) thread and would never
        // arrive; quitting here ends the thread's loop as soon as the worker returns.
        worker.thread->quit();
    }
    for (const RunningWorker& worker : workers) {
        if (worker.thread)
            worker.thread->wait();
    }
}

} // namespace vq
