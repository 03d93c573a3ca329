#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vq {

// Computes file digests ahead on a few threads and hands them out strictly in input order.
// At most `window` results wait unread, so memory stays bounded. A failed digest is
// rethrown by next() at its own position, so callers see errors exactly where a sequential
// loop would have met them.
class OrderedDigestPipeline {
public:
    // `path_of(i)` gives the i-th of `count` paths; it is called from the worker threads.
    OrderedDigestPipeline(qsizetype count, std::function<QString(qsizetype)> path_of,
                          int threads = default_thread_count(), int window = 64);
    explicit OrderedDigestPipeline(const QStringList& paths, int threads = default_thread_count(),
                                   int window = 64);
    ~OrderedDigestPipeline();
    OrderedDigestPipeline(const OrderedDigestPipeline&) = delete;
    OrderedDigestPipeline& operator=(const OrderedDigestPipeline&) = delete;

    // The digest of the next path in order; rethrows that path's error.
    QString next();

    static int default_thread_count();

private:
    struct Slot {
        std::optional<QString> digest;
        std::exception_ptr error;
        bool done = false;
    };

    void work();

    qsizetype count_;
    std::function<QString(qsizetype)> path_of_;
    int window_;
    std::vector<Slot> slots_; // a ring of `window_` results, indexed by position % window_
    qsizetype next_to_claim_ = 0;
    qsizetype next_to_read_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::vector<std::thread> threads_;
};

} // namespace vq
