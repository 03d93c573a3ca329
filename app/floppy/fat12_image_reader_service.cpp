#include "app/floppy/fat12_image_reader_service.h"

#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vq {

namespace {

constexpr qint64 DIRECTORY_ENTRY_SIZE = 32;
constexpr quint8 DELETED_MARKER = 0xE5;
constexpr quint8 LONG_NAME_ATTRIBUTE = 0x0F;
constexpr quint8 VOLUME_LABEL_ATTRIBUTE = 0x08;
constexpr quint8 DIRECTORY_ATTRIBUTE = 0x10;

qint64 u8_at(const QByteArray& image, qint64 offset) {
    return static_cast<quint8>(image[offset]);
}

qint64 u16_at(const QByteArray& image, qint64 offset) {
    return u8_at(image, offset) | (u8_at(image, offset + 1) << 8);
}

qint64 u32_at(const QByteArray& image, qint64 offset) {
    return u16_at(image, offset) | (u16_at(image, offset + 2) << 16);
}

qint64 cluster_size_of(const Fat12ImageInfo& info) {
    return info.bytes_per_sector * info.sectors_per_cluster;
}

qint64 highest_valid_cluster(const Fat12ImageInfo& info) {
    return info.data_size_bytes / cluster_size_of(info) + 1;
}

void ensure_empty_target_folder(const QString& target_dir) {
    const QFileInfo target(target_dir);
    if (target.exists()) {
        if (!target.isDir())
            throw Fat12ReaderError(
                QStringLiteral("Extract target exists but is not a folder: %1").arg(target_dir));
        if (!QDir(target_dir)
                 .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            throw Fat12ReaderError(
                QStringLiteral("Extract target folder is not empty: %1").arg(target_dir));
        return;
    }
    create_folders(target_dir);
}

} // namespace

QString decode_image_text(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<quint8>(byte);
        text.append(value < 0x80 ? QChar(value) : QChar(0xFFFD));
    }
    return text;
}

QString format_dos_display_name(const QByteArray& raw_name) {
    const QString name = decode_image_text(raw_name.left(11));
    const QString stem = rstrip(name.left(8));
    const QString extension = rstrip(name.mid(8, 3));
    return extension.isEmpty() ? stem : stem + u'.' + extension;
}

Fat12ImageInfo parse_image_info_bytes(const QString& image_path, const QByteArray& image) {
    if (image.size() < SECTOR_SIZE)
        throw Fat12ReaderError(QStringLiteral("Image is too small: %1").arg(image_path));
    if (u8_at(image, 510) != 0x55 || u8_at(image, 511) != 0xAA)
        throw Fat12ReaderError(
            QStringLiteral("Image does not contain boot signature 55 AA: %1").arg(image_path));

    Fat12ImageInfo info;
    info.image_path = image_path;
    info.image_size_bytes = image.size();
    info.bytes_per_sector = u16_at(image, 11);
    if (info.bytes_per_sector == 0)
        throw Fat12ReaderError(QStringLiteral("Invalid FAT12 bytes-per-sector value."));
    info.sectors_per_cluster = u8_at(image, 13);
    if (info.sectors_per_cluster == 0)
        throw Fat12ReaderError(QStringLiteral("Invalid FAT12 sectors-per-cluster value."));
    info.reserved_sectors = u16_at(image, 14);
    info.fat_count = u8_at(image, 16);
    info.root_entry_count = u16_at(image, 17);
    info.total_sectors = u16_at(image, 19);
    if (info.total_sectors == 0)
        info.total_sectors = u32_at(image, 32);
    info.media_descriptor = u8_at(image, 21);
    info.sectors_per_fat = u16_at(image, 22);
    info.sectors_per_track = u16_at(image, 24);
    info.head_count = u16_at(image, 26);
    info.oem_name = strip(decode_image_text(image.mid(3, 8)));
    info.volume_label = strip(decode_image_text(image.mid(43, 11)));
    info.filesystem_type = strip(decode_image_text(image.mid(54, 8)));

    // Every factor is at most 16 bits wide, so these 64-bit products cannot overflow.
    const qint64 bps = info.bytes_per_sector;
    info.root_directory_size_bytes =
        (info.root_entry_count * DIRECTORY_ENTRY_SIZE + bps - 1) / bps * bps;
    info.root_directory_offset =
        (info.reserved_sectors + info.fat_count * info.sectors_per_fat) * bps;
    info.data_offset = info.root_directory_offset + info.root_directory_size_bytes;
    info.data_size_bytes = std::max<qint64>(0, info.image_size_bytes - info.data_offset);
    return info;
}

