#pragma once

#include "app/core/ordered_pipeline.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vq {

// File digests computed ahead on a few threads and handed out strictly in input order.
class OrderedDigestPipeline {
public:
    // `path_of(i)` gives the i-th of `count` paths; it is called from the worker threads.
    OrderedDigestPipeline(qsizetype count, std::function<QString(qsizetype)> path_of,
                          int threads = default_thread_count(), int window = 64);
    explicit OrderedDigestPipeline(const QStringList& paths, int threads = default_thread_count(),
                                   int window = 64);

    // The digest of the next path in order; rethrows that path's error.
    QString next() { return digests_.next(); }

    static int default_thread_count() { return OrderedPipeline<QString>::default_thread_count(); }

private:
    OrderedPipeline<QString> digests_;
};

} // namespace vq
