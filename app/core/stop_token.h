#pragma once

#include <QString>
#include <chrono>
#include <stop_token>

// Long work stops when asked: a worker owns a std::stop_source, hands its token to the services
// it calls, and they check it between steps and while they wait. A default token never stops.
namespace vq {

// Raises InterruptedError with `message` when a stop was requested.
void throw_if_stop_requested(const std::stop_token& stop, const QString& message);

// Waits `duration`, or less when a stop is requested meanwhile; true when it was stopped.
bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::nanoseconds duration);

} // namespace vq
