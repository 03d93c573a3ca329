// Feeds arbitrary bytes as a floppy image file to the reader: boot sector, root directory, every
// file's bytes and a full extraction into a fresh folder.
#include "app/core/path_text.h"
#include "app/floppy/fat12_image_reader_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborts instead of throwing, so that a broken rule ends the run even inside ignore_errors, which
// would swallow an exception. Unlike assert it also works in release builds.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// Refusing a bad image with a std::exception is an accepted outcome. Any other thrown type escapes
// and ends the run.
template <typename Operation> void ignore_errors(Operation operation) {
    try {
        operation();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder serves the whole process; each input overwrites the same image file in it.
    static QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vq_fat12_fuzz_XXXXXX"));
    const QString image_path = work.path() + QStringLiteral("/input.img");
    {
        // The inner scope closes the file, so all bytes are on disk before the reader opens it by
        // path.
        QFile file(image_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    ignore_errors([&] {
        const vq::Fat12ImageInfo info = vq::parse_image_info(image_path);
        require(info.data_offset + info.data_size_bytes <= vq::FAT12_IMAGE_READ_LIMIT ||
                info.data_size_bytes == 0);
    });
    ignore_errors([&] {
        const vq::Fat12ImageListing listing = vq::list_root_directory(image_path);
        for (const vq::Fat12ImageFileEntry& entry : listing.files) {
            require(entry.dos_name.size() == 11);
            // Guarded per entry, so that one unreadable file does not keep the entries after it
            // from being tried.
            ignore_errors([&] {
                const QByteArray bytes = vq::read_file_bytes(image_path, entry);
                require(bytes.size() <= entry.file_size_bytes);
                require(bytes.size() <= listing.info.data_size_bytes);
            });
        }
    });

    const QString target = work.path() + QStringLiteral("/out");
    ignore_errors([&] {
        const vq::Fat12ExtractResult result = vq::extract_all_files(image_path, target);
        qint64 written = 0;
        for (const vq::Fat12ExtractedFile& file : result.extracted_files) {
            // A name from the image holding a separator or ".." must not lead to a place outside
            // the target folder.
            require(vq::path_parent(file.output_path) == target);
            require(QFileInfo(file.output_path).size() == file.size_bytes);
            written += file.size_bytes;
        }
        // The files together may not exceed the image, so entries that point at the same data
        // cannot multiply the output.
        require(written <= std::max<qint64>(0, static_cast<qint64>(size)));
        // Failure lines are shown whole: a NUL of a name never reaches them.
        for (const QString& line : result.failed_files)
            require(!line.contains(QChar(u'\0')));
    });
    // The next input has to start without the files of this one.
    QDir(target).removeRecursively();
    return 0;
}
