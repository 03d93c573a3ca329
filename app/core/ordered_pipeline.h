#pragma once

#include "app/core/errors.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vq {

// Works out results ahead on a few threads and hands them out strictly in input order. At most
// `window` results wait unread, so memory stays bounded. A failed item is rethrown by next() at
// its own position, so callers see errors exactly where a sequential loop would have met them.
template <class T> class OrderedPipeline {
public:
    // `work_of(i)` makes the i-th of `count` results; it is called from the worker threads.
    OrderedPipeline(qsizetype count, std::function<T(qsizetype)> work_of,
                    int threads = default_thread_count(), int window = 64)
        : count_(count), work_of_(std::move(work_of)), window_(std::max(window, 1)),
          slots_(static_cast<size_t>(window_)) {
        const auto workers =
            std::min<qsizetype>(std::max(threads, 1), std::max<qsizetype>(count_, 1));
        threads_.reserve(static_cast<size_t>(workers));
        for (qsizetype i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(); });
    }
    // Waits for the items in work; results not taken are dropped.
    ~OrderedPipeline() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // The next result in order; rethrows that item's error.
    T next() {
        std::unique_lock lock(mutex_);
        if (next_to_read_ >= count_)
            raise_error("IndexError", QStringLiteral("no more results"));
        Slot& slot = slots_[static_cast<size_t>(next_to_read_ % window_)];
        ready_.wait(lock, [&] { return slot.done; });
        ++next_to_read_;
        Slot taken = std::move(slot);
        slot = Slot{};
        lock.unlock();
        room_.notify_all();
        if (taken.error)
            std::rethrow_exception(taken.error);
        return std::move(*taken.result);
    }

    static int default_thread_count() {
        return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    }

private:
    struct Slot {
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
    };

    void work() {
        for (;;) {
            qsizetype index;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] {
                    return stopping_ || next_to_claim_ >= count_ ||
                           next_to_claim_ < next_to_read_ + window_;
                });
                if (stopping_ || next_to_claim_ >= count_)
                    return;
                index = next_to_claim_++;
            }
            Slot made;
            try {
                made.result.emplace(work_of_(index));
            } catch (...) {
                made.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                made.done = true;
                slots_[static_cast<size_t>(index % window_)] = std::move(made);
            }
            ready_.notify_all();
        }
    }

    qsizetype count_;
    std::function<T(qsizetype)> work_of_;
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
