// Fills the shared result table with 100,000 rows of 12 columns read from a real SQLite file and
// prints the fill time against the time of the same query alone, the select-all time with its
// number of status callbacks, and the peak memory. Targets: fill <= 2x the query alone, peak
// memory <= 150 MB, select-all <= 50 ms with one status callback.
#include "app/database/sql.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/table_selection_controller.h"
#include "peak_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vq;

namespace {

// Must equal the recursion bound in CREATE_AND_FILL: the query is limited to this number and its
// result is checked against it.
constexpr int ROWS = 100000;
// An odd number, so that the median is a run that was really measured.
constexpr int REPEATS = 5;

// The recursive query counts i from 1 to 100000 and derives each value from it, so every run reads
// the same data. For i = 1 the size is 10000 + 7919 = 17919, the quality is 0.25, and of the five
// flags only the Yamaha one is set.
const char* const CREATE_AND_FILL = R"(
CREATE TABLE files (
    id TEXT PRIMARY KEY, filename TEXT, file_path TEXT, file_size_bytes INTEGER,
    deep_analysis_status TEXT, quality_score REAL, arrangement_density TEXT,
    yamaha_detected INTEGER, roland_detected INTEGER, korg_detected INTEGER,
    xg_detected INTEGER, gs_detected INTEGER);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO files
SELECT printf('%08x-0000-4000-8000-%012x', i, i),
       'Artist ' || (i % 997) || ' - Song number ' || i || '.mid',
       '/home/user/MIDI Collection/Artist ' || (i % 997) || '/Artist ' || (i % 997) ||
           ' - Song number ' || i || '.mid',
       10000 + (i * 7919) % 90000, 'PENDING', (i % 100) / 4.0, 'medium',
       i % 2, i % 3 = 0, i % 5 = 0, i % 7 = 0, i % 11 = 0
FROM n;
)";

// The limit is bound, so the same statement serves both the 20 rows of the first painting and the
// full load.
const QString QUERY = QStringLiteral(
    "SELECT id, filename, file_path, file_size_bytes, deep_analysis_status, quality_score, "
    "arrangement_density, yamaha_detected, roland_detected, korg_detected, xg_detected, "
    "gs_detected FROM files LIMIT :limit");

// Builds the 12 table columns. The query also yields 12 fields, but they do not match one to one:
// `id` has no column, while the Select column has no field behind it.
std::vector<TableColumn> search_like_columns() {
    auto flag = [](const QString& title, const QString& name) {
        TableColumn column;
        column.title = title;
        // The field name is captured by value because the function is called long after `flag` has
        // returned. A null or missing value converts to 0 and reads "No".
        column.text = [name](const TableRow& row) {
            return row.value(name).toInt() ? QStringLiteral("Yes") : QStringLiteral("No");
        };
        return column;
    };
    TableColumn name = TableColumn::field(QStringLiteral("File name"), QStringLiteral("filename"));
    name.tooltip = [](const TableRow& row) {
        return row.value(QStringLiteral("file_path")).toString();
    };
    return {
        TableColumn{QStringLiteral("Select"), {}, {}, {}},
        name,
        TableColumn::field(QStringLiteral("Size"), QStringLiteral("file_size_bytes")),
        TableColumn::field(QStringLiteral("Deep status"), QStringLiteral("deep_analysis_status")),
        TableColumn::field(QStringLiteral("Quality"), QStringLiteral("quality_score")),
        TableColumn::field(QStringLiteral("Density"), QStringLiteral("arrangement_density")),
        flag(QStringLiteral("Yamaha"), QStringLiteral("yamaha_detected")),
        flag(QStringLiteral("Roland"), QStringLiteral("roland_detected")),
        flag(QStringLiteral("Korg"), QStringLiteral("korg_detected")),
        flag(QStringLiteral("XG"), QStringLiteral("xg_detected")),
        flag(QStringLiteral("GS"), QStringLiteral("gs_detected")),
        TableColumn::field(QStringLiteral("Path"), QStringLiteral("file_path"))};
}

