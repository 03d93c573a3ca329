#include "app/core/worker_thread.h"

#include <QList>
#include <QPointer>

namespace vq {

namespace {
QList<QPointer<QThread>>& running_threads() {
    static QList<QPointer<QThread>> threads;
    return threads;
}
} // namespace

void detail::register_worker_thread(QThread* thread) {
    running_threads().removeAll(nullptr);
    running_threads().append(thread);
}

void stop_running_worker_threads() {
    const QList<QPointer<QThread>> threads = running_threads();
    for (const QPointer<QThread>& thread : threads) {
        if (!thread)
            continue;
        thread->requestInterruption();
        // The worker's own quit request is queued to this (waiting) thread and would never
        // arrive; quitting here ends the thread's loop as soon as the worker returns.
        thread->quit();
    }
    for (const QPointer<QThread>& thread : threads) {
        if (thread)
            thread->wait();
    }
    running_threads().clear();
}

} // namespace vq
