// Pictures of the floppy creator and the IMG viewer in both themes, with a packed basket and an
// image with staged changes, under a real display server:
//   xvfb-run -s "-screen 0 1600x1100x24" build/dev/tools/floppy_page_screenshots build/dev out
#include "app/core/json_text.h"
#include "app/core/program_paths.h"
#include "app/database/database_manager.h"
#include "app/floppy/fat12_image_service.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/floppy/floppy_disk_packing.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/floppy/img_viewer_widget.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/shell/settings_store.h"
#include "app/source/scan_ingest_service.h"
#include "screenshot_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <cstdio>

namespace {

using vq::tools::let_the_window_settle;
using vq::tools::save_picture;

// Fills the file with the letter M, so it has a MIDI name and a size but no playable content.
// Missing folders are created; if the file cannot be opened, nothing is written and no error is
// raised.
void write_sample(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'M'));
}

// Indexed source files in the basket, packed onto 1.44 MB disks.
void make_sample_basket(const QString& source) {
    const char* names[] = {"Abba/Dancing Queen.mid",          "Blondie/Atomic.kar",
                           "Chicago/If You Leave Me Now.mid", "Dire Straits/Sultans.mid",
                           "Eurythmics/Sweet Dreams.kar",     "Genesis/Mama.midi"};
    // Each file is three quarters the size of the one before, rounded down: 180000, 135000,
    // 101250, 75937, 56952 and 42714 bytes, 591853 together.
    qint64 size = 180000;
    for (const char* name : names) {
        write_sample(source + u'/' + QString::fromUtf8(name), size);
        size = size * 3 / 4;
    }
    vq::DatabaseManager& database = vq::database_manager();
    // The files have to be on disk by now, and the basket is filled with the same paths that were
    // ingested here.
    vq::ScanIngestService(database).ingest_directory(source);
    vq::FloppyBasketService basket(database);
    for (const char* name : names)
        basket.add_file_to_floppy_basket(source + u'/' + QString::fromUtf8(name));
    basket.pack_floppy_basket(vq::FLOPPY_1440K_CAPACITY);
}

// Builds a 720K image from four files of 20000 bytes and returns its path. One more file is
// written under host and stays out of the image.
QString make_sample_image(const QString& folder) {
    QList<vq::Fat12InputFile> inputs;
    for (const char* name : {"Song One.mid", "Second Song.kar", "readme.txt", "Finale.mid"}) {
        const QString path = folder + QStringLiteral("/in/") + QString::fromUtf8(name);
        write_sample(path, 20000);
        inputs.append({path, {}});
    }
    const QString image = folder + QStringLiteral("/Disk_001.img");
    vq::create_fat12_image(image, vq::FAT12_720K, inputs);
    write_sample(folder + QStringLiteral("/host/New Tune.mid"), 5000);
    return image;
}

bool take(QApplication& application, const vq::Json& settings, const QString& page_key,
          const QString& image, const QString& path) {
    // Stored before the window is built, so whatever the window reads during construction already
    // belongs to this picture's theme. Each picture gets a fresh window.
    vq::save_settings(settings);
    vq::MainWindow window(vq::window_pages());
    window.resize(1500, 1000);
    window.show();
    window.select_page_by_key(page_key);
    // Looked up only after the page is selected. The floppy creator's pictures pass an empty image
    // and skip this block.
    if (auto* viewer = window.findChild<vq::ImgViewerWidget*>();
        viewer && !image.isEmpty() && page_key == u"img_viewer") {
        viewer->load_image(image);
        auto* model = viewer->findChild<vq::RowTableModel*>();
        // Ticks the third row, counting from zero; this must precede the click, which acts on the
        // ticked file.
        model->set_ticked(2, true);
        // Stage the ticked file for removal through the page's own button.
        for (QPushButton* button : viewer->findChildren<QPushButton*>()) {
            // Found by its label: if the text no longer starts with this word, nothing is clicked
            // and the picture is still saved, just without a staged change.
            if (button->text().startsWith(QStringLiteral("Stage")))
                button->click();
        }
    }
    let_the_window_settle(application);
    return save_picture(window.grab(), path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <output folder>\n", argv[0]);
        return 2;
    }
    // Declared before the application, so it is destroyed after it.
    const vq::tools::ScreenshotDataRoot data_root(QString::fromLocal8Bit(argv[1]));
    // Hides the two folder arguments from Qt. It is a variable because Qt keeps a reference to it
    // for the application's lifetime.
    int qt_argc = 1;
    vq::VorlaquinteApplication application(qt_argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QDir().mkpath(data_root.path() + "/organized");
    // The samples below are ingested into this database, so it comes first.
    vq::database_manager().initialize_database();
    make_sample_basket(data_root.path() + "/source");
    const QString image = make_sample_image(data_root.path() + "/images");
    bool ok = true;
    for (const char* theme : {"dark", "light"}) {
        const vq::Json settings = {
            {"theme", theme},
            {"midi_source_root", (data_root.path() + "/source").toStdString()},
            {"organized_library_output_root", (data_root.path() + "/organized").toStdString()},
            {"generated_files_root", (data_root.path() + "/generated").toStdString()},
            {"setup_completed", true}};
        const QString suffix = QString::fromLatin1(theme) + ".png";
        // take() stands before ok, so a failed picture does not keep the remaining ones from being
        // tried.
        ok = take(application, settings, QStringLiteral("floppy_creator"), {},
                  out + "/floppy-creator-" + suffix) &&
             ok;
        ok = take(application, settings, QStringLiteral("img_viewer"), image,
                  out + "/img-viewer-" + suffix) &&
             ok;
    }
    return ok ? 0 : 1;
}