// Takes a copy because it sorts. The list must not be empty. With 5 times the result is the third
// smallest, so a single slow run does not move it.
double median_ms(std::vector<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return static_cast<double>(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // The database is written by a child run of this program, as the ingest writes what the
    // pages read: the writer's page cache does not count against the page's memory.
    if (argc == 3 && std::strcmp(argv[1], "--write-database") == 0) {
        // The connection is a temporary and is closed at the end of this statement, before the
        // child reports success.
        Connection(QString::fromLocal8Bit(argv[2]))
            .exec_script(QString::fromLatin1(CREATE_AND_FILL));
        return 0;
    }
    // Must come before QApplication is constructed, since the platform plugin is chosen there. A
    // value already set is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString database = folder.path() + QStringLiteral("/table_fill.db");
    // Waits for the child to end, so the file is complete before it is opened below. A child that
    // cannot start or that crashes gives a negative code and also lands here.
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--write-database"), database}) != 0) {
        std::fprintf(stderr, "could not write the database\n");
        return 1;
    }
    Connection connection(database);

    // The page with its table on screen, painted once with a few rows: fonts and the backing
    // store are in place before anything is measured.
    RowTableModel model(search_like_columns(), 0);
    // Declared after the model, so it is destroyed first and does not outlive the rows it shows.
    ResultTableView view;
    view.setModel(&model);
    view.configure_read_only_table(QStringLiteral("table_fill_benchmark"), {});
    SelectAllCheckbox box;
    int callbacks = 0;
    // The callback counts through a reference, so `callbacks` has to be declared before the
    // controller.
    TableSelectionController controller(&model, &box, [&callbacks] { ++callbacks; });
    view.resize(1200, 800);
    view.show();
    model.fill(connection.query(QUERY, {{QStringLiteral("limit"), 20}}));
    QApplication::processEvents();
    // A peak only grows, so the order of the readings matters: this one has to precede the first
    // full query to show what the page alone costs.
    const QString peak_before_query = bench::peak_memory();
    const SqlParams params{{QStringLiteral("limit"), ROWS}};

    std::vector<qint64> query_times;
    for (int i = 0; i < REPEATS; ++i) {
        QElapsedTimer timer;
        timer.start();
        // `rows` lives for one pass, so two full results are not held at once. The time is taken
        // before it is freed.
        const SqlRows rows = connection.query(QUERY, params);
        query_times.push_back(timer.nsecsElapsed());
        // A short result would make the query look fast and spoil the ratio, so the run ends
        // instead.
        if (static_cast<int>(rows.size()) != ROWS) {
            std::fprintf(stderr, "query returned %zu rows\n", rows.size());
            return 1;
        }
    }

    const QString peak_after_query = bench::peak_memory();

    std::vector<qint64> fill_times;
    std::vector<qint64> query_and_fill_times;
    for (int i = 0; i < REPEATS; ++i) {
        // Emptying the table before the clocks start keeps the release of the previous rows out of
        // the time, and each fill starts from the same state.
        model.fill({});
        QApplication::processEvents();
        QElapsedTimer total;
        total.start();
        // `total` is already running here, while `timer` starts only once the rows have arrived;
        // the two give the combined time and the fill alone.
        SqlRows rows = connection.query(QUERY, params);
        QElapsedTimer timer;
        timer.start();
        // Moving hands the rows over without a second copy, which would raise the peak. `rows` is
        // not used afterwards.
        model.fill(std::move(rows));
        QApplication::processEvents(); // the view takes the reset and paints the visible rows
        fill_times.push_back(timer.nsecsElapsed());
        query_and_fill_times.push_back(total.nsecsElapsed());
    }

    // Drops the callbacks counted during the fills, so that the number printed belongs to the
    // select-all.
    callbacks = 0;
    QElapsedTimer select_timer;
    select_timer.start();
    controller.set_all_rows_checked(true);
    // Run inside the measured span, so that repainting and queued callbacks count as well.
    QApplication::processEvents();
    const double select_all_ms = static_cast<double>(select_timer.nsecsElapsed()) / 1e6;

    const double query_ms = median_ms(query_times);
    const double fill_ms = median_ms(fill_times);
    std::printf("rows: %d, columns: %d\n", model.rowCount(), model.columnCount());
    std::printf("query alone: %.1f ms (median of %d)\n", query_ms, REPEATS);
    std::printf("fill: %.1f ms (median of %d), %.2fx the query\n", fill_ms, REPEATS,
                fill_ms / query_ms);
    std::printf("query and fill: %.1f ms\n", median_ms(query_and_fill_times));
    std::printf("select all: %.2f ms, %d status callback(s), %d ticked\n", select_all_ms, callbacks,
                controller.get_selected_count());
    // The byte arrays made by toUtf8 live until the end of the full statement, so their pointers
    // stay valid during the call.
    std::printf(
        "peak memory: %s (table on screen before the query: %s, after the query alone: %s)\n",
        bench::peak_memory().toUtf8().constData(), peak_before_query.toUtf8().constData(),
        peak_after_query.toUtf8().constData());
    return 0;
}
