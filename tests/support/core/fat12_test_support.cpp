/*
 * Builds FAT12 disk images in memory for tests, and runs fsck.fat and mcopy as independent judges
 * of image files. The constructor lays down the boot sector and the reserved table entries;
 * set_fat, set_slot and fill_cluster then write into the same byte array, and save stores it.
 * These three do not update one another, so a caller who adds a file must make its cluster chain,
 * directory slot and data agree. This also allows images that are inconsistent on purpose.
 */
#include "fat12_test_support.h"

#include "test_environment.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vq::test {

// The same seed and size give the same bytes on each run, so a failure can be repeated.
QByteArray random_bytes(qint64 size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

ToolRun run_tool(const QString& program, const QStringList& args) {
    // Tells mtools to skip its sanity checks on the image. The variable stays set for the rest of
    // the test process.
    qputenv("MTOOLS_SKIP_CHECK", "1");
    QByteArray out;
    QByteArray err;
    const int code = run_program(program, args, &out, &err);
    // Standard output comes first and errors after it, whatever order they were printed in.
    return {code, QString::fromUtf8(out + err)};
}

// fsck.fat -n on an image finds nothing but what the layout implies: the boot sector carries the
// label and the root directory has no label entry, which fsck.fat notes (and would fix by
// dropping the label, exit status 1 under -n), and every empty file owning one cluster.
void expect_fsck_clean(const QString& image, const QStringList& empty_files) {
    const vq::test::ToolRun run =
        run_tool(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), image});
    QStringList findings = run.output.split(u'\n', Qt::SkipEmptyParts);
    const QStringList implied = {
        "Label in boot sector is 'VORLAQUINTE', but there is no volume label in root directory.",
        "  Auto-removing label from boot sector.", "Leaving filesystem unchanged."};
    // Each listed file must show the full three-line finding. Then one path line is taken out, so
    // a second report about the same file would remain and fail the test.
    for (const QString& name : empty_files) {
        const QString finding =
            u'/' + name +
            QStringLiteral("\n  File size is 0 bytes, cluster chain length is > 0 "
                           "bytes.\n  Truncating file to 0 bytes.\n");
        EXPECT_TRUE(run.output.contains(finding)) << run.output.toStdString();
        findings.removeOne(u'/' + name);
    }
    // These lines carry no file name, so they are dropped wholesale. An empty file that was not
    // listed still fails through its path line, which stays behind.
    findings.removeAll(
        QStringLiteral("  File size is 0 bytes, cluster chain length is > 0 bytes."));
    findings.removeAll(QStringLiteral("  Truncating file to 0 bytes."));
    // The banner and the closing line vary with tool and image, so they are recognised by how they
    // start.
    findings.removeIf([&](const QString& line) {
        return line.startsWith(QStringLiteral("fsck.fat ")) || line.startsWith(image + u':') ||
               implied.contains(line);
    });
    EXPECT_TRUE(findings.isEmpty()) << run.output.toStdString();
    EXPECT_EQ(run.exit_code, 1) << run.output.toStdString();
}

QByteArray mcopy_bytes(const QString& image_path, const QString& name, const QString& scratch_dir) {
    QDir().mkpath(scratch_dir);
    const QString target = scratch_dir + QStringLiteral("/mcopy.out");
    // Without this, a failed copy could hand back the bytes of an earlier call.
    QFile::remove(target);
    const ToolRun run =
        run_tool(QStringLiteral("mcopy"), {QStringLiteral("-n"), QStringLiteral("-i"), image_path,
                                           QStringLiteral("::") + name, target});
    EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
    return read_file(target);
}

// Mounting needs root, so other users get just the plain folder and no mount is tried.
SmallTmpfs::SmallTmpfs(const QString& folder, const QString& size) : folder_(folder) {
    QDir().mkpath(folder);
    if (geteuid() == 0)
        mounted_ = run_tool(QStringLiteral("mount"),
                            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder})
                       .exit_code == 0;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_)
        run_tool(QStringLiteral("umount"), {folder_});
}

