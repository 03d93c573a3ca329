// Start-up of the built application to "main window visible" (splash off, VQ_STARTUP_PROFILE=1)
// with a data root whose `files` table holds N rows below the configured source folder, written
// by the record layer as the ingest writes them. Prints the median of RUNS starts per row count
// and its ratio to the first row count; the starts of the row counts alternate.
// usage: startup_benchmark [RUNS] [ROWS...]   (defaults: 5 runs; 0 and 200000 rows)
#include "app/core/time_text.h"
#include "app/database/core_records.h"
#include "app/database/database_manager.h"
#include "app/database/enrichment_status.h"
#include "app/database/record_base.h"
#include "synthetic_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString PROGRAM = QStringLiteral(VQ_PROGRAM_DIR "/vorlaquinte");
const QRegularExpression
    VISIBLE_LINE(QStringLiteral("^\\[startup\\] main window visible: (\\d+\\.\\d{3})s$"));

struct DataRoot {
    QTemporaryDir dir;
    QString data_root() const { return dir.path() + QStringLiteral("/data-root"); }
    QString source() const { return dir.path() + QStringLiteral("/source"); }
    QString organized() const { return dir.path() + QStringLiteral("/organized"); }
};

void write_settings(const DataRoot& root) {
    QDir().mkpath(root.data_root() + QStringLiteral("/settings"));
    QDir().mkpath(root.source());
    QDir().mkpath(root.organized());
    QFile file(root.data_root() + QStringLiteral("/settings/gui_settings.json"));
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    file.write(QStringLiteral("{\"show_splash\": false, \"setup_completed\": true, "
                              "\"midi_source_root\": \"%1\", "
                              "\"organized_library_output_root\": \"%2\"}")
                   .arg(root.source(), root.organized())
                   .toUtf8());
}

void fill_files(const DataRoot& root, long rows) {
    qputenv("VORLAQUINTE_APP_DATA_ROOT", root.data_root().toUtf8());
    vq::DatabaseManager db(vq::get_project_root());
    db.initialize_database();
    const QString source = root.source();
    db.session_scope([&](vq::Session& session) {
        vq::bench::insert_synthetic_files(session, rows, [&](long i) {
            return source + QStringLiteral("/artist-%1/song-%2.mid").arg(i / 200).arg(i);
        });
    });
}

// Seconds to "main window visible", or a negative value when the program never got there.
double start_once(const DataRoot& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VQ_STARTUP_PROFILE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VORLAQUINTE_APP_DATA_ROOT"), root.data_root());
    environment.insert(QStringLiteral("VORLAQUINTE_USER_CONFIG_DIR"),
                       root.dir.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("HOME"), root.dir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(PROGRAM, {});
    double seconds = -1;
    QByteArray pending;
    while (seconds < 0 && process.waitForReadyRead(60000)) {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while (seconds < 0 && (end = pending.indexOf('\n')) >= 0) {
            const auto match = VISIBLE_LINE.match(QString::fromUtf8(pending.left(end)));
            if (match.hasMatch())
                seconds = match.captured(1).toDouble();
            pending.remove(0, end + 1);
        }
    }
    process.kill();
    process.waitForFinished();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<long> row_counts;
    for (int i = 2; i < argc; ++i)
        row_counts.push_back(std::atol(argv[i]));
    if (row_counts.empty())
        row_counts = {0, 200000};

    std::vector<std::unique_ptr<DataRoot>> roots;
    for (const long rows : row_counts) {
        roots.push_back(std::make_unique<DataRoot>());
        write_settings(*roots.back());
        fill_files(*roots.back(), rows);
        start_once(*roots.back()); // warms the page cache and the program's own first start
    }
    // Runs alternate between the data roots, so that a change of load on the machine meets all.
    std::vector<std::vector<double>> seconds(roots.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const double s = start_once(*roots[i]);
            if (s < 0) {
                std::fprintf(stderr, "the program never showed its window (%ld rows)\n",
                             row_counts[i]);
                return 1;
            }
            seconds[i].push_back(s);
        }
    }
    double anchor = 0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        std::vector<double>& times = seconds[i];
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        if (anchor == 0)
            anchor = median;
        std::printf("startup to main window visible: %ld rows, median %.3f s of %d (min %.3f, "
                    "max %.3f), ratio %.2f\n",
                    row_counts[i], median, runs, times.front(), times.back(), median / anchor);
    }
    return 0;
}
