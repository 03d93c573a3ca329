/*
 * Turns the bytes of a FAT12 image into layout facts, directory entries and file contents, and
 * writes those contents to a host folder. read_image parses the boot sector alone to learn how
 * much to read, then parses again over the volume's bytes; the Fat12ImageInfo of that second pass
 * is what the directory and cluster code computes with. Fat12ChainCache follows the FAT and
 * remembers each outcome, failures included, so extract_all_files keeps one cache for the whole
 * image. Parsing refuses zero sector and cluster sizes, which the later divisions rely on.
 */
#include "app/floppy/fat12_image_reader_service.h"

#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vq {

namespace {

constexpr qint64 DIRECTORY_ENTRY_SIZE = 32;
constexpr quint8 DELETED_MARKER = 0xE5;
constexpr quint8 LONG_NAME_ATTRIBUTE = 0x0F;
constexpr quint8 VOLUME_LABEL_ATTRIBUTE = 0x08;
constexpr quint8 DIRECTORY_ATTRIBUTE = 0x10;

// The cast matters where char is signed: without it the byte 0xAA would come out negative. The
// offset is not checked here; callers compare it with the image size first.
qint64 u8_at(const QByteArray& image, qint64 offset) {
    return static_cast<quint8>(image[offset]);
}

// Little-endian: the bytes 00 02 give 0x0200, that is 512.
qint64 u16_at(const QByteArray& image, qint64 offset) {
    return u8_at(image, offset) | (u8_at(image, offset + 1) << 8);
}

// Computed in 64 bits, so a set top bit stays part of a positive number: FF FF FF FF gives
// 4294967295.
qint64 u32_at(const QByteArray& image, qint64 offset) {
    return u16_at(image, offset) | (u16_at(image, offset + 2) << 16);
}

qint64 cluster_size_of(const Fat12ImageInfo& info) {
    return info.bytes_per_sector * info.sectors_per_cluster;
}

// What the boot sector says the volume spans; never less than the boot sector itself.
qint64 described_volume_bytes(const Fat12ImageInfo& info) {
    return std::max<qint64>(SECTOR_SIZE, info.total_sectors * info.bytes_per_sector);
}

// Cluster numbers start at 2, hence the + 1: room for 10 whole clusters gives 11, for the numbers
// 2 to 11. A partial cluster at the end does not count. An empty data area gives 1, so no cluster
// number passes the range checks.
qint64 highest_valid_cluster(const Fat12ImageInfo& info) {
    return info.data_size_bytes / cluster_size_of(info) + 1;
}

void ensure_empty_target_folder(const QString& target_dir) {
    const QFileInfo target(target_dir);
    if (target.exists()) {
        if (!target.isDir())
            throw Fat12ReaderError(
                QStringLiteral("Extract target exists but is not a folder: %1").arg(target_dir));
        // QDir leaves hidden and system entries out unless asked for them, so without these flags
        // a folder holding just such files would count as empty.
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

// Cuts the name by position, 8 characters and then 3, which works because decode_image_text gives
// one character per byte. `README  TXT` becomes README.TXT; a blank extension leaves the stem
// without a dot.
QString format_dos_display_name(const QByteArray& raw_name) {
    const QString name = decode_image_text(raw_name.left(11));
    const QString stem = rstrip(name.left(8));
    const QString extension = rstrip(name.mid(8, 3));
    return extension.isEmpty() ? stem : stem + u'.' + extension;
}

Fat12ImageInfo parse_image_info_bytes(const QString& image_path, const QByteArray& image,
                                      qint64 file_size) {
    // Lets the fixed offsets below, the highest being 511, be read without checks of their own.
    if (image.size() < SECTOR_SIZE)
        throw Fat12ReaderError(QStringLiteral("Image is too small: %1").arg(image_path));
    if (u8_at(image, 510) != 0x55 || u8_at(image, 511) != 0xAA)
        throw Fat12ReaderError(
            QStringLiteral("Image does not contain boot signature 55 AA: %1").arg(image_path));

    Fat12ImageInfo info;
    info.image_path = image_path;
    info.image_size_bytes = file_size < 0 ? image.size() : file_size;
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
    // A zero 16-bit count means that the sector count is in the 32-bit field instead.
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
    // Rounds the directory up to whole sectors: 17 entries take 544 bytes, which becomes 1024 with
    // 512-byte sectors. This keeps data_offset a multiple of the sector size, so the division in
    // cluster_to_offset is exact.
    info.root_directory_size_bytes =
        (info.root_entry_count * DIRECTORY_ENTRY_SIZE + bps - 1) / bps * bps;
    // With 1 reserved sector, two FATs of 9 sectors and 512-byte sectors, the root directory
    // starts at 19 * 512 = 9728. 224 entries add 7168 bytes, so the data area starts at 16896.
    info.root_directory_offset =
        (info.reserved_sectors + info.fat_count * info.sectors_per_fat) * bps;
    info.data_offset = info.root_directory_offset + info.root_directory_size_bytes;
    // Bounded by both the bytes at hand and the described volume, so neither trailing bytes nor a
    // truncated image can make a cluster number outside them valid. A system area running past the
    // end gives zero, not a negative size.
    info.data_size_bytes = std::max<qint64>(
        0, std::min(image.size(), described_volume_bytes(info)) - info.data_offset);
    return info;
}

// With a data offset of 16896 and one 512-byte sector per cluster, the layout limit is 16896 +
// 4085 * 512 - 512 = 2107904 bytes.
qint64 largest_fat12_volume_bytes(const Fat12ImageInfo& info) {
    // One more cluster than FAT12 counts, less a sector: the sectors past the last cluster.
    const qint64 layout_limit = info.data_offset +
                                (FAT12_MAX_DATA_CLUSTERS + 1) * cluster_size_of(info) -
                                info.bytes_per_sector;
    return std::min(layout_limit, FAT12_IMAGE_READ_LIMIT);
}

Fat12ImageData read_image(const QString& image_path) {
    const QFileInfo file(image_path);
    if (!file.exists())
        throw Fat12ReaderError(QStringLiteral("Image not found: %1").arg(image_path));
    const auto too_large = [&] {
        return Fat12ReaderError(QStringLiteral("Image file is too large: %1").arg(image_path));
    };
    // Only the layout and the claimed size may be taken from `boot`: its data_size_bytes was
    // worked out from this one sector, not from the volume.
    const Fat12ImageInfo boot =
        parse_image_info_bytes(image_path, read_file_head(image_path, SECTOR_SIZE));
    const qint64 limit = largest_fat12_volume_bytes(boot);
    const qint64 volume = described_volume_bytes(boot);
    // A regular file is measured first; a device is read no further than one byte past the limit.
    if (file.isFile() && std::min(file.size(), volume) > limit)
        throw too_large();
    // When the boot sector claims more than the limit, the extra byte shows whether the source
    // really holds that much. A source that ends earlier is accepted as a truncated volume.
    QByteArray bytes = read_file_head(image_path, std::min(volume, limit + 1));
    if (bytes.size() > limit)
        throw too_large();
    // The length on disk, which exceeds the bytes read when data follows the volume. The maximum
    // keeps it from falling below what was read, should the file grow in between.
    const qint64 file_size = file.isFile() ? std::max(file.size(), bytes.size()) : bytes.size();
    Fat12ImageInfo info = parse_image_info_bytes(image_path, bytes, file_size);
    return {std::move(bytes), std::move(info)};
}

Fat12ImageInfo parse_image_info(const QString& image_path) {
    return read_image(image_path).info;
}

QList<Fat12ImageFileEntry> list_root_directory_bytes(const QByteArray& image,
                                                     const Fat12ImageInfo& info) {
    QList<Fat12ImageFileEntry> files;
    for (qint64 slot = 0; slot < info.root_entry_count; ++slot) {
        const qint64 at = info.root_directory_offset + slot * DIRECTORY_ENTRY_SIZE;
        // A directory cut off by the end of the bytes still yields the entries that are whole.
        if (at + DIRECTORY_ENTRY_SIZE > image.size())
            break;
        const qint64 first = u8_at(image, at);
        // A zero first byte ends the directory, so later slots are not looked at; a deleted entry
        // is merely skipped.
        if (first == 0x00)
            break;
        if (first == DELETED_MARKER)
            continue;
        const qint64 attribute = u8_at(image, at + 11);
        // Leaves plain files. Folders are not entered, so files inside them do not appear in the
        // list.
        if (attribute == LONG_NAME_ATTRIBUTE ||
            (attribute & (VOLUME_LABEL_ATTRIBUTE | DIRECTORY_ATTRIBUTE)) != 0)
            continue;
        const QByteArray raw_name = image.mid(at, 11);
        // Start cluster and size are taken as they stand: Fat12ChainCache checks the cluster when
        // the file is read, and the size there only limits the content.
        files.append({decode_image_text(raw_name), format_dos_display_name(raw_name), attribute,
                      u16_at(image, at + 26), u32_at(image, at + 28), at});
    }
    return files;
}

Fat12ImageListing list_root_directory(const QString& image_path) {
    Fat12ImageData image = read_image(image_path);
    QList<Fat12ImageFileEntry> files = list_root_directory_bytes(image.bytes, image.info);
    return {std::move(image.info), std::move(files)};
}

// Cluster 2 lies at data_offset itself. With an offset of 16896 and 512-byte clusters, cluster 5
// is at 16896 + 3 * 512 = 18432. Only the lower bound is checked here; the upper one is the
// caller's concern.
qint64 cluster_to_offset(const Fat12ImageInfo& info, qint64 cluster) {
    if (cluster < 2)
        throw Fat12ReaderError(QStringLiteral("Invalid FAT12 cluster number: %1").arg(cluster));
    return (info.data_offset / info.bytes_per_sector + (cluster - 2) * info.sectors_per_cluster) *
           info.bytes_per_sector;
}

// Two 12-bit entries share three bytes, so entry n starts at byte n * 3 / 2 of the FAT. Entry 4
// takes byte 6 and the low half of byte 7; entry 5 takes the high half of byte 7 and all of byte
// 8. Both bytes must be inside the image.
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

Fat12ChainCache::Fat12ChainCache(const QByteArray& image, const Fat12ImageInfo& info)
    : image_(image), info_(info) {}

// `start` must be a valid cluster number, which chain() checks first: one out of range would not
// enter `path`, and the lookup at the end would find nothing. The returned reference points into
// walks_, so use it before another walk inserts there.
const Fat12ChainCache::Walk& Fat12ChainCache::walk_from(qint64 start) {
    if (const auto known = walks_.constFind(start); known != walks_.cend())
        return *known;
    // Follow the FAT until a cluster whose walk is known, a cluster met before on this walk, an
    // end or a failure; then every cluster of the path learns where its own walk leads. A walk
    // from any cluster goes the same way as from the start once it reaches that cluster, so
    // the outcome is what a walk of its own would give.
    QList<qint64> path;
    // Index in `path` of each cluster met, so the first repeat reveals a loop and also where it
    // begins.
    QHash<qint64, qsizetype> position;
    const qint64 highest = highest_valid_cluster(info_);
    Walk tail;
    qsizetype cycle_begin = -1;
    for (qint64 cluster = start;;) {
        if (const auto known = walks_.constFind(cluster); known != walks_.cend()) {
            tail = *known;
            break;
        }
        if (const auto met = position.constFind(cluster); met != position.cend()) {
            // Walks from inside the loop meet their own start first; walks into it, its entry.
            cycle_begin = *met;
            tail.error = QStringLiteral("FAT chain loop detected at cluster %1.").arg(cluster);
            break;
        }
        // The bad number itself stays out of `path`; the failure is recorded for the clusters that
        // lead to it.
        if (cluster < 2 || cluster > highest) {
            tail.error = QStringLiteral("FAT chain points outside data area: %1.").arg(cluster);
            break;
        }
        // Entered before its FAT entry is read, so a cluster whose entry cannot be read has that
        // failure recorded too.
        position.insert(cluster, path.size());
        path.append(cluster);
        qint64 value = 0;
        try {
            value = read_fat12_entry(image_, info_, cluster);
        } catch (const Fat12ReaderError& error) {
            tail.error = error.message();
            break;
        }
        // A zero entry ends the chain just as an end marker does, and the current cluster still
        // counts. A value of 1 is no end: it fails the range check on the next round.
        if (value >= FAT12_END_OF_CHAIN_MIN || value == 0)
            break;
        if (value == FAT12_BAD_CLUSTER) {
            tail.error =
                QStringLiteral("FAT chain contains bad cluster marker at %1.").arg(cluster);
            break;
        }
        cluster = value;
    }
    // For 2 -> 3 -> 4 -> end the lengths are 3, 2 and 1. If 9 later leads to 3, its path is just 9
    // and its length 2 + 1 = 3. For 4 -> 5 -> 6 -> 5, cycle_begin is 1: clusters 5 and 6 each name
    // themselves in the error, while 4 names 5.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        Walk walk = tail;
        if (cycle_begin >= 0 && i >= cycle_begin)
            walk.error = QStringLiteral("FAT chain loop detected at cluster %1.").arg(path[i]);
        else if (walk.error.isEmpty())
            walk.length = tail.length + (path.size() - i);
        walks_.insert(path[i], std::move(walk));
    }
    return *walks_.constFind(start);
}

QList<qint64> Fat12ChainCache::chain(qint64 start_cluster, qint64 max_clusters) {
    QList<qint64> clusters;
    // Start cluster 0 means no data and is no error here; file_bytes refuses it when the entry
    // claims a size.
    if (start_cluster == 0)
        return clusters;
    if (start_cluster < 2 || start_cluster > highest_valid_cluster(info_))
        throw Fat12ReaderError(QStringLiteral("Invalid start cluster: %1").arg(start_cluster));
    const Walk& walk = walk_from(start_cluster);
    // The walk covers the whole chain, so a failure counts even when it lies beyond max_clusters.
    if (!walk.error.isEmpty())
        throw Fat12ReaderError(walk.error);
    const qint64 count = std::min(walk.length, max_clusters);
    clusters.reserve(count);
    // The step after the last append reads one more entry than needed. The walk has already read
    // that entry successfully, so it does not throw.
    for (qint64 cluster = start_cluster; clusters.size() < count;
         cluster = read_fat12_entry(image_, info_, cluster))
        clusters.append(cluster);
    return clusters;
}

QByteArray Fat12ChainCache::file_bytes(const Fat12ImageFileEntry& file_entry) {
    // Returns before the start cluster is looked at, so an empty file succeeds whatever its entry
    // points to.
    if (file_entry.file_size_bytes == 0)
        return {};
    const qint64 cluster_size = cluster_size_of(info_);
    // Rounds up to whole clusters: 1025 bytes in 512-byte clusters need 3. A huge claimed size is
    // harmless to memory, as chain() stops at the real chain length.
    const QList<qint64> clusters = chain(
        file_entry.start_cluster, (file_entry.file_size_bytes + cluster_size - 1) / cluster_size);
    if (clusters.isEmpty())
        throw Fat12ReaderError(
            QStringLiteral("File has size but no cluster chain: %1").arg(file_entry.display_name));
    // The chain's clusters are distinct and inside the volume, so the content never outgrows
    // the image, whatever size the directory entry claims.
    QByteArray content;
    for (const qint64 cluster : clusters) {
        const qint64 offset = cluster_to_offset(info_, cluster);
        if (offset >= image_.size())
            throw Fat12ReaderError(QStringLiteral("Cluster %1 is outside the image.").arg(cluster));
        content.append(image_.constData() + offset, std::min(cluster_size, image_.size() - offset));
    }
    // Cuts off the unused end of the last cluster. A chain shorter than the claimed size gives
    // just the bytes it has.
    content.truncate(std::min<qint64>(content.size(), file_entry.file_size_bytes));
    return content;
}

QList<qint64> read_cluster_chain(const QByteArray& image, const Fat12ImageInfo& info,
                                 qint64 start_cluster) {
    return Fat12ChainCache(image, info).chain(start_cluster);
}

// The cache lives for this one call; to read many files of an image, keep one Fat12ChainCache
// instead.
QByteArray read_file_bytes_from_image(const QByteArray& image, const Fat12ImageInfo& info,
                                      const Fat12ImageFileEntry& file_entry) {
    return Fat12ChainCache(image, info).file_bytes(file_entry);
}

QByteArray read_file_bytes(const QString& image_path, const Fat12ImageFileEntry& file_entry) {
    const Fat12ImageData image = read_image(image_path);
    return read_file_bytes_from_image(image.bytes, image.info, file_entry);
}

// A whole run of other characters becomes one underscore, so `A?*B.TXT` gives A_B.TXT. Blanks and
// dots are then trimmed from both ends, which leaves nothing of `..`, and the fixed name takes its
// place.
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

// Only looks for a free path and creates nothing, so the caller must write the file before asking
// for the same name again. With A.TXT present the next paths are A_1.TXT, then A_2.TXT.
QString UniqueOutputPaths::take(const QString& file_name) {
    const QString direct = path_join(folder_, file_name);
    if (!path_entry_exists(direct))
        return direct;
    const QString suffix = path_suffix(file_name);
    QString stem = file_name.left(file_name.size() - suffix.size());
    if (stem.isEmpty())
        stem = QStringLiteral("EXTRACTED");
    // Every number below the one given out last was taken when it was looked at.
    int& last_number = last_numbers_[file_name];
    for (int n = std::max(last_number, 1); n <= 9999; ++n) {
        const QString candidate =
            path_join(folder_, QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix));
        if (!path_entry_exists(candidate)) {
            last_number = n;
            return candidate;
        }
    }
    // Makes the next call for this name look at one number instead of searching them all again.
    last_number = 9999;
    throw Fat12ReaderError(
        QStringLiteral("Could not create unique output filename for: %1").arg(file_name));
}

QString unique_output_path(const QString& folder, const QString& file_name) {
    return UniqueOutputPaths(folder).take(file_name);
}

// Problems with the target folder or the image as a whole throw; once the loop runs, a problem
// with one entry becomes a line in failed_files and the next entry is tried.
Fat12ExtractResult extract_all_files(const QString& image_path, const QString& target_dir) {
    ensure_empty_target_folder(target_dir);
    const Fat12ImageData image = read_image(image_path);
    const QList<Fat12ImageFileEntry> files = list_root_directory_bytes(image.bytes, image.info);

    Fat12ExtractResult result{image_path, target_dir};
    const QString resolved_target = resolve_non_strict(target_dir);
    Fat12ChainCache chains(image.bytes, image.info);
    UniqueOutputPaths output_paths(target_dir);
    const auto failure = [](const Fat12ImageFileEntry& entry, const QString& message) {
        return visible_nul_text(entry.display_name) + QStringLiteral(": ") + message;
    };
    // Entries of a hostile image may share clusters; distinct files never hold more than the
    // data area, so writing stops there.
    qint64 written_bytes = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Fat12ImageFileEntry& entry = files[i];
        try {
            const QByteArray bytes = chains.file_bytes(entry);
            // Checked before writing. The entry that would pass the limit and all those after it
            // are listed as failed, so each entry still ends up in one of the two result lists.
            if (written_bytes + bytes.size() > image.info.data_size_bytes) {
                for (qsizetype rest = i; rest < files.size(); ++rest)
                    result.failed_files.append(
                        failure(files[rest], QStringLiteral("Extraction stopped: the files hold "
                                                            "more data than the image's data "
                                                            "area.")));
                break;
            }
            const QString output_path = output_paths.take(safe_output_filename(entry.display_name));
            if (!is_path_inside(resolve_non_strict(output_path), resolved_target))
                throw Fat12ReaderError(
                    QStringLiteral("Output path is outside the target folder: %1")
                        .arg(output_path));
            write_new_file(output_path, bytes);
            // Counted only after the write returns, so a failed file uses up none of the
            // allowance.
            written_bytes += bytes.size();
            result.extracted_files.append({entry.display_name, output_path, bytes.size()});
        } catch (const std::exception& e) {
            result.failed_files.append(failure(entry, error_message(e)));
        }
    }
    return result;
}

} // namespace vq