// Zero bytes already mean free clusters and unused directory slots, so only what differs is
// written. The geometry must give at least 512 bytes, as the boot signature ends at offset 511.
Fat12TestImage::Fat12TestImage(const Geometry& g)
    : geometry_(g), bytes_(static_cast<qsizetype>(g.total_sectors) * g.bytes_per_sector, '\0') {
    uchar* b = reinterpret_cast<uchar*>(bytes_.data());
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    memcpy(b + 3, "MSWIN4.1", 8);
    // FAT stores numbers with the low byte first: 512 becomes 00 02. The conversion keeps this
    // true on any host.
    qToLittleEndian<quint16>(static_cast<quint16>(g.bytes_per_sector), b + 11);
    b[13] = static_cast<uchar>(g.sectors_per_cluster);
    qToLittleEndian<quint16>(static_cast<quint16>(g.reserved_sectors), b + 14);
    b[16] = static_cast<uchar>(g.fat_count);
    qToLittleEndian<quint16>(static_cast<quint16>(g.root_entry_count), b + 17);
    qToLittleEndian<quint16>(static_cast<quint16>(g.total_sectors), b + 19);
    b[21] = 0xF0;
    qToLittleEndian<quint16>(static_cast<quint16>(g.sectors_per_fat), b + 22);
    // Sectors per track and heads are fixed at the 1.44 MB floppy values, whatever the geometry
    // says.
    qToLittleEndian<quint16>(18, b + 24);
    qToLittleEndian<quint16>(2, b + 26);
    b[38] = 0x29;
    // One copy fills two adjoining fields: 11 bytes of label and 8 bytes of file system type.
    memcpy(b + 43, "TEST LABEL FAT12   ", 19);
    b[510] = 0x55;
    b[511] = 0xAA;
    // Entries 0 and 1 stand for no cluster. The low byte of entry 0 repeats the media byte at
    // offset 21; data clusters start at 2.
    set_fat(0, 0xFF0);
    set_fat(1, 0xFFF);
}

// Two 12-bit entries share three bytes, so the masks keep the neighbour's half byte. Setting
// cluster 2 to 0x003 and cluster 3 to 0xFFF gives 03 F0 FF at table offsets 3 to 5. Only the first
// table is written.
void Fat12TestImage::set_fat(int cluster, int value) {
    const qsizetype at =
        static_cast<qsizetype>(geometry_.reserved_sectors) * geometry_.bytes_per_sector +
        cluster * 3 / 2;
    uchar* b = reinterpret_cast<uchar*>(bytes_.data()) + at;
    if (cluster % 2 == 0) {
        b[0] = static_cast<uchar>(value & 0xFF);
        b[1] = static_cast<uchar>((b[1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
        b[0] = static_cast<uchar>((b[0] & 0x0F) | ((value & 0x0F) << 4));
        b[1] = static_cast<uchar>(value >> 4);
    }
}

qint64 Fat12TestImage::data_offset() const {
    const qint64 bps = geometry_.bytes_per_sector;
    // The root directory is rounded up to whole sectors: 20 entries take 640 bytes and so occupy
    // 1024 with 512-byte sectors.
    const qint64 root = (geometry_.root_entry_count * 32 + bps - 1) / bps * bps;
    return (geometry_.reserved_sectors + qint64(geometry_.fat_count) * geometry_.sectors_per_fat) *
               bps +
           root;
}

// Cluster 2 is the first in the data area, hence the subtraction: with 512-byte clusters, cluster
// 5 starts 1536 bytes into it.
qint64 Fat12TestImage::cluster_offset(int cluster) const {
    return data_offset() +
           qint64(cluster - 2) * geometry_.sectors_per_cluster * geometry_.bytes_per_sector;
}

// The name is the raw 11-byte form, 8 plus 3 without a dot, padded with spaces or cut. The slot
// must be below the root entry count, or the write lands in the data area.
void Fat12TestImage::set_slot(int slot, const QByteArray& raw_name, int attribute,
                              int start_cluster, quint32 size) {
    const qint64 bps = geometry_.bytes_per_sector;
    const qint64 at =
        (geometry_.reserved_sectors + qint64(geometry_.fat_count) * geometry_.sectors_per_fat) *
            bps +
        slot * 32;
    uchar* b = reinterpret_cast<uchar*>(bytes_.data()) + at;
    memset(b, 0, 32);
    memcpy(b, raw_name.leftJustified(11, ' ', true).constData(), 11);
    b[11] = static_cast<uchar>(attribute);
    qToLittleEndian<quint16>(static_cast<quint16>(start_cluster), b + 26);
    qToLittleEndian<quint32>(size, b + 28);
}

void Fat12TestImage::fill_cluster(int cluster, const QByteArray& bytes) {
    const qint64 size = qint64(geometry_.sectors_per_cluster) * geometry_.bytes_per_sector;
    // Padding or cutting to exactly one cluster matters, since a replacement of another length
    // would shift all bytes behind it.
    bytes_.replace(cluster_offset(cluster), size, bytes.leftJustified(size, '\0', true));
}

QString Fat12TestImage::save(const QString& path) const {
    return write_file(path, bytes_);
}

} // namespace vq::test