QByteArray read_image_file(const QString& image_path) {
    if (!QFileInfo::exists(image_path))
        throw Fat12ReaderError(QStringLiteral("Image not found: %1").arg(image_path));
    try {
        return read_whole_file(image_path, FAT12_IMAGE_READ_LIMIT);
    } catch (const Error& error) {
        // A device or a huge file chosen by mistake is not read to its end.
        if (error.kind() == "ValueError")
            throw Fat12ReaderError(QStringLiteral("Image file is too large: %1").arg(image_path));
        throw;
    }
}

Fat12ImageInfo parse_image_info(const QString& image_path) {
    return parse_image_info_bytes(image_path, read_image_file(image_path));
}

QList<Fat12ImageFileEntry> list_root_directory_bytes(const QByteArray& image,
                                                     const Fat12ImageInfo& info) {
    QList<Fat12ImageFileEntry> files;
    for (qint64 slot = 0; slot < info.root_entry_count; ++slot) {
        const qint64 at = info.root_directory_offset + slot * DIRECTORY_ENTRY_SIZE;
        if (at + DIRECTORY_ENTRY_SIZE > image.size())
            break;
        const qint64 first = u8_at(image, at);
        if (first == 0x00)
            break;
        if (first == DELETED_MARKER)
            continue;
        const qint64 attribute = u8_at(image, at + 11);
        if (attribute == LONG_NAME_ATTRIBUTE ||
            (attribute & (VOLUME_LABEL_ATTRIBUTE | DIRECTORY_ATTRIBUTE)) != 0)
            continue;
        const QByteArray raw_name = image.mid(at, 11);
        files.append({decode_image_text(raw_name), format_dos_display_name(raw_name), attribute,
                      u16_at(image, at + 26), u32_at(image, at + 28), at});
    }
    return files;
}

Fat12ImageListing list_root_directory(const QString& image_path) {
    const QByteArray image = read_image_file(image_path);
    Fat12ImageInfo info = parse_image_info_bytes(image_path, image);
    QList<Fat12ImageFileEntry> files = list_root_directory_bytes(image, info);
    return {std::move(info), std::move(files)};
}

qint64 cluster_to_offset(const Fat12ImageInfo& info, qint64 cluster) {
    if (cluster < 2)
        throw Fat12ReaderError(QStringLiteral("Invalid FAT12 cluster number: %1").arg(cluster));
    return (info.data_offset / info.bytes_per_sector + (cluster - 2) * info.sectors_per_cluster) *
           info.bytes_per_sector;
}

qint64 read_fat12_entry(const QByteArray& image, const Fat12ImageInfo& info, qint64 cluster) {
    if (cluster < 0)
        throw Fat12ReaderError(QStringLiteral("Invalid FAT12 cluster number: %1").arg(cluster));
    const qint64 at = info.reserved_sectors * info.bytes_per_sector + cluster * 3 / 2;
    if (at + 1 >= image.size())
        throw Fat12ReaderError(
            QStringLiteral("FAT entry for cluster %1 is outside the image.").arg(cluster));
    const qint64 first = u8_at(image, at);
    const qint64 second = u8_at(image, at + 1);
    if (cluster % 2 == 0)
        return first | ((second & 0x0F) << 8);
    return (first >> 4) | (second << 4);
}

QList<qint64> read_cluster_chain(const QByteArray& image, const Fat12ImageInfo& info,
                                 qint64 start_cluster) {
    QList<qint64> chain;
    if (start_cluster == 0)
        return chain;
    const qint64 highest = highest_valid_cluster(info);
    if (start_cluster < 2 || start_cluster > highest)
        throw Fat12ReaderError(QStringLiteral("Invalid start cluster: %1").arg(start_cluster));
    // FAT values are 12 bits wide, so a chain visits at most 4096 distinct clusters.
    QSet<qint64> seen;
    qint64 cluster = start_cluster;
    for (;;) {
        if (seen.contains(cluster))
            throw Fat12ReaderError(
                QStringLiteral("FAT chain loop detected at cluster %1.").arg(cluster));
        if (cluster < 2 || cluster > highest)
            throw Fat12ReaderError(
                QStringLiteral("FAT chain points outside data area: %1.").arg(cluster));
        chain.append(cluster);
        seen.insert(cluster);
        const qint64 value = read_fat12_entry(image, info, cluster);
        if (value >= FAT12_END_OF_CHAIN_MIN || value == 0)
            break;
        if (value == FAT12_BAD_CLUSTER)
            throw Fat12ReaderError(
                QStringLiteral("FAT chain contains bad cluster marker at %1.").arg(cluster));
        cluster = value;
    }
    return chain;
}

