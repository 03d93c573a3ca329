/*
 * Hashes a list of files on several threads and hands the digests out in list order. Workers claim
 * indexes under the mutex, hash without it and store the outcome in the slot of that index; next()
 * waits for the slot at the reading position. Two conditions link the sides: ready_ announces a
 * filled slot, room_ an advanced reader or shutdown.
 */
#include "app/services/ordered_digest_pipeline.h"

#include "app/core/errors.h"
#include "app/services/hash_service.h"

#include <algorithm>

namespace vq {

int OrderedDigestPipeline::default_thread_count() {
    // hardware_concurrency() may return 0 when the number is unknown; the clamp turns that into
    // one thread.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

OrderedDigestPipeline::OrderedDigestPipeline(QStringList paths, int threads, int window)
    : paths_(std::move(paths)), window_(std::max(window, 1)),
      slots_(static_cast<size_t>(paths_.size())) {
    // Three paths with eight threads requested start three. An empty list still starts one, which
    // returns at once.
    const int count = static_cast<int>(
        std::min<qsizetype>(std::max(threads, 1), std::max<qsizetype>(paths_.size(), 1)));
    threads_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { work(); });
}

OrderedDigestPipeline::~OrderedDigestPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void OrderedDigestPipeline::work() {
    for (;;) {
        qsizetype index;
        {
            std::unique_lock lock(mutex_);
            // With window_ 4 and next_to_read_ 2, indexes up to 5 may be claimed.
            room_.wait(lock, [&] {
                return stopping_ || next_to_claim_ >= paths_.size() ||
                       next_to_claim_ < next_to_read_ + window_;
            });
            if (stopping_ || next_to_claim_ >= paths_.size())
                return;
            index = next_to_claim_++;
        }
        Slot result;
        try {
            result.digest = HashService::hash_file(paths_.at(index));
        } catch (...) {
            // An exception leaving a thread function would end the process, so it travels in the
            // slot to next().
            result.error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            result.done = true;
            slots_[static_cast<size_t>(index)] = std::move(result);
        }
        ready_.notify_all();
    }
}

QString OrderedDigestPipeline::next() {
    std::unique_lock lock(mutex_);
    if (next_to_read_ >= paths_.size())
        raise_error("IndexError", QStringLiteral("no more digests"));
    Slot& slot = slots_[static_cast<size_t>(next_to_read_)];
    ready_.wait(lock, [&] { return slot.done; });
    // The position moves before any rethrow, so the call after a failed file goes on to the
    // following one.
    ++next_to_read_;
    Slot taken = std::move(slot);
    slot = Slot{};
    lock.unlock();
    room_.notify_all();
    if (taken.error)
        std::rethrow_exception(taken.error);
    return *taken.digest;
}

} // namespace vq
