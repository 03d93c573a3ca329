// Ingests SOURCE_FOLDER into the database below DATA_ROOT through the real worker on its own
// thread and prints the figures; the last line is "ingest: N files, T s".
#include "app/core/errors.h"
#include "app/core/worker_thread.h"
#include "app/database/database_manager.h"
#include "app/source/source_ingest_worker.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using vq::bench::peak_memory;

// The worker runs on its own thread while main waits in app.exec(), and the completion callback
// ends that wait by quitting the application. Its signals only fill local variables or print
// progress, and the figures are worked out after the event loop has returned. A failure text turns
// the run into exit code 1 and suppresses the figures.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ingest_benchmark SOURCE_FOLDER DATA_ROOT\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[2]);
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();

    const QString root = QString::fromLocal8Bit(argv[1]);
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto* worker = new vq::SourceIngestWorker(database, root);
    vq::IngestResult result;
    QString failure;
    QElapsedTimer timer;
    // With app as the context object, the handlers run on the main thread inside app.exec(), so
    // the locals they capture by reference need no lock and outlive the calls.
    QObject::connect(worker, &vq::SourceIngestWorker::finished_successfully, &app,
                     [&](const vq::IngestResult& r) { result = r; });
    QObject::connect(worker, &vq::SourceIngestWorker::failed, &app,
                     [&](const QString& text) { failure = text; });
    QObject::connect(
        worker, &vq::SourceIngestWorker::progress_changed, &app, [&](const vq::IngestProgress& p) {
            std::printf("progress: %.3f s %s\n", static_cast<double>(timer.nsecsElapsed()) / 1e9,
                        vq::ingest_phase_name(p.phase).toUtf8().constData());
        });
    // Started before the worker, because the progress handler reads this timer; the measured time
    // therefore includes starting the thread.
    timer.start();
    vq::start_worker_thread(&app, worker, [&] { app.quit(); });
    app.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "failed: %s\n", failure.toUtf8().constData());
        return 1;
    }
    const qint64 inserted = result.inserted_count;
    std::printf("discovered: %lld\n", result.discovered_count);
    std::printf("peak memory: %s\n", peak_memory().toUtf8().constData());
    // The rate divides by the whole run, not just the writing: 5000 rows in 2.5 s print as 2000
    // rows/s. The check avoids a division by zero.
    std::printf("insert rate: %.0f rows/s (whole run)\n", seconds > 0 ? inserted / seconds : 0.0);
    std::printf("ingest: %lld files, %.3f s\n", inserted, seconds);
    return 0;
}
