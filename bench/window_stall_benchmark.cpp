// The longest stall of the window thread while the Organized Library page adds FILES ticked files
// (default 3000) to the floppy basket and to the playback queue, ROUNDS times each (default 5), in
// turn. A 1 ms timer on the window thread notes the longest gap between its ticks from the click
// until the page shows the add's counts. The collection is made with the real ingest and copy job
// in a temporary folder below WORK (default the system's temporary folder).
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/gui/library/organized_library_widget.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/library/playback_queue_store.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

vq::FloppyBasketAddCounts add_to_basket(const std::vector<vq::OrganizedLibraryFile>& records) {
    const vq::FloppyBasketAddSummary added = vq::FloppyBasketService(vq::database_manager())
                                                 .add_organized_files_to_floppy_basket(records);
    return {added.processed_count, added.added_count, added.already_existing_count,
            added.failed_count, added.active_basket_count};
}

// Runs `start` with every row ticked and returns the longest gap (ms) between the window thread's
// timer ticks until the status holds the add's counts.
template <class Start> double longest_stall_ms(vq::OrganizedLibraryWidget& page, Start&& start) {
    page.model()->set_all_ticked(true);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start(1);
    QTimer::singleShot(0, [&] { start(); });
    QElapsedTimer deadline;
    deadline.start();
    while (!page.status_banner()->text().contains(u"processed"_s) && deadline.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 now = clock.nsecsElapsed();
    return static_cast<double>(std::max(longest, now - last)) / 1e6;
}

void print_spread(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f)\n", what, values[values.size() / 2],
                values.front(), values.back());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int files = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (argc > 3)
        qputenv("TMPDIR", argv[3]);
    QApplication app(argc, argv);
    vq::set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    vq::language_service();
    vq::test::TestEnvironment environment(true);
    vq::database_manager().initialize_database();

    const QString source = environment.work() + u"/source"_s;
    const QString library = environment.work() + u"/library"_s;
    std::vector<std::tuple<QString, QString, QString>> corrections;
    for (int i = 0; i < files; ++i) {
        const QString name = u"song-%1.mid"_s.arg(i, 5, 10, QLatin1Char('0'));
        vq::test::write_file(source + u'/' + name, "MThd" + QByteArray::number(i));
        corrections.emplace_back(name, u"Artist %1"_s.arg(i / 10), u"Song %1"_s.arg(i));
    }
    vq::test::copy_into_library(vq::database_manager(), source, library, corrections);

    vq::Json settings = vq::Json::object();
    settings[vq::ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY] = library.toStdString();
    vq::OrganizedLibraryWidget page(settings, add_to_basket);
    page.resize(1200, 800);
    page.show();
    page.load_rows();
    while (page.is_scanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();

    std::vector<double> basket_ms, queue_ms;
    QString basket_status, queue_status;
    for (int round = 0; round < rounds; ++round) {
        vq::FloppyBasketService(vq::database_manager()).clear_floppy_basket();
        basket_ms.push_back(longest_stall_ms(page, [&] { page.add_checked_to_floppy_basket(); }));
        basket_status = page.status_banner()->text();
        vq::PlaybackQueueStore(vq::database_manager()).clear_active_playback_queue();
        queue_ms.push_back(longest_stall_ms(page, [&] { page.add_checked_to_playback_queue(); }));
        queue_status = page.status_banner()->text();
    }
    std::printf("%zu rows on the page, %d rounds in turn\n", page.all_rows().size(), rounds);
    std::printf("basket: %s\nqueue: %s\n", basket_status.toUtf8().constData(),
                queue_status.toUtf8().constData());
    print_spread("longest window stall, add to the floppy basket", basket_ms);
    print_spread("longest window stall, add to the playback queue", queue_ms);
    return 0;
}
