#include "app/source/ordered_digest_pipeline.h"

#include "app/core/errors.h"
#include "app/source/hash_service.h"

#include <algorithm>

namespace vq {

int OrderedDigestPipeline::default_thread_count() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

OrderedDigestPipeline::OrderedDigestPipeline(const QStringList& paths, int threads, int window)
    : OrderedDigestPipeline(
          paths.size(), [paths](qsizetype i) { return paths.at(i); }, threads, window) {}

OrderedDigestPipeline::OrderedDigestPipeline(qsizetype count,
                                             std::function<QString(qsizetype)> path_of, int threads,
                                             int window)
    : count_(count), path_of_(std::move(path_of)), window_(std::max(window, 1)),
      slots_(static_cast<size_t>(window_)) {
    const int workers =
        static_cast<int>(std::min<qsizetype>(std::max(threads, 1), std::max<qsizetype>(count_, 1)));
    threads_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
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
            room_.wait(lock, [&] {
                return stopping_ || next_to_claim_ >= count_ ||
                       next_to_claim_ < next_to_read_ + window_;
            });
            if (stopping_ || next_to_claim_ >= count_)
                return;
            index = next_to_claim_++;
        }
        Slot result;
        try {
            result.digest = HashService::hash_file(path_of_(index));
        } catch (...) {
            result.error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            result.done = true;
            slots_[static_cast<size_t>(index % window_)] = std::move(result);
        }
        ready_.notify_all();
    }
}

QString OrderedDigestPipeline::next() {
    std::unique_lock lock(mutex_);
    if (next_to_read_ >= count_)
        raise_error("IndexError", QStringLiteral("no more digests"));
    Slot& slot = slots_[static_cast<size_t>(next_to_read_ % window_)];
    ready_.wait(lock, [&] { return slot.done; });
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
