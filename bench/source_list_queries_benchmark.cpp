// The list queries of the search, device and failures pages and the file detail look-up over a
// large index: ROWS synthetic `files` rows (default 300000) in a new database below DATA_ROOT,
// one row in 1000 flagged XG and one in 5000 failed. Each query is timed against a count of every
// filename that matches the same pattern (the cost of touching every row), in the same process.
#include "app/core/time_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"
#include "app/source/source_list_queries.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Returns the elapsed milliseconds and hands the row count back through `rows`. The count is
// stored before the clock is read, so the whole call lies inside the measured span.
double time_ms(const std::function<std::size_t()>& run, std::size_t& rows) {
    QElapsedTimer timer;
    timer.start();
    rows = run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void insert_rows(vq::DatabaseManager& db, long rows) {
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, rows, [](long i) {
            return QStringLiteral("/music/artist-%1/Artist %2 - Song %3.mid")
                .arg(i / 200)
                .arg(i % 997)
                .arg(i);
        });
        // In a new table the rowids run from 1, so 300000 rows give 300 XG rows and 60 failed
        // ones. A multiple of 5000 is also a multiple of 1000, so each failed row carries the XG
        // flag too.
        session.run("UPDATE files SET xg_detected = 1 WHERE rowid % 1000 = 0");
        session.run("UPDATE files SET deep_analysis_status = 'FAILED', deep_analysis_error = "
                    "'ValueError: bad track' WHERE rowid % 5000 = 0");
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: source_list_queries_benchmark DATA_ROOT [ROWS]\n");
        return 2;
    }
    // Set before the database manager is first asked for, so that the rows go below DATA_ROOT.
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[1]);
    // atol turns text that is not a number into 0, which leaves the table empty.
    const long rows = argc > 2 ? std::atol(argv[2]) : 300000;
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& db = vq::database_manager();
    db.initialize_database();
    insert_rows(db, rows);

    // A pattern that starts with % cannot be answered from an index range, and COUNT has no LIMIT
    // to stop early, so every filename is compared.
    const auto count_matching = [&db](const QString& pattern) {
        return db.session_scope([&](vq::Session& session) {
            return static_cast<std::size_t>(
                session
                    .scalar("SELECT COUNT(*) FROM files WHERE filename LIKE :p", {{"p", pattern}})
                    .toLongLong());
        });
    };
    std::size_t found = 0;
    // The dot after the number keeps names such as "Song 123450.mid" out. The count is therefore 1
    // once the table holds more than 12345 rows, and 0 below that.
    const double anchor = time_ms([&] { return count_matching("%Song 12345.%"); }, found);
    std::printf("anchor: count of every matching filename over %ld rows: %.1f ms (%zu)\n", rows,
                anchor, found);

    const struct {
        const char* label;
        std::function<std::size_t()> run;
    } cases[] = {
        {"search, empty text (first 100)", [&] { return vq::search_files(db, "").size(); }},
        {"search, common text (first 100)", [&] { return vq::search_files(db, "Song").size(); }},
        {"search, one match in the whole index",
         [&] { return vq::search_files(db, "Song 12345.").size(); }},
        {"search, no match", [&] { return vq::search_files(db, "no such name").size(); }},
        {"device XG (first 200)", [&] { return vq::get_hardware_files(db, "XG").size(); }},
        {"device, any (first 200)", [&] { return vq::get_hardware_files(db, "All").size(); }},
        {"failures (first 100)", [&] { return vq::get_deep_failed_files(db).size(); }},
        {"file detail by path",
         [&] {
             // The path that insert_rows makes for i = 50000: 50000 / 200 = 250 and 50000 % 997 =
             // 150. With 50000 rows or fewer it does not exist and the case reports 0 rows.
             return vq::get_file_detail_by_path(db, "/music/artist-250/Artist 150 - Song 50000.mid")
                            .has_value()
                        ? std::size_t{1}
                        : std::size_t{0};
         }},
    };
    for (const auto& c : cases) {
        const double ms = time_ms(c.run, found);
        // The check on anchor avoids a division by zero.
        std::printf("%-40s %8.1f ms  %5zu rows  %.2f x anchor\n", c.label, ms, found,
                    anchor > 0 ? ms / anchor : 0.0);
    }
    return 0;
}
