/*
 * Spaces requests by one shared time of the last request, guarded by a mutex. A caller first waits
 * in respect_rate_limit and, after its request, moves that time forward with
 * note_request_finished.
 */
#include "app/musicbrainz/musicbrainz_rate_limit.h"

#include "app/core/stop_token.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace vq {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex spacing_mutex;
std::optional<Clock::time_point> last_request_time;

const QString STOPPED = QStringLiteral("the wait before a MusicBrainz request was stopped");

} // namespace

void respect_rate_limit(const std::stop_token& stop) {
    constexpr auto spacing = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(MIN_SECONDS_BETWEEN_REQUESTS));
    // Held through the sleep as well, so that a second caller measures its wait from the time the
    // first one records.
    const std::lock_guard lock(spacing_mutex);
    throw_if_stop_requested(stop, STOPPED);
    if (last_request_time) {
        // The wait is measured on the steady clock and never ends early unless stopped.
        const Clock::time_point earliest = *last_request_time + spacing;
        const Clock::time_point now = Clock::now();
        if (now < earliest && sleep_unless_stopped(stop, earliest - now))
            throw_if_stop_requested(stop, STOPPED);
    }
    // The clock is read again because the sleep has made the earlier reading stale.
    last_request_time = Clock::now();
}

void note_request_finished() {
    const std::lock_guard lock(spacing_mutex);
    last_request_time = Clock::now();
}

} // namespace vq
