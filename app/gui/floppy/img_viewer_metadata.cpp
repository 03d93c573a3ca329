/*
 * Builds the plain text that describes a loaded FAT12 image. Boot sector facts and totals are
 * paired with translation keys in one table, then joined into lines in that order.
 */
#include "app/gui/floppy/img_viewer_metadata.h"

#include "app/core/number_text.h"
#include "app/shell/language_service.h"

#include <QStringList>
#include <utility>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Gives the exact count followed by the rounded, readable size.
QString size_with_bytes(qint64 size) {
    return format_count(size) + u" bytes ("_s + format_bytes(size) + u")"_s;
}

} // namespace

QString hex_byte_text(qint64 value) {
    // Only the digits are upper-cased, so the prefix stays "0x". Two is a minimum width: 5 becomes
    // "0x05", 240 becomes "0xF0", and a value above 255 would show more digits.
    return u"0x"_s + u"%1"_s.arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString img_viewer_metadata_text(const QString& image_path, const Fat12ImageListing& listing) {
    const Fat12ImageInfo& info = listing.info;
    // Adds up the file lengths, not the clusters they occupy, so the space taken on the disk can
    // be larger.
    qint64 used = 0;
    for (const Fat12ImageFileEntry& file : listing.files)
        used += file.file_size_bytes;
    // The order of the entries is the order of the lines shown; a new fact needs only a new pair
    // and its translation.
    const std::pair<const char*, QString> facts[] = {
        {"img_viewer.meta.image", image_path},
        {"img_viewer.meta.size", size_with_bytes(info.image_size_bytes)},
        {"img_viewer.meta.oem", info.oem_name},
        {"img_viewer.meta.filesystem", info.filesystem_type},
        {"img_viewer.meta.volume_label", info.volume_label},
        {"img_viewer.meta.bytes_per_sector", QString::number(info.bytes_per_sector)},
        {"img_viewer.meta.sectors_per_cluster", QString::number(info.sectors_per_cluster)},
        {"img_viewer.meta.reserved_sectors", QString::number(info.reserved_sectors)},
        {"img_viewer.meta.fat_copies", QString::number(info.fat_count)},
        {"img_viewer.meta.root_entries", QString::number(info.root_entry_count)},
        {"img_viewer.meta.total_sectors", QString::number(info.total_sectors)},
        {"img_viewer.meta.media_descriptor", hex_byte_text(info.media_descriptor)},
        {"img_viewer.meta.sectors_per_fat", QString::number(info.sectors_per_fat)},
        {"img_viewer.meta.sectors_per_track", QString::number(info.sectors_per_track)},
        {"img_viewer.meta.heads", QString::number(info.head_count)},
        {"img_viewer.meta.file_count", QString::number(listing.files.size())},
        {"img_viewer.meta.used_file_bytes", size_with_bytes(used)},
    };
    QStringList lines;
    for (const auto& [key, value] : facts)
        lines << t(QString::fromLatin1(key)) + label_colon() + u' ' + value;
    return lines.join(u'\n');
}

} // namespace vq
