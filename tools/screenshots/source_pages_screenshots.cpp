// Pictures of the pages over the source index (search, device, failures, review queue and the
// file detail) with a small indexed sample folder, in both themes:
//   xvfb-run -a -s "-screen 0 1600x1100x24" build/dev/tools/source_pages_screenshots build/dev out
#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/gui/source/hardware_widget.h"
#include "app/gui/source/search_widget.h"
#include "app/shell/settings_store.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "screenshot_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstdio>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

// Indexes a small folder of made-up MIDI files, rewrites their database rows to give them varied
// analysis results, and saves pictures of the pages that list them. The order in main matters: the
// files are written, then ingested, then described, because the descriptions are updates to rows
// that the ingest creates. For each theme the settings are saved first and one main window is then
// built and reused for all six pictures, so the state set on one page is still there when the next
// is shown. These names are also matched by the SQL patterns and repeated in the queued and opened
// paths, so they have to change together.
const char* const SAMPLE_NAMES[] = {
    "Abba - Dancing Queen.mid",      "Bj\u00f6rk - Joga.kar",
    "Queen - Bohemian Rhapsody.mid", "Toto - Africa.mid",
    "a-ha - Take On Me.mid",         "Kraftwerk - Das Model.mid",
    "Yes - Roundabout (XG).mid",     "100% Pure Love.mid",
    "Unknown_track_07.mid",          "Europe - The Final Countdown.kar"};

void write_sample_folder(const QString& source) {
    for (const char* name : SAMPLE_NAMES) {
        QDir().mkpath(source + "/Collection");
        QFile file(source + "/Collection/" + QString::fromUtf8(name));
        // The length counts characters, not UTF-8 bytes: "Toto - Africa.mid" has 17 and gives 4 +
        // 1649 = 1653 bytes. The Kraftwerk and Yes names both have 25, so those two files are
        // identical.
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("MThd") + QByteArray(QString::fromUtf8(name).size() * 97, 'x'));
    }
}

void describe_sample_files(vq::DatabaseManager& database, const QString& source) {
    // The statements build on each other: the first marks every row as completed and the later
    // ones overwrite some of them. The ten files end as seven completed, two failed and one
    // without a status.
    database.session_scope([](vq::Session& session) {
        // Scores follow the name length, so they differ between rows: 17 characters give 0.5 +
        // 0.17 = 0.67.
        session.run("UPDATE files SET quality_score = 0.5 + length(filename) / 100.0, "
                    "arrangement_density = 0.42, deep_analysis_status = 'COMPLETED'");
        // Nine of the ten names contain an "a"; only "100% Pure Love.mid" stays without a detected
        // device.
        session.run("UPDATE files SET xg_detected = 1, yamaha_detected = 1, manufacturer_names = "
                    "'[\"Yamaha\"]', detected_modes = '[\"XG\", \"GM\"]' WHERE filename LIKE "
                    "'%a%'");
        session.run("UPDATE files SET deep_analysis_status = 'FAILED', deep_analysis_error = "
                    "'ValueError: track 3 ends inside a running status' WHERE filename LIKE "
                    "'Unknown%' OR filename LIKE 'Toto%'");
        session.run("UPDATE files SET deep_analysis_status = NULL WHERE filename LIKE 'Yes%'");
    });
    // These paths have to be spelled as write_sample_folder wrote them. Two of the three are the
    // files marked as failed above.
    vq::ReviewQueueStore(database).add_file_paths_to_review_queue(
        {source + "/Collection/Toto - Africa.mid", source + "/Collection/Unknown_track_07.mid",
         source + "/Collection/Bj\u00f6rk - Joga.kar"},
        vq::REVIEW_REASON_MANUAL, vq::REVIEW_SOURCE_SEARCH);
}

bool take_page(QApplication& application, vq::MainWindow& window, const QString& key,
               const QString& path) {
    // Works on the caller's open window, so a search or a device choice made beforehand is in the
    // picture.
    window.select_page_by_key(key);
    let_the_window_settle(application, 700);
    return save_picture(window.grab(), path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <output folder>\n", argv[0]);
        return 2;
    }
    // Has to be created before the application, because it sets the environment variables for the
    // data and configuration folders.
    const vq::tools::ScreenshotDataRoot data_root(QString::fromLocal8Bit(argv[1]));
    int qt_argc = 1;
    vq::VorlaquinteApplication application(qt_argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    const QString source = data_root.path() + "/source";
    // Stays empty; it exists only because the settings name it as the organized library.
    QDir().mkpath(data_root.path() + "/organized");
    write_sample_folder(source);
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();
    vq::ScanIngestService(database).ingest_directory(source);
    describe_sample_files(database, source);

    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        // Saved before the window is built, since the window is not handed any settings.
        vq::save_settings(
            {{"midi_source_root", source.toStdString()},
             {"organized_library_output_root", (data_root.path() + "/organized").toStdString()},
             {"setup_completed", true},
             {"theme", theme}});
        vq::MainWindow window(vq::window_pages());
        window.show();
        // The cast is unchecked, so the page key and the widget class have to belong together.
        auto* search = static_cast<vq::SearchWidget*>(window.page("search"));
        search->search_field()->setText("mid");
        search->run_search();
        ok = take_page(application, window, "search", out + "/search-" + theme + ".png") && ok;
        auto* hardware = static_cast<vq::HardwareWidget*>(window.page("hardware"));
        // Chosen before the page is brought to the front; describe_sample_files gave nine rows the
        // mode "XG".
        hardware->device_choice()->setCurrentText("XG");
        ok = take_page(application, window, "hardware", out + "/hardware-" + theme + ".png") && ok;
        ok = take_page(application, window, "failed", out + "/failed-" + theme + ".png") && ok;
        ok = take_page(application, window, "review_queue",
                       out + "/review-queue-" + theme + ".png") &&
             ok;
        // A queued file whose analysis is marked as completed.
        window.open_file_detail(source + "/Collection/Bj\u00f6rk - Joga.kar");
        let_the_window_settle(application, 500);
        ok = save_picture(window.grab(), out + "/file-detail-" + theme + ".png") && ok;
        // The second way to open a detail, here with a path in the source folder and a file marked
        // as failed.
        window.open_organized_file_detail(source + "/Collection/Toto - Africa.mid");
        let_the_window_settle(application, 500);
        ok = save_picture(window.grab(), out + "/file-detail-disk-" + theme + ".png") && ok;
    }
    return ok ? 0 : 1;
}
