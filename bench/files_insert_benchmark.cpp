// Insert rate of `files` rows on their own: ROWS synthetic rows (default 100000) written by the
// record layer in one unit of work, as the ingest writes them, into a new database below DATA_ROOT.
#include "app/database/database_manager.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: files_insert_benchmark DATA_ROOT [ROWS]\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[1]);
    const long rows = argc > 2 ? std::atol(argv[2]) : 100000;
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& db = vq::database_manager();
    db.initialize_database();

    QElapsedTimer timer;
    timer.start();
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, rows, [](long i) {
            return QStringLiteral("/music/artist-%1/song-%2.mid").arg(i / 200).arg(i);
        });
    });
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("files insert: %ld rows, %.3f s, %.0f rows/s\n", rows, seconds, rows / seconds);
    return 0;
}
