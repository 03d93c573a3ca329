/*
 * Lays out a FAT12 volume in one zero-filled byte buffer and saves it with a single atomic write,
 * so an error in any input leaves the target untouched. create_fat12_image drives the work: it
 * writes the boot sector and FAT heads first, then takes the inputs in order and gives each the
 * next free clusters, a unique 8.3 name, a FAT chain, its data and one root directory slot.
 * Offsets come from the Fat12Format methods, which all derive from the same few geometry fields.
 * The running cluster number and the set of used names are the only state carried from one input
 * to the next.
 */
#include "app/floppy/fat12_image_service.h"

#include "app/core/atomic_file.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"

#include <QFileInfo>

namespace vq {

namespace {

constexpr qint64 DIRECTORY_ENTRY_SIZE = 32;
constexpr char ARCHIVE_ATTRIBUTE = 0x20;

// Keeps only the low 8 bits, which lets put_u16 and put_u32 pass wider values and shift them down.
// Multi-byte fields come out low byte first, as FAT requires: 0x0B40 is stored as 40 0B.
void put_u8(QByteArray& image, qint64 offset, qint64 value) {
    image[offset] = static_cast<char>(value & 0xFF);
}

void put_u16(QByteArray& image, qint64 offset, qint64 value) {
    put_u8(image, offset, value);
    put_u8(image, offset + 1, value >> 8);
}

void put_u32(QByteArray& image, qint64 offset, qint64 value) {
    put_u16(image, offset, value);
    put_u16(image, offset + 2, value >> 16);
}

// The first `width` characters of `text`, padded with blanks; anything outside ASCII is "?".
void put_ascii_field(QByteArray& image, qint64 offset, const QString& text, qsizetype width) {
    // Counting code points rather than UTF-16 units makes a character outside the basic plane take
    // one "?" and not two.
    const std::u32string cps = to_code_points(text);
    for (qsizetype i = 0; i < width; ++i) {
        char out = ' ';
        if (i < static_cast<qsizetype>(cps.size()))
            out = cps[static_cast<size_t>(i)] < 0x80
                      ? static_cast<char>(cps[static_cast<size_t>(i)])
                      : '?';
        image[offset + i] = out;
    }
}

// Lower-case letters, blanks and dots are not in the set, so text has to be upper-cased before
// this test or its letters would be replaced too.
bool is_dos_name_character(char32_t cp) {
    static const std::u32string marks = U"_$~!#%&'@{}()-^`";
    return (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9') ||
           marks.find(cp) != std::u32string::npos;
}

} // namespace

const Fat12Format FAT12_720K{
    QStringLiteral("3.5\" DS/DD 720 KB"), 737280, 1440, 2, 1, 2, 112, 0xF9, 3, 9, 2};
const Fat12Format FAT12_1440K{
    QStringLiteral("3.5\" DS/HD 1.44 MB"), 1474560, 2880, 1, 1, 2, 224, 0xF0, 9, 18, 2};

const QStringList DOS_RESERVED_NAMES = {
    "AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Rounds up to whole sectors: 224 entries of 32 bytes are 7168 bytes, which is 14 sectors.
qint64 Fat12Format::root_directory_sectors() const {
    return (root_entry_count * DIRECTORY_ENTRY_SIZE + SECTOR_SIZE - 1) / SECTOR_SIZE;
}

qint64 Fat12Format::first_root_directory_sector() const {
    return reserved_sectors + fat_count * sectors_per_fat;
}

// The areas follow each other as reserved sectors, FAT copies, root directory, data. For 1.44 MB
// that is 1 + 2 * 9 + 14, so data begins at sector 33.
qint64 Fat12Format::first_data_sector() const {
    return first_root_directory_sector() + root_directory_sectors();
}

qint64 Fat12Format::cluster_size_bytes() const {
    return sectors_per_cluster * SECTOR_SIZE;
}

// Sectors at the end that do not fill a cluster are dropped by the division. The 720 KB format has
// (1440 - 14) / 2 = 713 clusters, the 1.44 MB format 2847.
qint64 Fat12Format::total_data_clusters() const {
    return (total_sectors - first_data_sector()) / sectors_per_cluster;
}

qint64 Fat12Format::data_capacity_bytes() const {
    return total_data_clusters() * cluster_size_bytes();
}

qint64 Fat12Format::clusters_for_size(qint64 size_bytes) const {
    return std::max<qint64>(1, (size_bytes + cluster_size_bytes() - 1) / cluster_size_bytes());
}

qint64 Fat12Format::get_fat_offset(qint64 fat_index) const {
    return (reserved_sectors + fat_index * sectors_per_fat) * SECTOR_SIZE;
}

qint64 Fat12Format::root_directory_offset() const {
    return first_root_directory_sector() * SECTOR_SIZE;
}

qint64 Fat12Format::cluster_to_offset(qint64 cluster) const {
    if (cluster < 2)
        throw Fat12ImageError(QStringLiteral("Invalid FAT12 cluster number: %1").arg(cluster));
    // Cluster numbering starts at 2, so 2 is subtracted to reach the first data sector. On a 1.44
    // MB disk cluster 2 is at 33 * 512 = 16896 and cluster 3 is 512 bytes further on.
    return (first_data_sector() + (cluster - 2) * sectors_per_cluster) * SECTOR_SIZE;
}

// Needs a buffer of at least 512 bytes. The offsets are fixed by the FAT boot sector layout, and
// the geometry written here must agree with the Fat12Format methods, because a reader finds the
// FATs, root directory and data from these fields alone.
void write_boot_sector(QByteArray& image, const Fat12Format& f) {
    put_u8(image, 0, 0xEB);
    put_u8(image, 1, 0x3C);
    put_u8(image, 2, 0x90);
    put_ascii_field(image, 3, QStringLiteral("MSWIN4.1"), 8);
    put_u16(image, 11, SECTOR_SIZE);
    put_u8(image, 13, f.sectors_per_cluster);
    put_u16(image, 14, f.reserved_sectors);
    put_u8(image, 16, f.fat_count);
    put_u16(image, 17, f.root_entry_count);
    // A 16-bit field, large enough for the 1440 and 2880 sectors of the two formats; the 32-bit
    // count at offset 32 is therefore left at 0.
    put_u16(image, 19, f.total_sectors);
    put_u8(image, 21, f.media_descriptor);
    put_u16(image, 22, f.sectors_per_fat);
    put_u16(image, 24, f.sectors_per_track);
    put_u16(image, 26, f.head_count);
    put_u32(image, 28, f.hidden_sectors);
    put_u32(image, 32, 0);
    put_u8(image, 36, f.drive_number);
    put_u8(image, 37, 0);
    // The extended boot signature tells readers that the serial number, label and file system type
    // after it are present.
    put_u8(image, 38, 0x29);
    // The volume serial number is the current time in seconds, so images built from the same
    // inputs at different times are not byte for byte equal.
    put_u32(image, 39, now_utc().toSecsSinceEpoch() & 0xFFFFFFFF);
    put_ascii_field(image, 43, f.volume_label, 11);
    put_ascii_field(image, 54, f.filesystem_type, 8);
    put_u8(image, 510, 0x55);
    put_u8(image, 511, 0xAA);
}

void initialize_fats(QByteArray& image, const Fat12Format& f) {
    for (qint64 k = 0; k < f.fat_count; ++k) {
        const qint64 offset = f.get_fat_offset(k);
        // These three bytes are FAT entries 0 and 1, which are reserved. With media byte 0xF0 they
        // read F0 FF FF, giving entry 0 the value 0xFF0 and entry 1 the value 0xFFF.
        put_u8(image, offset, f.media_descriptor);
        put_u8(image, offset + 1, 0xFF);
        put_u8(image, offset + 2, 0xFF);
    }
}

QByteArray create_blank_image_bytes(const Fat12Format& f) {
    QByteArray image(f.image_size_bytes, '\0');
    write_boot_sector(image, f);
    initialize_fats(image, f);
    return image;
}

// Two 12-bit entries share three bytes, so an update must keep the neighbour's half of the middle
// byte. Linking cluster 2 to 3 and ending the chain at 3 gives bytes 03 F0 FF from index 3:
// cluster 2 owns the first byte and the low half of the second, cluster 3 the rest.
void set_fat12_entry(QByteArray& image, const Fat12Format& f, qint64 cluster, qint64 value) {
    if (cluster < 0)
        throw Fat12ImageError(QStringLiteral("Invalid FAT12 cluster number: %1").arg(cluster));
    if (value < 0 || value > 0xFFF)
        throw Fat12ImageError(QStringLiteral("Invalid FAT12 value: %1").arg(value));
    const qint64 index = cluster * 3 / 2;
    // An entry spans two bytes, so both must lie inside one FAT; otherwise the write would run
    // into the next FAT copy or the root directory.
    if (index + 1 >= f.sectors_per_fat * SECTOR_SIZE)
        throw Fat12ImageError(QStringLiteral("FAT12 entry exceeds FAT size."));
    // Every FAT copy gets the same change, which keeps the copies identical.
    for (qint64 k = 0; k < f.fat_count; ++k) {
        const qint64 at = f.get_fat_offset(k) + index;
        const auto low = static_cast<quint8>(image[at]);
        const auto high = static_cast<quint8>(image[at + 1]);
        if (cluster % 2 == 0) {
            put_u8(image, at, value);
            put_u8(image, at + 1, (high & 0xF0) | ((value >> 8) & 0x0F));
        } else {
            put_u8(image, at, (low & 0x0F) | ((value & 0x0F) << 4));
            put_u8(image, at + 1, value >> 4);
        }
    }
}

// Each cluster's entry names the one after it and the last gets the end mark: clusters 5, 6, 7
// store 6, 7 and 0xFFF. An empty list changes nothing.
void build_fat_chain(QByteArray& image, const Fat12Format& f, const QList<qint64>& clusters) {
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        const qint64 next = i + 1 < clusters.size() ? clusters[i + 1] : FAT12_END_OF_CHAIN;
        set_fat12_entry(image, f, clusters[i], next);
    }
}

void write_file_to_clusters(QByteArray& image, const Fat12Format& f, const QByteArray& file_bytes,
                            const QList<qint64>& clusters) {
    const qint64 cluster_size = f.cluster_size_bytes();
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        const qint64 start = i * cluster_size;
        // A file of 0 bytes stops here at once, so its reserved cluster stays zero-filled.
        if (start >= file_bytes.size())
            break;
        // The last piece may be shorter than a cluster; the rest of that cluster keeps the zeros
        // of the blank image. Replacing exactly as many bytes as are inserted keeps the image size
        // and all later offsets unchanged.
        const qint64 length = std::min(cluster_size, file_bytes.size() - start);
        image.replace(f.cluster_to_offset(clusters[i]), length, file_bytes.constData() + start,
                      length);
    }
}

// Fills one 32-byte slot and leaves the unset bytes as they are, so it relies on a zeroed slot.
// Slots should be used from 0 without gaps, since a first byte of 0 marks the end of a FAT
// directory.
void write_root_directory_entry(QByteArray& image, const Fat12Format& f, qint64 slot_index,
                                const QString& dos_name, qint64 file_size, qint64 start_cluster) {
    if (slot_index < 0 || slot_index >= f.root_entry_count)
        throw Fat12ImageError(QStringLiteral("Root directory is full."));
    const qint64 at = f.root_directory_offset() + slot_index * DIRECTORY_ENTRY_SIZE;
    const DosDateTime stamp = dos_datetime();
    put_ascii_field(image, at, dos_name, 11);
    image[at + 11] = ARCHIVE_ATTRIBUTE;
    // The same moment serves as creation stamp (14 and 16) and as last-write stamp (22 and 24);
    // the source file's own times are not used.
    put_u16(image, at + 14, stamp.time);
    put_u16(image, at + 16, stamp.date);
    put_u16(image, at + 22, stamp.time);
    put_u16(image, at + 24, stamp.date);
    put_u16(image, at + 26, start_cluster);
    put_u32(image, at + 28, file_size);
}

// Replaces first and cuts afterwards, so the result is plain ASCII of at most max_length
// characters: "my song" becomes "MY_SONG".
QString sanitize_dos_component(const QString& text, qsizetype max_length) {
    std::u32string cps = to_code_points(to_upper(text));
    for (char32_t& cp : cps) {
        if (!is_dos_name_character(cp))
            cp = U'_';
    }
    return code_point_left(from_code_points(cps), max_length);
}

// Pads and also cuts to 8 + 3 characters without a dot: "SONG" and "MID" give "SONG", four blanks,
// "MID". This fixed form is what used_names compares.
QString format_dos_name(const QString& stem, const QString& extension) {
    return stem.leftJustified(8, u' ', true) + extension.leftJustified(3, u' ', true);
}

DosNameParts make_base_dos_name(const QString& source_path, const QString& preferred_name) {
    const QString raw = path_name(preferred_name.isEmpty() ? source_path : preferred_name);
    const QString suffix = path_suffix(raw);
    const QString raw_stem = raw.left(raw.size() - suffix.size());
    DosNameParts parts{sanitize_dos_component(raw_stem, 8),
                       sanitize_dos_component(suffix.mid(1), 3)};
    if (parts.stem.isEmpty())
        parts.stem = QStringLiteral("FILE");
    if (parts.extension.isEmpty())
        parts.extension = QStringLiteral("MID");
    // Device names are reserved whatever the extension, so the stem alone is tested: "con.mid"
    // becomes "_CON" with "MID".
    if (DOS_RESERVED_NAMES.contains(parts.stem))
        parts.stem = (u'_' + parts.stem).left(8);
    return parts;
}

// The first file keeps its plain name and later clashes get a numbered tail. The marker shortens
// the stem to stay within 8 characters: "LONGNAME" becomes "LONGNA~1", and at ten "LONGN~10". The
// chosen name is added to used_names, so one set must serve all files of an image.
QString make_unique_dos_name(const QString& source_path, const QString& preferred_name,
                             QSet<QString>& used_names) {
    const DosNameParts base = make_base_dos_name(source_path, preferred_name);
    QString candidate = format_dos_name(base.stem, base.extension);
    for (int n = 1; used_names.contains(candidate); ++n) {
        if (n > 9999)
            throw Fat12ImageError(
                QStringLiteral("Could not create unique DOS 8.3 name for %1").arg(source_path));
        const QString marker = QStringLiteral("~%1").arg(n);
        candidate = format_dos_name(base.stem.left(8 - marker.size()) + marker, base.extension);
    }
    used_names.insert(candidate);
    return candidate;
}

DosDateTime dos_datetime(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Seven bits hold the year counted from 1980, hence the upper limit of 2107. Only the year is
    // clamped; month and day stay.
    const int year = std::clamp(date.year(), 1980, 2107);
    // Packs by multiplying instead of shifting: 15 March 2024 is 44 * 512 + 3 * 32 + 15 = 22639.
    // Seconds are halved, so odd ones round down.
    return {static_cast<quint16>((year - 1980) * 512 + date.month() * 32 + date.day()),
            static_cast<quint16>(time.hour() * 2048 + time.minute() * 32 + time.second() / 2)};
}

DosDateTime dos_datetime() {
    return dos_datetime(now_utc());
}

Fat12ImageResult create_fat12_image(const QString& output_path, const Fat12Format& fat_format,
                                    const QList<Fat12InputFile>& input_files) {
    if (input_files.size() > fat_format.root_entry_count)
        throw Fat12ImageError(QStringLiteral("Too many files for FAT12 root directory."));

    QByteArray image = create_blank_image_bytes(fat_format);
    const qint64 cluster_size = fat_format.cluster_size_bytes();
    const qint64 data_clusters = fat_format.total_data_clusters();
    qint64 next_free_cluster = 2;
    QSet<QString> used_names;
    Fat12ImageResult result{output_path, fat_format.name, fat_format.image_size_bytes};

    const auto fail_if_no_room = [&](qint64 size, const QString& path) {
        // Clusters already handed out number next_free_cluster - 2. A file that exactly fills the
        // remaining clusters is accepted.
        if (next_free_cluster + fat_format.clusters_for_size(size) - 2 > data_clusters)
            throw Fat12ImageError(QStringLiteral("Not enough free space for file: %1").arg(path));
    };

    for (qsizetype i = 0; i < input_files.size(); ++i) {
        const Fat12InputFile& input = input_files[i];
        const QFileInfo info(input.source_path);
        if (!info.exists())
            throw Fat12ImageError(
                QStringLiteral("Input file not found: %1").arg(input.source_path));
        if (!info.isFile())
            throw Fat12ImageError(
                QStringLiteral("Input path is not a file: %1").arg(input.source_path));
        // A file that cannot fit is refused before it is read into memory.
        fail_if_no_room(info.size(), input.source_path);
        const QByteArray bytes = read_whole_file(input.source_path);
        // The size is checked again on the bytes actually read, as the file may have grown since
        // the first check.
        fail_if_no_room(bytes.size(), input.source_path);

        const qint64 cluster_count = fat_format.clusters_for_size(bytes.size());
        QList<qint64> clusters;
        clusters.reserve(cluster_count);
        for (qint64 c = 0; c < cluster_count; ++c)
            clusters.append(next_free_cluster + c);
        next_free_cluster += cluster_count;

        const QString dos_name =
            make_unique_dos_name(input.source_path, input.preferred_name, used_names);
        build_fat_chain(image, fat_format, clusters);
        write_file_to_clusters(image, fat_format, bytes, clusters);
        write_root_directory_entry(image, fat_format, i, dos_name, bytes.size(), clusters.first());

        result.directory_entries.append(
            {dos_name, input.source_path, bytes.size(), clusters.first(), cluster_count});
        result.used_bytes += bytes.size();
    }

    write_file_atomically(output_path, image);
    result.file_count = input_files.size();
    // Counts whole unused clusters, so the unused tail of a file's last cluster is not free space.
    // One 100-byte file on a 1.44 MB disk leaves 2846 * 512 = 1457152 bytes.
    result.free_bytes_estimate = (data_clusters - (next_free_cluster - 2)) * cluster_size;
    return result;
}

} // namespace vq
