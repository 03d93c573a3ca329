// Pictures of the splash screen and the main window in both themes, first run and set up, for
// looking at the shell under a real display server:
//   xvfb-run -s "-screen 0 1600x1100x24" build/dev/tools/main_window_screenshots build/dev out
#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/splash_screen.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_genre_cache.h"
#include "app/library/playback_queue_store.h"
#include "app/shell/settings_store.h"
#include "app/source/review_queue_store.h"
#include "app/source/scan_ingest_service.h"
#include "screenshot_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <cstdio>
#include <functional>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

// Gives false when no splash screen could be created, so the caller counts the picture as failed
// and goes on with the next one.
bool take_splash(QApplication& application, const vq::Json& settings, const QString& path) {
    const QPointer<QSplashScreen> splash = vq::create_early_splash(application, settings);
    if (!splash)
        return false;
    // The message is set before the window settles, so that it is already painted when the splash
    // is grabbed.
    vq::update_splash_message(application, splash,
                              QStringLiteral("Preparing local library database..."));
    let_the_window_settle(application);
    const bool saved = save_picture(splash->grab(), path);
    // The splash is freed here whether or not the picture was saved; the result is held in `saved`
    // until then.
    delete splash.data();
    return saved;
}

// Creates the missing folders above `path` and replaces what the file held before. A file that
// cannot be opened is skipped without a report.
void write_sample(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A few indexed source files, one of them queued for review, and artist folders in the
// Organized Library, so the dashboard shows figures and names.
void make_sample_collection(const QString& source, const QString& organized) {
    // Eight artists with three songs each give 24 files below `source` and 24 of the same names
    // below `organized`.
    const char* artists[] = {"Abba",       "Blondie",       "Chicago", "Dire Straits",
                             "Eurythmics", "Fleetwood Mac", "Genesis", "Heart"};
    int number = 0;
    for (const char* artist : artists) {
        for (int song = 0; song < 3; ++song) {
            const QString name = QStringLiteral("/%1/song-%2.mid").arg(artist).arg(song);
            // The counter goes up once per song and both copies hold it as text: the source and
            // organized files of Abba/song-0.mid both hold "1", those of Blondie/song-0.mid hold
            // "4". No two source files have equal contents, while each one equals its organized
            // copy.
            write_sample(source + name, QByteArray::number(++number));
            write_sample(organized + name, QByteArray::number(number));
        }
    }
    vq::DatabaseManager& database = vq::database_manager();
    // The files are written by now and the database is prepared before the services use it, so the
    // ingest and the scan below find both the folders and their tables ready.
    database.initialize_database();
    vq::ScanIngestService(database).ingest_directory(source);
    // This path has to match a file written above; take_every_page opens the same one for its file
    // detail picture.
    vq::ReviewQueueStore(database).add_file_to_review_queue(source + "/Abba/song-0.mid");
    vq::OrganizedLibraryCatalog(database).scan_organized_library(organized);
}

bool take(QApplication& application, const vq::Json& settings, const QString& path) {
    // The window is given only its pages, not the settings, so these have to be in the store
    // before it is built.
    vq::save_settings(settings);
    vq::MainWindow window(vq::window_pages());
    window.show();
    // The dashboard's first refresh is deferred and runs on a worker thread.
    let_the_window_settle(application, 1500);
    return save_picture(window.grab(), path);
}

// The window opens as on a screen of `screen` whose whole area is free. `prepare`, when given,
// runs after the page is selected (another tab, a file to show).
bool take_page(QApplication& application, const vq::Json& settings, const QString& page_key,
               const QString& path, QSize screen = {1600, 1100},
               const std::function<void(vq::MainWindow&)>& prepare = {}) {
    // Each picture gets a new window built after its settings are saved, so no tab, scroll
    // position or opened file carries over from the picture before.
    vq::save_settings(settings);
    vq::MainWindow window(vq::window_pages());
    window.place_on_screen_area(QRect(QPoint(0, 0), screen));
    window.show();
    window.select_page_by_key(page_key);
    // Runs with the window shown and the page selected, so it may ask which widgets are visible.
    // The wait after it lets its changes be painted before the grab.
    if (prepare)
        prepare(window);
    let_the_window_settle(application, 1200);
    return save_picture(window.grab(), path);
}

// A few artist folders of MIDI files, some liked, some with cached genres, two queued.
void fill_organized_library(const QString& root) {
    // The list mixes the endings .mid, .kar and .midi, a folder and file name with letters outside
    // ASCII, and one file directly below the root. The code below picks files by their position
    // here, so a new name belongs at the end.
    const QStringList files{
        "ABBA/Dancing Queen.mid", "ABBA/Waterloo.kar",           "Beatles/Yesterday.mid",
        "Beatles/Let It Be.mid",  "Queen/Bohemian Rhapsody.mid", "Straße Band/Über den Wolken.mid",
        "Loose File.midi"};
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();
    vq::OrganizedLibraryCatalog catalog(database);
    for (const QString& relative : files) {
        const QString path = root + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // The contents are a bare "MThd" tag and filler, enough for a listing but not for playing.
        // The length of the name varies the size: "ABBA/Waterloo.kar" has 17 characters, so its
        // file takes 4 + 2000 + 17 * 300 = 7104 bytes.
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("MThd") + QByteArray(2000 + relative.size() * 300, 'x'));
    }
    // Takes a name relative to `root`. The result is dereferenced at once, so this is only for
    // files a record can be built from, and it is used after the loop has written them.
    const auto record = [&](const QString& relative) {
        return *vq::build_organized_library_file_from_path(root, root + "/" + relative);
    };
    // The marks overlap on purpose of display: "Dancing Queen" is liked and has genres,
    // "Yesterday" has genres and is queued, and "Bohemian Rhapsody" is liked and queued but has no
    // genres cached here.
    catalog.set_organized_library_file_liked(record(files[0]), true);
    catalog.set_organized_library_file_liked(record(files[4]), true);
    vq::upsert_organized_library_genre_cache_record(
        database, {root + "/" + files[0], {"Pop", "Disco"}, vq::CACHE_SOURCE_COPY_ACTION});
    vq::upsert_organized_library_genre_cache_record(
        database, {root + "/" + files[2], {"Rock", "Baroque Pop"}, vq::CACHE_SOURCE_COPY_ACTION});
    vq::PlaybackQueueStore queue(database);
    queue.add_organized_file_to_playback_queue(record(files[2]));
    queue.add_organized_file_to_playback_queue(record(files[4]));
}