QByteArray read_file_bytes_from_image(const QByteArray& image, const Fat12ImageInfo& info,
                                      const Fat12ImageFileEntry& file_entry) {
    if (file_entry.file_size_bytes == 0)
        return {};
    const QList<qint64> chain = read_cluster_chain(image, info, file_entry.start_cluster);
    if (chain.isEmpty())
        throw Fat12ReaderError(
            QStringLiteral("File has size but no cluster chain: %1").arg(file_entry.display_name));
    // The chain's clusters are distinct and inside the file, so the content never outgrows the
    // image, whatever size the directory entry claims.
    const qint64 cluster_size = cluster_size_of(info);
    QByteArray content;
    for (const qint64 cluster : chain) {
        if (content.size() >= file_entry.file_size_bytes)
            break;
        const qint64 offset = cluster_to_offset(info, cluster);
        if (offset >= image.size())
            throw Fat12ReaderError(QStringLiteral("Cluster %1 is outside the image.").arg(cluster));
        content.append(image.constData() + offset, std::min(cluster_size, image.size() - offset));
    }
    content.truncate(std::min<qint64>(content.size(), file_entry.file_size_bytes));
    return content;
}

QByteArray read_file_bytes(const QString& image_path, const Fat12ImageFileEntry& file_entry) {
    const QByteArray image = read_image_file(image_path);
    return read_file_bytes_from_image(image, parse_image_info_bytes(image_path, image), file_entry);
}

QString safe_output_filename(const QString& text) {
    static const QRegularExpression unsafe_run(QString::fromLatin1(SAFE_FILENAME_PATTERN));
    QString name = QString(text).replace(unsafe_run, QStringLiteral("_"));
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto trimmed = [](QChar c) { return c == u' ' || c == u'.'; };
    while (begin < end && trimmed(name[begin]))
        ++begin;
    while (end > begin && trimmed(name[end - 1]))
        --end;
    name = name.mid(begin, end - begin);
    return name.isEmpty() ? QStringLiteral("EXTRACTED.BIN") : name;
}

QString unique_output_path(const QString& folder, const QString& file_name) {
    const QString direct = path_join(folder, file_name);
    if (!path_entry_exists(direct))
        return direct;
    const QString suffix = path_suffix(file_name);
    QString stem = file_name.left(file_name.size() - suffix.size());
    if (stem.isEmpty())
        stem = QStringLiteral("EXTRACTED");
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate =
            path_join(folder, QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix));
        if (!path_entry_exists(candidate))
            return candidate;
    }
    throw Fat12ReaderError(
        QStringLiteral("Could not create unique output filename for: %1").arg(file_name));
}

Fat12ExtractResult extract_all_files(const QString& image_path, const QString& target_dir) {
    ensure_empty_target_folder(target_dir);
    const QByteArray image = read_image_file(image_path);
    const Fat12ImageInfo info = parse_image_info_bytes(image_path, image);
    const QList<Fat12ImageFileEntry> files = list_root_directory_bytes(image, info);

    Fat12ExtractResult result{image_path, target_dir};
    const QString resolved_target = resolve_non_strict(target_dir);
    // Entries of a hostile image may share clusters; distinct files never hold more than the
    // data area, so writing stops there.
    qint64 written_bytes = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Fat12ImageFileEntry& entry = files[i];
        try {
            const QByteArray bytes = read_file_bytes_from_image(image, info, entry);
            if (written_bytes + bytes.size() > info.data_size_bytes) {
                for (qsizetype rest = i; rest < files.size(); ++rest)
                    result.failed_files.append(
                        files[rest].display_name +
                        QStringLiteral(": Extraction stopped: the files hold more data than "
                                       "the image's data area."));
                break;
            }
            const QString output_path =
                unique_output_path(target_dir, safe_output_filename(entry.display_name));
            if (!is_path_inside(resolve_non_strict(output_path), resolved_target))
                throw Fat12ReaderError(
                    QStringLiteral("Output path is outside the target folder: %1")
                        .arg(output_path));
            write_new_file(output_path, bytes);
            written_bytes += bytes.size();
            result.extracted_files.append({entry.display_name, output_path, bytes.size()});
        } catch (const std::exception& e) {
            result.failed_files.append(entry.display_name + QStringLiteral(": ") +
                                       QString::fromUtf8(e.what()));
        }
    }
    return result;
}

} // namespace vq
