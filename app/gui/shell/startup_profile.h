#pragma once

#include <QString>
#include <chrono>
#include <utility>

// Start-up timings on standard output, printed only while VQ_STARTUP_PROFILE is on, so a slow
// stage or page constructor shows up without a debugger.
namespace vq {

using StartupClock = std::chrono::steady_clock;

// VQ_STARTUP_PROFILE, trimmed and lower-cased, is 1, on, yes or true; read at every call.
bool is_startup_profile_enabled();
// "[startup] <label>: <seconds since start_time, three decimals>s"
void log_startup_profile(const QString& label, StartupClock::time_point start_time);
// "[startup] <message>"
void log_startup_note(const QString& message);

// Runs `factory` and returns its result; the step's duration is printed also when it throws
// (the error then propagates unchanged).
template <class F> auto profiled_startup_step(const QString& label, F&& factory) {
    struct LogAtExit {
        const QString& label;
        StartupClock::time_point start = StartupClock::now();
        ~LogAtExit() { log_startup_profile(label, start); }
    } log_at_exit{label};
    return std::forward<F>(factory)();
}

} // namespace vq
