// Time of the dashboard's counts against their anchor, one plain pass of twelve SUM(CASE ...)
// over `files`, taken in turn (A B A B ...), and of the whole summary (no folders configured),
// over ROWS synthetic `files` rows (default 300000) in a new database below DATA_ROOT. Prints
// the median and the range of each and of the ratio pair by pair.
#include "app/core/time_text.h"
#include "app/dashboard/dashboard_metrics_service.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// main fills `files` once and then times two lambdas on the same database: the dashboard's own
// counts and the hand-written single pass. Both run once untimed, then in turn, so a slow spell of
// the machine tends to hit both sides of a pair. The whole summary gets its own loop afterwards
// and so never sits between the two halves of a pair. Each series of samples ends in spread_of and
// print_spread.
void fill_files(vq::DatabaseManager& db, long rows) {
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, rows, [](long i) {
            return QStringLiteral("/music/artist-%1/song-%2.mid").arg(i / 200).arg(i);
        });
    });
}

// Without a WHERE clause every row is visited once. A NULL status fails both the 'DONE' and the
// 'FAILED' comparison and falls to ELSE 0, so rows not yet analysed are counted only by the IS
// NULL column.
const QString ONE_PASS_SQL =
    QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN enrichment_status = 'DONE' THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN enrichment_status = 'FAILED' THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN deep_analysis_status = 'DONE' THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN deep_analysis_status = 'FAILED' THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN deep_analysis_status IS NULL THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN quality_score IS NOT NULL THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN yamaha_detected = 1 THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN roland_detected = 1 THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN korg_detected = 1 THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN xg_detected = 1 THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN gs_detected = 1 THEN 1 ELSE 0 END), "
                   "SUM(CASE WHEN gm_detected = 1 THEN 1 ELSE 0 END) FROM files");

// Odd, so that the sorted samples have a true middle: 9 / 2 gives index 4, with four values on
// either side.
constexpr int RUNS = 9;

// Runs the body once and converts nanoseconds to milliseconds, so runs shorter than a millisecond
// keep their fraction.
template <class F> double elapsed_ms(F&& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Spread {
    double min, median, max;
};

// Takes its own copy, so sorting leaves the caller's samples in run order. The list must not be
// empty, since front() and back() need an element.
Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// The unit follows the median directly, so callers pass it with its leading space, or an empty
// text for a plain ratio.
void print_spread(const char* what, const Spread& spread, const char* unit) {
    std::printf("%s: median %.3f%s (min %.3f, max %.3f)\n", what, spread.median, unit, spread.min,
                spread.max);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dashboard_summary_benchmark DATA_ROOT [ROWS]\n");
        return 2;
    }
    // Set before the first database_manager() call, so that the data root is in place when the
    // database is set up.
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[1]);
    const long rows = argc > 2 ? std::atol(argv[2]) : 300000;
    QCoreApplication app(argc, argv);
    vq::DatabaseManager& db = vq::database_manager();
    db.initialize_database();
    fill_files(db, rows);

    qint64 total = 0;
    // Keeping the total uses the result and lets the report print the row count the database gave,
    // not the number asked for.
    const auto counts = [&] { total = vq::get_archive_dashboard_summary(db).total_files; };
    const auto one_pass = [&] { db.connection().query_one(ONE_PASS_SQL); };
    counts(); // warm the page cache for both
    one_pass();
    std::vector<double> counts_ms, one_pass_ms, ratios, summary_ms;
    for (int run = 0; run < RUNS; ++run) {
        counts_ms.push_back(elapsed_ms(counts));
        one_pass_ms.push_back(elapsed_ms(one_pass));
        // back() is this turn's sample in both lists, so 6 ms against 4 ms is stored as 1.5. The
        // median of these ratios need not equal the ratio of the two medians.
        ratios.push_back(counts_ms.back() / one_pass_ms.back());
    }
    for (int run = 0; run < RUNS; ++run)
        summary_ms.push_back(elapsed_ms([&] { vq::get_dashboard_summary(db); }));
    std::printf("%lld rows, %d runs each, in turn\n", static_cast<long long>(total), RUNS);
    print_spread("dashboard counts", spread_of(counts_ms), " ms");
    print_spread("one SUM(CASE ...) pass", spread_of(one_pass_ms), " ms");
    print_spread("ratio counts / one pass", spread_of(ratios), "");
    print_spread("whole summary", spread_of(summary_ms), " ms");
    return 0;
}