// The Library Organizer with a few analysis rows, the second one selected.
bool take_organizer(QApplication& application, vq::Json settings, const QString& path) {
    // `settings` is a copy, so the changed start page does not reach the caller's other pictures.
    // No page is selected later on; the window is to open on the organizer by itself.
    settings["startup_page"] = "library_organizer";
    vq::save_settings(settings);
    vq::MainWindow window(vq::window_pages());
    auto* page = window.findChild<vq::LibraryOrganizerWidget*>();
    if (!page)
        return false;
    page->configure_view(vq::OrganizerView::MusicBrainz);
    // The rows are handed to the page directly, so no analysis runs and the files they name need
    // not exist. Fields left out keep their defaults, as the artist and title do in the skipped
    // third row.
    page->fill_analysis_rows({{.resolver_status = "AUTO_SAFE",
                               .selected_direction = "ARTIST_TITLE",
                               .filename = "Queen - Bohemian Rhapsody.mid",
                               .selected_artist = "Queen",
                               .selected_title = "Bohemian Rhapsody",
                               .matched_artist_name = "Queen",
                               .musicbrainz_match_status = "EXACT",
                               .confidence_score = 0.97,
                               .resolver_reason = "Artist and recording match exactly.",
                               .file_path = "/music/midi/Queen - Bohemian Rhapsody.mid"},
                              {.resolver_status = "NEEDS_REVIEW",
                               .selected_direction = "TITLE_ONLY",
                               .filename = "waterloo_final2.kar",
                               .selected_title = "Waterloo",
                               .matched_artist_name = "ABBA",
                               .musicbrainz_match_status = "POSSIBLE",
                               .confidence_score = 0.61,
                               .resolver_reason = "Only a title was found in the file name.",
                               .file_path = "/music/midi/karaoke/waterloo_final2.kar"},
                              {.resolver_status = "SKIPPED",
                               .selected_direction = "NO_CANDIDATE",
                               .filename = "track07.mid",
                               .musicbrainz_match_status = "NOT_TESTED",
                               .confidence_score = 0.0,
                               .resolver_reason = "No artist or title could be read.",
                               .file_path = "/music/midi/track07.mid"}});
    // Rows count from 0, so this is the "waterloo_final2.kar" row that needs review.
    page->select_row(1);
    // A fixed text; its row count has to be kept in step with the rows above by hand.
    page->set_status(QStringLiteral("Analysis done: 3 of 3 rows in 0:07 from 3 candidates."));
    window.show();
    let_the_window_settle(application);
    return save_picture(window.grab(), path);
}

} // namespace

