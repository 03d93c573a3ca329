/*
 * Runs the given query on the thread that calls run and reports its rows, or the text of its
 * failure, by signal.
 */
#include "app/source/source_list_query_worker.h"

#include "app/core/failure_text.h"

namespace vq {

SourceListQueryWorker::SourceListQueryWorker(DatabaseManager& database, Query query)
    : database_(database), query_(std::move(query)) {}

void SourceListQueryWorker::run() {
    if (const auto failure =
            failure_text_of([this] { emit finished_successfully(query_(database_)); }))
        emit failed(*failure);
    emit finished();
}

} // namespace vq
