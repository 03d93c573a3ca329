#pragma once

#include "app/core/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Writes complete raw 3.5-inch FAT12 floppy images: root directory only, 8.3 names, contiguous
// clusters in input order.
namespace vq {

inline constexpr qint64 SECTOR_SIZE = 512;
inline constexpr qint64 FAT12_END_OF_CHAIN = 0xFFF;

// The geometry of one disk. Derived values are computed, never stored.
struct Fat12Format {
    QString name;
    qint64 image_size_bytes = 0;
    qint64 total_sectors = 0;
    qint64 sectors_per_cluster = 0;
    qint64 reserved_sectors = 0;
    qint64 fat_count = 0;
    qint64 root_entry_count = 0;
    qint64 media_descriptor = 0;
    qint64 sectors_per_fat = 0;
    qint64 sectors_per_track = 0;
    qint64 head_count = 0;
    qint64 hidden_sectors = 0;
    qint64 drive_number = 0;
    QString volume_label = QStringLiteral("VORLAQUINTE");
    QString filesystem_type = QStringLiteral("FAT12");

    qint64 root_directory_sectors() const;
    qint64 first_root_directory_sector() const;
    qint64 first_data_sector() const;
    qint64 cluster_size_bytes() const;
    qint64 total_data_clusters() const;
    qint64 data_capacity_bytes() const;
    // Clusters a file of this size takes; a file of 0 bytes still takes one.
    qint64 clusters_for_size(qint64 size_bytes) const;
    qint64 get_fat_offset(qint64 fat_index) const;
    qint64 root_directory_offset() const;
    // Byte offset of data cluster n (n >= 2); throws Fat12ImageError below 2.
    qint64 cluster_to_offset(qint64 cluster) const;
};

extern const Fat12Format FAT12_720K;
extern const Fat12Format FAT12_1440K;

struct Fat12InputFile {
    QString source_path;
    // The name the 8.3 name is derived from; empty means the source file's own name.
    QString preferred_name;
};

struct Fat12DirectoryEntry {
    QString dos_name; // the 11 characters as stored
    QString source_path;
    qint64 file_size_bytes = 0;
    qint64 start_cluster = 0;
    qint64 cluster_count = 0;
};

struct Fat12ImageResult {
    QString image_path;
    QString format_name;
    qint64 image_size_bytes = 0;
    qint64 file_count = 0;
    qint64 used_bytes = 0;
    qint64 free_bytes_estimate = 0;
    QList<Fat12DirectoryEntry> directory_entries;
};

class Fat12ImageError : public Error {
public:
    explicit Fat12ImageError(const QString& message) : Error("Fat12ImageError", message) {}
};

extern const QStringList DOS_RESERVED_NAMES;

struct DosNameParts {
    QString stem;
    QString extension;
};

struct DosDateTime {
    quint16 date = 0;
    quint16 time = 0;
};

// Builds the image in memory and replaces output_path atomically; after a failure output_path
// holds no new file and an existing file there is unchanged.
Fat12ImageResult create_fat12_image(const QString& output_path, const Fat12Format& fat_format,
                                    const QList<Fat12InputFile>& input_files = {});

// Building blocks over the image buffer.
QByteArray create_blank_image_bytes(const Fat12Format& fat_format);
void write_boot_sector(QByteArray& image, const Fat12Format& fat_format);
void initialize_fats(QByteArray& image, const Fat12Format& fat_format);
void set_fat12_entry(QByteArray& image, const Fat12Format& fat_format, qint64 cluster,
                     qint64 value);
void build_fat_chain(QByteArray& image, const Fat12Format& fat_format,
                     const QList<qint64>& clusters);
void write_file_to_clusters(QByteArray& image, const Fat12Format& fat_format,
                            const QByteArray& file_bytes, const QList<qint64>& clusters);
void write_root_directory_entry(QByteArray& image, const Fat12Format& fat_format, qint64 slot_index,
                                const QString& dos_name, qint64 file_size, qint64 start_cluster);

// 8.3 names.
QString make_unique_dos_name(const QString& source_path, const QString& preferred_name,
                             QSet<QString>& used_names);
DosNameParts make_base_dos_name(const QString& source_path, const QString& preferred_name);
QString sanitize_dos_component(const QString& text, qsizetype max_length);
QString format_dos_name(const QString& stem, const QString& extension);

// DOS date and time of a moment in local time; the year is clamped to 1980..2107.
DosDateTime dos_datetime(const QDateTime& moment);
DosDateTime dos_datetime();

} // namespace vq
