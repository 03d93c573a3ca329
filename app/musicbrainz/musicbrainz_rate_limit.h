#pragma once

#include <stop_token>

// The process-wide spacing of MusicBrainz requests: the service asks clients for no more than
// about one request per second, so every request of either kind starts at least this long after
// the previous one. Answers from the caches neither wait nor count.
namespace vq {

inline constexpr double MIN_SECONDS_BETWEEN_REQUESTS = 1.1;

// Sleeps as long as the spacing requires, then records now (monotonic clock) as the time of the
// last request. Safe to call from any thread; callers are serialized. A stop (before or during
// the wait) throws InterruptedError and records nothing.
void respect_rate_limit(const std::stop_token& stop = {});

// Records now as the time of the last request once its answer is in (or it failed). The next
// request then waits the spacing from here, so it reaches the service at least the spacing after
// the previous one however long connecting took each of them.
void note_request_finished();

// One spaced request: waits in the constructor, notes the end in the destructor.
class SpacedRequest {
public:
    explicit SpacedRequest(const std::stop_token& stop) { respect_rate_limit(stop); }
    ~SpacedRequest() { note_request_finished(); }
    SpacedRequest(const SpacedRequest&) = delete;
    SpacedRequest& operator=(const SpacedRequest&) = delete;
};

} // namespace vq
