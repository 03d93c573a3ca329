// Time of the dashboard's count query and of the whole summary (no folders configured) over ROWS
// synthetic `files` rows (default 300000) in a new database below DATA_ROOT.
#include "app/core/time_text.h"
#include "app/dashboard/dashboard_metrics_service.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Fills a database with synthetic rows inside one session scope, then times two read paths over
// it: the archive count query and the whole dashboard summary. The data root goes into the
// environment before the database manager is first requested, and the database is initialized
// before the rows go in. Paths group 200 songs under one artist folder, so row 450 becomes
// /music/artist-2/song-450.mid.
void fill_files(vq::DatabaseManager& db, long rows) {
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, rows, [](long i) {
            return QStringLiteral("/music/artist-%1/song-%2.mid").arg(i / 200).arg(i);
        });
    });
}

// Keeps the smallest of five timings, because other work on the machine can only lengthen a run.
// The start value lies above any real time, so the first run replaces it. Nanoseconds divided by
// 1e6 give milliseconds: 2,500,000 ns count as 2.5 ms.
template <class F> double best_of_five_ms(F&& body) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dashboard_summary_benchmark DATA_ROOT [ROWS]\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[1]);
    const long rows = argc > 2 ? std::atol(argv[2]) : 300000;
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& db = vq::database_manager();
    db.initialize_database();
    fill_files(db, rows);

    // Set anew in each of the five runs, so the row count printed below is what the query found,
    // not the ROWS argument.
    qint64 total = 0;
    const double counts_ms = best_of_five_ms(
        [&] { total = vq::get_archive_dashboard_summary(db).value("total_files").toLongLong(); });
    const double summary_ms = best_of_five_ms([&] { vq::get_dashboard_summary(db); });
    std::printf("dashboard counts: %lld rows, %.1f ms; whole summary: %.1f ms (best of 5)\n",
                static_cast<long long>(total), counts_ms, summary_ms);
    return 0;
}
