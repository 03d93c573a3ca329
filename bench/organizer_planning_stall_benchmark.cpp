// Plans copies from N verified manual corrections (default 3,000) through the Library Organizer
// page, as the menu entry does, while a 10 ms timer on the window thread notes the longest gap
// between its ticks. Prints "planning stall: longest N ms over M ticks" and "plan through the
// page: N actions, T s".
// usage: organizer_planning_stall_benchmark WORK_FOLDER [N]
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/shell/language_service.h"
#include "app/source/scan_ingest_service.h"
#include "manual_corrections.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <cstdio>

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
    QElapsedTimer planning;
    planning.start();
    since_tick.start();
    ticker.start();
    // The planning entry of the corrected-copies menu, as a click on it runs it.
    page.workflow_menu(3)->actions().at(0)->trigger();
    while (page.is_busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = static_cast<double>(planning.nsecsElapsed()) / 1e9;
    ticker.stop();
    longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());

    std::printf("status: %s\n", page.status_text().toUtf8().constData());
    std::printf("planning stall: longest %lld ms over %d ticks\n",
                static_cast<long long>(longest_gap_ms), ticks);
    std::printf("plan through the page: %d actions, %.3f s\n", page.row_count(), seconds);
    return 0;
}
