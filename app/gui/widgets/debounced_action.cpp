/*
 * Restarts a single-shot timer on each trigger, so the callback waits until triggers have paused
 * for the whole interval.
 */
#include "app/gui/widgets/debounced_action.h"

#include "app/core/guard.h"

#include <algorithm>

namespace vq {

DebouncedAction::DebouncedAction(QObject* parent, int interval_ms, std::function<void()> callback)
    : QObject(parent), callback_(std::move(callback)) {
    timer_.setSingleShot(true);
    timer_.setInterval(std::max(interval_ms, 0));
    connect(&timer_, &QTimer::timeout, this, guard("debounced action", [this] { run(); }));
}

void DebouncedAction::trigger() {
    timer_.start();
}

void DebouncedAction::cancel() {
    timer_.stop();
}

void DebouncedAction::flush() {
    if (!timer_.isActive())
        return;
    // Stopped before the call, so a trigger made from within the callback stays pending.
    timer_.stop();
    run();
}

void DebouncedAction::run() {
    if (callback_)
        callback_();
}

} // namespace vq
