#pragma once

// The process-wide spacing of MusicBrainz requests: the service asks clients for no more than
// about one request per second, so every request of either kind starts at least this long after
// the previous one. Answers from the caches neither wait nor count.
namespace vq {

inline constexpr double MIN_SECONDS_BETWEEN_REQUESTS = 1.1;

// Sleeps as long as the spacing requires, then records now (monotonic clock) as the start of
// the next request. Safe to call from any thread; callers are serialized.
void respect_rate_limit();

} // namespace vq
