/*
 * Hashes files on worker threads by giving an ordered pipeline one job per index, which looks up
 * its path and digests it.
 */
#include "app/source/ordered_digest_pipeline.h"

#include "app/source/hash_service.h"

namespace vq {

// The lambda holds its own copy of the list, so the workers do not depend on the caller's.
OrderedDigestPipeline::OrderedDigestPipeline(const QStringList& paths, int threads, int window)
    : OrderedDigestPipeline(
          paths.size(), [paths](qsizetype i) { return paths.at(i); }, threads, window) {}

OrderedDigestPipeline::OrderedDigestPipeline(qsizetype count,
                                             std::function<QString(qsizetype)> path_of, int threads,
                                             int window)
    : digests_(
          count,
          [path_of = std::move(path_of)](qsizetype i) {
              return HashService::hash_file(path_of(i));
          },
          threads, window) {}

} // namespace vq
