// Insert rate of `files` rows on their own: ROWS synthetic rows (default 100000) written by the
// record layer in one unit of work, as the ingest writes them, into a new database below DATA_ROOT.
#include "app/core/time_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"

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

    const QStringList columns = {"filename",         "file_path", "extension",
                                 "file_size_bytes",  "file_hash", "scan_session_id",
                                 "enrichment_status"};
    QElapsedTimer timer;
    timer.start();
    db.session_scope([&](vq::Session& session) {
        const QString session_id =
            vq::insert_record(session, vq::ScanSession::table(),
                              {{"started_at", vq::utc_microsecond_stamp(vq::now_utc())},
                               {"status", "RUNNING"}})["id"]
                .toString();
        std::vector<QVariantList> batch;
        for (long i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("song-%1.mid").arg(i);
            batch.push_back({name, QStringLiteral("/music/artist-%1/").arg(i / 200) + name, ".mid",
                             30000, QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')),
                             session_id, QString(vq::STATUS_PENDING)});
            if (batch.size() == 2000 || i + 1 == rows) {
                vq::insert_records(session, vq::FileRecord::table(), columns, batch);
                batch.clear();
            }
        }
    });
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("files insert: %ld rows, %.3f s, %.0f rows/s\n", rows, seconds, rows / seconds);
    return 0;
}
