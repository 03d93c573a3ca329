/*
 * Lets long work end early, by an exception between steps or by a shortened wait.
 */
#include "app/core/stop_token.h"

#include "app/core/errors.h"

#include <condition_variable>
#include <mutex>

namespace vq {

void throw_if_stop_requested(const std::stop_token& stop, const QString& message) {
    if (stop.stop_requested())
        raise_error("InterruptedError", message);
}

bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::nanoseconds duration) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate stays false, so a spurious wake-up resumes waiting until the time runs out or
    // a stop arrives.
    woken.wait_for(lock, stop, duration, [] { return false; });
    return stop.stop_requested();
}

} // namespace vq
