// Scans the Organized Library LIBRARY into the database below DATA_ROOT (the full catalogue scan
// with its file-index refresh) and prints the figures; the last line is
// "library scan: N files, T s". An empty or missing LIBRARY is first filled with 50,000 small
// files in 5,000 artist folders.
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/database/database_manager.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/organized_library_file_index.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using vq::bench::peak_memory;

namespace {

// main makes sure there is a library to read, then scans it twice in one process against the same
// database, so the second scan meets the catalogue the first one left. Time and peak memory are
// taken right after each scan, before anything else can change them. Printing waits until both
// scans and the index summary are done.
constexpr int ARTIST_COUNT = 5000;
constexpr int FILES_PER_ARTIST = 10;

void fill_library(const QString& root) {
    for (int artist = 0; artist < ARTIST_COUNT; ++artist) {
        // Padded to four digits, so artist 7 becomes "Artist 0007" and the folder names sort in
        // numeric order.
        const QString folder =
            vq::path_join(root, QStringLiteral("Artist %1").arg(artist, 4, 10, QChar(u'0')));
        vq::create_folders(folder);
        for (int song = 0; song < FILES_PER_ARTIST; ++song) {
            // The artist number in the title keeps file names distinct across folders; song 3 of
            // artist 7 is "Song 3 - Take 7.mid".
            QFile file(vq::path_join(
                folder, QStringLiteral("Song %1 - Take %2.mid").arg(song).arg(artist)));
            if (!file.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the library");
            // Sizes run from 64 to 73 bytes within a folder. The file is flushed and closed when
            // it goes out of scope at the end of each turn.
            file.write(QByteArray(64 + song, 'x'));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: library_scan_benchmark LIBRARY DATA_ROOT\n");
        return 2;
    }
    qputenv("VORLAQUINTE_APP_DATA_ROOT", argv[2]);
    QCoreApplication app(argc, argv);
    // Made absolute once, so that filling, scanning and the index summary all use the same root
    // text.
    const QString root = vq::absolute_path_text(QString::fromLocal8Bit(argv[1]));
    // A folder that already has entries is scanned as it stands, so an existing library gains no
    // synthetic files and a filled one is reused by later runs.
    if (!QDir(root).exists() || QDir(root).isEmpty()) {
        vq::create_folders(root);
        fill_library(root);
        std::printf("created: %d files in %d artist folders\n", ARTIST_COUNT * FILES_PER_ARTIST,
                    ARTIST_COUNT);
    }
    vq::DatabaseManager& database = vq::database_manager();
    database.initialize_database();
    vq::OrganizedLibraryCatalog catalog(database);

    QElapsedTimer timer;
    timer.start();
    auto records = catalog.scan_organized_library(root);
    const double first = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // Read before the rescan, because a peak can only rise and would otherwise include the second
    // scan.
    const QString first_peak = peak_memory();
    const size_t file_count = records.size();
    // clear() would keep the capacity; swapping with an empty temporary releases it, so the first
    // result does not add to the memory held during the rescan. The count has to be taken before
    // this.
    std::vector<vq::OrganizedLibraryFile>().swap(records); // its buffer too
    timer.restart();
    // The returned records are destroyed at the end of this statement, so the rescan time includes
    // freeing them, while the first scan's time does not.
    catalog.scan_organized_library(root);
    const double again = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const QString rescan_peak = peak_memory();
    const auto summary =
        vq::OrganizedLibraryFileIndex(database).get_organized_library_index_summary(root);

    std::printf("index: %s\n", summary.display.toUtf8().constData());
    std::printf("rescan: %.3f s, peak memory after it: %s\n", again,
                rescan_peak.toUtf8().constData());
    std::printf("peak memory: %s\n", first_peak.toUtf8().constData());
    std::printf("library scan: %zu files, %.3f s\n", file_count, first);
    return 0;
}
