/*
 * Runs one scan and reports either its index or an error text by signal, then signals the end in
 * both cases.
 */
#include "app/gui/library/organized_library_scan_worker.h"

#include "app/core/errors.h"
#include "app/library/organized_library_catalog.h"

namespace vq {

OrganizedLibraryScanWorker::OrganizedLibraryScanWorker(DatabaseManager& database,
                                                       QString organized_root)
    : database_(database), organized_root_(std::move(organized_root)) {}

void OrganizedLibraryScanWorker::run() {
    try {
        // The token shares its state with the copies handed out by stop_source(), so a request
        // made on another thread reaches a scan under way.
        emit finished_successfully(std::make_shared<OrganizedLibrarySearchIndex>(
            OrganizedLibraryCatalog(database_).scan_organized_library(organized_root_,
                                                                      stop_source_.get_token())));
    } catch (const std::exception& error) {
        // An exception must not leave a slot run by a thread's event loop, so it turns into text
        // here.
        emit failed(error_text(error));
    } catch (...) {
        emit failed(QStringLiteral("Error: unknown failure"));
    }
    emit finished();
}

} // namespace vq
