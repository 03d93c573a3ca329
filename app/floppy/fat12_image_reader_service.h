#pragma once

#include "app/core/errors.h"
#include "app/floppy/fat12_image_service.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads any FAT12 image file: boot-sector facts, the root directory, file bytes through the first
// FAT, and extraction of every root-directory file into a folder. Every offset is 64-bit and
// checked against the file's real length before it is used.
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

// Far above any floppy or small FAT12 volume; a larger file (or a device) is not read to its end.
inline constexpr qint64 FAT12_IMAGE_READ_LIMIT = 64LL * 1024 * 1024;

// The bytes of an image file; Fat12ReaderError when it is missing or above the read limit.
QByteArray read_image_file(const QString& image_path);

Fat12ImageInfo parse_image_info(const QString& image_path);
Fat12ImageListing list_root_directory(const QString& image_path);
QByteArray read_file_bytes(const QString& image_path, const Fat12ImageFileEntry& file_entry);
// Writes every root-directory file into target_dir, which must be missing or empty. Failures of
// single files are collected; files written before a failure stay.
Fat12ExtractResult extract_all_files(const QString& image_path, const QString& target_dir);

// Building blocks over image bytes already read.
Fat12ImageInfo parse_image_info_bytes(const QString& image_path, const QByteArray& image);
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

QString safe_output_filename(const QString& text);
// folder/name, or the first free "stem_n" + suffix (n = 1..9999) when that is taken.
QString unique_output_path(const QString& folder, const QString& file_name);

} // namespace vq
