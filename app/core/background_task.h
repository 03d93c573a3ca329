#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>
#include <functional>
#include <stop_token>

// One piece of work a page starts and waits for without blocking its thread: the task runs on
// its own thread by the worker-thread pattern, and its result or the text of what ended it comes
// back to the page's thread as a queued signal.
namespace vq {

class BackgroundTaskWorker : public QObject {
    Q_OBJECT

public:
    using Task = std::function<QVariant(const std::stop_token&)>;

    explicit BackgroundTaskWorker(Task task) : task_(std::move(task)) {}

    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void finished_successfully(const QVariant& result);
    // "Kind: message" of what ended the task.
    void failed(const QString& text);
    // Sent last, exactly once.
    void finished();

private:
    Task task_;
    std::stop_source stop_source_;
};

// Starts `task` on a thread that is a child of `owner`; `on_success` or `on_failure` then runs on
// the owner's thread behind the guard named `context`, and `on_thread_finished` after it once the
// thread has ended. The owner waits for the returned thread before it goes.
QThread* run_background_task(QObject* owner, const char* context, BackgroundTaskWorker::Task task,
                             std::function<void(const QVariant&)> on_success,
                             std::function<void(const QString&)> on_failure,
                             std::function<void()> on_thread_finished);

} // namespace vq
