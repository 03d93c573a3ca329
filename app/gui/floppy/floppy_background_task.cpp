/*
 * Turns a plain function into worker-thread work whose outcome comes back to its owner as signals.
 * run() emits either succeeded or failed, then finished, and run_floppy_background_task ties these
 * three to the caller's callbacks.
 */
#include "app/gui/floppy/floppy_background_task.h"

#include "app/core/errors.h"
#include "app/core/guard.h"
#include "app/core/worker_thread.h"

namespace vq {

void FloppyBackgroundTask::run() {
    try {
        work_();
        emit succeeded();
    } catch (const std::exception& e) {
        // Exceptions end here as text.
        emit failed(error_text(e), error_message(e));
    } catch (...) {
        emit failed(QStringLiteral("RuntimeError: unknown error"), QStringLiteral("unknown error"));
    }
    emit finished();
}

void run_floppy_background_task(QObject* owner, std::function<void()> work,
                                std::function<void()> on_success, FloppyTaskFailure on_failure,
                                std::function<void()> on_done) {
    auto* task = new FloppyBackgroundTask(std::move(work));
    // The connections are made before the thread starts, so a very short piece of work cannot emit
    // its result unheard.
    QObject::connect(task, &FloppyBackgroundTask::succeeded, owner,
                     guard("floppy task result", std::move(on_success)));
    QObject::connect(task, &FloppyBackgroundTask::failed, owner,
                     guard("floppy task failure", std::move(on_failure)));
    QObject::connect(task, &FloppyBackgroundTask::finished, owner,
                     guard("floppy task end", std::move(on_done)));
    start_worker_thread(owner, task, {});
}

} // namespace vq
