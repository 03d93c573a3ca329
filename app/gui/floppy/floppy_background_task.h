#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <stop_token>

namespace vq {

// One piece of floppy work (an export, an extraction, a rewrite) on a worker thread. The work
// must not touch widgets; it fills whatever its owner reads back after `succeeded`. Exceptions
// become `failed` with their "Kind: message" text and their bare message. `finished` comes last,
// exactly once.
class FloppyBackgroundTask : public QObject {
    Q_OBJECT

public:
    explicit FloppyBackgroundTask(std::function<void()> work) : work_(std::move(work)) {}

    std::stop_source stop_source() const { return stop_source_; }

public slots:
    void run();

signals:
    void succeeded();
    void failed(const QString& error_text, const QString& message);
    void finished();

private:
    std::function<void()> work_;
    std::stop_source stop_source_;
};

using FloppyTaskFailure = std::function<void(const QString& error_text, const QString& message)>;

// Runs `work` on a new worker thread owned by `owner`; `on_success` or `on_failure` runs on the
// owner's thread, then `on_done` in either case.
void run_floppy_background_task(QObject* owner, std::function<void()> work,
                                std::function<void()> on_success, FloppyTaskFailure on_failure,
                                std::function<void()> on_done);

} // namespace vq
