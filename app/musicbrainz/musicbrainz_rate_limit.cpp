#include "app/musicbrainz/musicbrainz_rate_limit.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace vq {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex spacing_mutex;
std::optional<Clock::time_point> last_request_time;

} // namespace

void respect_rate_limit() {
    constexpr auto spacing = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(MIN_SECONDS_BETWEEN_REQUESTS));
    const std::lock_guard lock(spacing_mutex);
    if (last_request_time) {
        // sleep_until on the steady clock never wakes early.
        const Clock::time_point earliest = *last_request_time + spacing;
        if (Clock::now() < earliest)
            std::this_thread::sleep_until(earliest);
    }
    last_request_time = Clock::now();
}

void note_request_finished() {
    const std::lock_guard lock(spacing_mutex);
    last_request_time = Clock::now();
}

} // namespace vq
