#pragma once

#include "app/core/guard.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <stop_token>

namespace vq {

// The worker-thread pattern: the thread is a child of `owner`, the worker has no parent and is
// moved to the thread; started -> run; worker finished -> thread quit and worker deleteLater;
// thread finished -> thread deleteLater and `on_thread_finished` (drop references). The worker
// gives its std::stop_source through `stop_source()`. Connect the worker's
// progress/success/failure signals to the page before calling this.
template <class Worker>
QThread* start_worker_thread(QObject* owner, Worker* worker,
                             std::function<void()> on_thread_finished);

// Requests a stop on every running worker's stop source (the work ends between steps and waits)
// and waits for the threads. Called once when the application closes.
void stop_running_worker_threads();

namespace detail {
void register_worker_thread(QThread* thread, std::stop_source stop);
}

template <class Worker>
QThread* start_worker_thread(QObject* owner, Worker* worker,
                             std::function<void()> on_thread_finished) {
    auto* thread = new QThread(owner);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &Worker::run);
    QObject::connect(worker, &Worker::finished, thread, &QThread::quit);
    QObject::connect(worker, &Worker::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (on_thread_finished)
        QObject::connect(thread, &QThread::finished, owner,
                         guard("worker thread clean-up", std::move(on_thread_finished)));
    detail::register_worker_thread(thread, worker->stop_source());
    thread->start();
    return thread;
}

} // namespace vq
