#pragma once

#include "app/core/errors.h"
#include "app/floppy/fat12_image_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>

// Reads any FAT12 image file: boot-sector facts, the root directory, file bytes through the first
// FAT, and extraction of every root-directory file into a folder. Every offset is 64-bit and
// checked against the bytes read (the described volume) before it is used.
namespace vq {

inline constexpr qint64 FAT12_END_OF_CHAIN_MIN = 0xFF8;
inline constexpr qint64 FAT12_BAD_CLUSTER = 0xFF7;
// One run of characters that a host file name written by extraction never contains.
inline constexpr char SAFE_FILENAME_PATTERN[] = "[^A-Za-z0-9._ -]+";

struct Fat12ImageInfo {
    QString image_path;
    qint64 image_size_bytes = 0; // the file's real length
    QString oem_name;
    qint64 bytes_per_sector = 0;
    qint64 sectors_per_cluster = 0;
    qint64 reserved_sectors = 0;
    qint64 fat_count = 0;
    qint64 root_entry_count = 0;
    qint64 total_sectors = 0;
    qint64 media_descriptor = 0;
    qint64 sectors_per_fat = 0;
    qint64 sectors_per_track = 0;
    qint64 head_count = 0;
    QString volume_label;
    QString filesystem_type;
    qint64 root_directory_offset = 0;
    qint64 root_directory_size_bytes = 0;
    qint64 data_offset = 0;
    qint64 data_size_bytes = 0;
};

struct Fat12ImageFileEntry {
    QString dos_name;     // the raw 11 characters, blanks included
    QString display_name; // NAME.EXT
    qint64 attribute = 0;
    qint64 start_cluster = 0;
    qint64 file_size_bytes = 0;
    qint64 raw_entry_offset = 0;
};

struct Fat12ImageListing {
    Fat12ImageInfo info;
    QList<Fat12ImageFileEntry> files;
};

struct Fat12ExtractedFile {
    QString source_display_name;
    QString output_path;
    qint64 size_bytes = 0;
};

struct Fat12ExtractResult {
    QString image_path;
    QString output_dir;
    QList<Fat12ExtractedFile> extracted_files;
    QStringList failed_files; // "NAME.EXT: message"

    qsizetype extracted_count() const { return extracted_files.size(); }
    qsizetype failed_count() const { return failed_files.size(); }
};

class Fat12ReaderError : public Error {
public:
    explicit Fat12ReaderError(const QString& message) : Error("Fat12ReaderError", message) {}
};

// FAT12 counts at most 4084 data clusters; a sector holds at most 4096 bytes and a cluster at
// most 128 sectors.
inline constexpr qint64 FAT12_MAX_DATA_CLUSTERS = 4084;
inline constexpr qint64 FAT12_MAX_SECTOR_BYTES = 4096;
inline constexpr qint64 FAT12_MAX_SECTORS_PER_CLUSTER = 128;
// No FAT12 volume is larger: 4084 clusters of the largest size and up to one more cluster's worth
// of sectors past them, after a system area of at most 65535 sectors (two FAT12 tables and a full
// root directory need far fewer). The reader refuses what lies above it, unread.
inline constexpr qint64 FAT12_IMAGE_READ_LIMIT =
    (65535 + (FAT12_MAX_DATA_CLUSTERS + 1) * FAT12_MAX_SECTORS_PER_CLUSTER) *
    FAT12_MAX_SECTOR_BYTES;

// An image as read: the volume its boot sector describes (never the bytes past it) and its facts.
struct Fat12ImageData {
    QByteArray bytes;
    Fat12ImageInfo info;
};

// Reads the boot sector, then only the volume it describes. Fat12ReaderError when the file is
// missing, not an image, or larger than any FAT12 volume of its layout can be.
Fat12ImageData read_image(const QString& image_path);

Fat12ImageInfo parse_image_info(const QString& image_path);
Fat12ImageListing list_root_directory(const QString& image_path);
QByteArray read_file_bytes(const QString& image_path, const Fat12ImageFileEntry& file_entry);
// Writes every root-directory file into target_dir, which must be missing or empty. Failures of
// single files are collected; files written before a failure stay.
Fat12ExtractResult extract_all_files(const QString& image_path, const QString& target_dir);

// Building blocks over image bytes already read. Bytes past the volume that the boot sector
// describes count for nothing; image_size_bytes is file_size when given, else the bytes' length.
Fat12ImageInfo parse_image_info_bytes(const QString& image_path, const QByteArray& image,
                                      qint64 file_size = -1);
// The most bytes that a FAT12 volume with the layout of this boot sector can span, at most
// FAT12_IMAGE_READ_LIMIT.
qint64 largest_fat12_volume_bytes(const Fat12ImageInfo& info);
QList<Fat12ImageFileEntry> list_root_directory_bytes(const QByteArray& image,
                                                     const Fat12ImageInfo& info);
QByteArray read_file_bytes_from_image(const QByteArray& image, const Fat12ImageInfo& info,
                                      const Fat12ImageFileEntry& file_entry);
// Byte-wise ASCII; every byte above 0x7F becomes U+FFFD, so the text has one character per byte.
QString decode_image_text(const QByteArray& bytes);
QString format_dos_display_name(const QByteArray& raw_name);
qint64 read_fat12_entry(const QByteArray& image, const Fat12ImageInfo& info, qint64 cluster);
QList<qint64> read_cluster_chain(const QByteArray& image, const Fat12ImageInfo& info,
                                 qint64 start_cluster);
qint64 cluster_to_offset(const Fat12ImageInfo& info, qint64 cluster);

// Walks of one image's FAT, each cluster's walk worked out once: entries that share clusters
// (thousands of entries pointing into one long loop, say) cost no more than the clusters do.
// Results and errors are those of read_cluster_chain and read_file_bytes_from_image.
class Fat12ChainCache {
public:
    // Both must outlive the cache.
    Fat12ChainCache(const QByteArray& image, const Fat12ImageInfo& info);

    // The chain from start_cluster, or its first max_clusters clusters.
    QList<qint64> chain(qint64 start_cluster,
                        qint64 max_clusters = std::numeric_limits<qint64>::max());
    // Only the clusters that the file's size needs are collected.
    QByteArray file_bytes(const Fat12ImageFileEntry& file_entry);

private:
    // Where the walk from one cluster leads: a chain of `length` clusters, or a failure.
    struct Walk {
        qint64 length = 0;
        QString error;
    };
    const Walk& walk_from(qint64 cluster);

    const QByteArray& image_;
    const Fat12ImageInfo& info_;
    QHash<qint64, Walk> walks_;
};

QString safe_output_filename(const QString& text);
// folder/name, or the first free "stem_n" + suffix (n = 1..9999) when that is taken.
QString unique_output_path(const QString& folder, const QString& file_name);

// unique_output_path for many files in one folder. It remembers per name the number it gave
// out last and starts there, so a folder filling with one name costs no search from 1 per file.
// The paths are the same as unique_output_path's while only the caller adds files to the folder
// (a path given out and not written is given out again).
class UniqueOutputPaths {
public:
    explicit UniqueOutputPaths(QString folder) : folder_(std::move(folder)) {}
    QString take(const QString& file_name);

private:
    QString folder_;
    QHash<QString, int> last_numbers_;
};

} // namespace vq
