// Through the Library Organizer page, as its menu entries run them: plans copies from N verified
// manual corrections (default 3,000), executes them, then moves the verified sources into the
// archive (its question answered yes), while a 10 ms timer on the window thread notes the longest
// gap between its ticks. Prints per step "<step> stall: longest N ms over M ticks" and
// "<step> through the page: N rows, T s"; the first step's lines keep their earlier form
// ("planning stall: …", "plan through the page: N actions, T s").
// usage: organizer_planning_stall_benchmark WORK_FOLDER [N]
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/shell/language_service.h"
#include "app/source/scan_ingest_service.h"
#include "manual_corrections.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QByteArray MIDI_HEADER("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);

void write_sources(const QString& root, int count) {
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/Artist %1").arg(i / 50, 4, 10, QChar(u'0'));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Song %1.mid").arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(MIDI_HEADER + QByteArray::number(i));
    }
}

// Answers every question yes, as a user who starts the archive run does.
class AnswerYes : public vq::DialogProvider {
public:
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_critical(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return true; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&,
                                    const QString& initial) override {
        return initial;
    }
};

// Runs one menu entry of the page until the page is idle again and prints its longest stall.
void measure_step(vq::LibraryOrganizerWidget& page, int menu, int entry, const char* stall_name,
                  const char* run_name, const char* rows_name) {
    QElapsedTimer since_tick;
    qint64 longest_gap_ms = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());
        since_tick.restart();
        ++ticks;
    });
    QElapsedTimer run;
    run.start();
    since_tick.start();
    ticker.start();
    page.workflow_menu(menu)->actions().at(entry)->trigger();
    // The archive run asks its question only once its candidates are read: wait for the page to
    // become busy and idle again, as often as it does.
    QElapsedTimer settle;
    settle.start();
    while (page.is_busy() || settle.elapsed() < 200) {
        if (page.is_busy())
            settle.restart();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9 - 0.2;
    ticker.stop();
    longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());

    std::printf("status: %s\n", page.status_text().toUtf8().constData());
    std::printf("%s stall: longest %lld ms over %d ticks\n", stall_name,
                static_cast<long long>(longest_gap_ms), ticks);
    std::printf("%s through the page: %d %s, %.3f s\n", run_name, page.row_count(), rows_name,
                seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: organizer_planning_stall_benchmark WORK_FOLDER [N]\n");
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const int count = argc == 3 ? std::atoi(argv[2]) : 3000;
    qputenv("VORLAQUINTE_APP_DATA_ROOT", QFile::encodeName(work + QStringLiteral("/data")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    vq::language_service();
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();
    const QString source = work + QStringLiteral("/source");
    write_sources(source, count);
    vq::ScanIngestService(database).ingest_directory(source);
    vq::bench::correct_every_file(database);

    const vq::Json settings = {{"midi_source_root", vq::ss(source)},
                               {"organized_library_output_root", vq::ss(work + "/library")},
                               {"midi_archive_root", vq::ss(work + "/archive")},
                               {"library_organizer_analysis_batch_size", count}};
    vq::LibraryOrganizerWidget page(settings, database);
    page.show();
    QCoreApplication::processEvents();

    vq::set_dialog_provider_for_tests(std::make_unique<AnswerYes>());
    // The entries of the corrected-copies menu and of the execution menu, as clicks run them.
    measure_step(page, 3, 0, "planning", "plan", "actions");
    measure_step(page, 4, 5, "copy", "copy", "actions");
    measure_step(page, 4, 2, "archive", "archive", "rows");
    return 0;
}
