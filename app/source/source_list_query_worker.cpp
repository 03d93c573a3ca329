/*
 * Runs the given query once on the calling thread and sends its rows or an error text, then the
 * closing signal on either path.
 */
#include "app/source/source_list_query_worker.h"

#include "app/core/errors.h"

namespace vq {

SourceListQueryWorker::SourceListQueryWorker(DatabaseManager& database, Query query)
    : database_(database), query_(std::move(query)) {}

void SourceListQueryWorker::run() {
    try {
        emit finished_successfully(query_(database_));
    } catch (const std::exception& e) {
        emit failed(error_text(e));
    } catch (...) {
        emit failed(QStringLiteral("RuntimeError: unknown error"));
    }
    emit finished();
}

} // namespace vq