// Every page in one language on one screen size, in both themes.
bool take_every_page(QApplication& application, vq::Json settings, const QString& language,
                     QSize size, const QString& out) {
    // The language goes into the settings and, below, into the file names, so runs for several
    // languages can share one output folder.
    settings["language"] = language.toStdString();
    // Each call below stands before its `&& ok`, so a failed picture makes the result false but
    // does not keep the later ones from being taken.
    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        settings["theme"] = theme;
        // The %1 is left open for the page: with language "de" and the dark theme,
        // name.arg("search") ends in "/de-search-dark.png". Besides one picture for each page key,
        // a theme gets seven more: two of the settings page, four organizer views and the file
        // detail.
        const QString name = out + "/" + language + "-%1-" + theme + ".png";
        for (QStringView key : vq::PAGE_KEYS)
            ok = take_page(application, settings, key.toString(), name.arg(key), size) && ok;
        ok = take_page(application, settings, "settings", name.arg("maintenance"), size,
                       [](vq::MainWindow& window) {
                           // Tabs count from 0, so this brings up the second one.
                           if (auto* tabs = window.findChild<QTabWidget*>())
                               tabs->setCurrentIndex(1);
                       }) &&
             ok;
        ok = take_page(application, settings, "settings", name.arg("settings_end"), size,
                       [](vq::MainWindow& window) {
                           // The form's lower half: folders, SoundFont, MusicBrainz contact.
                           for (auto* area : window.findChildren<QScrollArea*>())
                               if (area->isVisible())
                                   area->verticalScrollBar()->setValue(
                                       area->verticalScrollBar()->maximum());
                       }) &&
             ok;
        // The MusicBrainz view is not in this list; take_organizer shows that one, with rows
        // filled in.
        for (const vq::OrganizerView view :
             {vq::OrganizerView::Manual, vq::OrganizerView::Approvals,
              vq::OrganizerView::SourceArchive, vq::OrganizerView::ArchiveFiles})
            ok = take_page(application, settings, "library_organizer",
                           name.arg("organizer_" + vq::organizer_view_name(view)), size,
                           [view](vq::MainWindow& window) {
                               if (auto* page = window.findChild<vq::LibraryOrganizerWidget*>())
                                   page->configure_view(view);
                           }) &&
                 ok;
        // Built from the same setting the pages read, this is the first sample file that
        // make_sample_collection wrote and indexed.
        const QString source_file =
            QString::fromStdString(settings.value("midi_source_root", "")) + "/Abba/song-0.mid";
        ok = take_page(application, settings, "search", name.arg("file_detail"), size,
                       [&](vq::MainWindow& window) { window.open_file_detail(source_file); }) &&
             ok;
    }
    return ok;
}

int main(int argc, char** argv) {
    // The language and the screen size come together or not at all, so a count of four is refused
    // as well. Wrong usage exits with 2, a failed picture with 1.
    if (argc != 3 && argc != 5) {
        std::fprintf(
            stderr,
            "usage: %s <program folder> <output folder> [<language> <screen width>x<height>]\n",
            argv[0]);
        return 2;
    }
    // Declared before the application, so it is destroyed after it and its folder path stays at
    // hand for the whole run.
    const vq::tools::ScreenshotDataRoot data_root(QString::fromLocal8Bit(argv[1]));
    // A count of 1 shows Qt the program name only; the folders, the language and the size remain
    // this program's own arguments.
    int qt_argc = 1;
    vq::VorlaquinteApplication application(qt_argc, argv);
    // The pages read the index when they are built, as after the start-up's database step.
    vq::database_manager().initialize_database();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // Goes before fill_organized_library, so the scan of the organized folder in here meets the 24
    // sample files and not yet the seven files added there.
    make_sample_collection(data_root.path() + "/source", data_root.path() + "/organized");
    const vq::Json set_up = {
        {"midi_source_root", (data_root.path() + "/source").toStdString()},
        {"organized_library_output_root", (data_root.path() + "/organized").toStdString()},
        {"setup_completed", true}};
    fill_organized_library(data_root.path() + "/organized");
    if (argc == 5) {
        // "1280x800" splits into "1280" and "800" and gives a screen of 1280 by 800. A part that
        // is missing or not a number becomes 0.
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(u'x');
        return take_every_page(application, set_up, QString::fromLocal8Bit(argv[3]),
                               {size.value(0).toInt(), size.value(1).toInt()}, out)
                   ? 0
                   : 1;
    }
    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        // Holds nothing but the theme, so the window finds neither folders nor the setup_completed
        // mark that `set_up` brings to the other pictures.
        vq::Json first_run = {{"theme", theme}};
        vq::Json dashboard = set_up;
        dashboard["theme"] = theme;
        // Six pictures are taken for each theme, twelve in all, and a failed one does not stop the
        // rest.
        ok = take_splash(application, first_run, out + "/splash-" + theme + ".png") && ok;
        ok = take(application, first_run, out + "/first-run-" + theme + ".png") && ok;
        ok = take(application, dashboard, out + "/dashboard-" + theme + ".png") && ok;
        ok = take_page(application, dashboard, "organized_library",
                       out + "/organized-library-" + theme + ".png") &&
             ok;
        ok = take_page(application, dashboard, "playback_queue",
                       out + "/playback-queue-" + theme + ".png") &&
             ok;
        ok = take_organizer(application, dashboard, out + "/organizer-" + theme + ".png") && ok;
    }
    return ok ? 0 : 1;
}
