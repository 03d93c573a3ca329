/*
 * Checks the FAT12 reader from the boot sector up to files extracted on the host. Images come from
 * three sources: bytes set by hand for damaged or extreme layouts, the program's own image writer,
 * and mtools with mkfs.fat as an independent reference. Most tests save an image, list its root
 * directory and pass the listed entries on to reading or extraction; the chain tests work directly
 * on bytes in memory. Errors are compared by their exact text, so a reworded message has to be
 * changed here as well.
 */
#include "app/core/path_text.h"
#include "app/floppy/fat12_image_reader_service.h"
#include "app/floppy/fat12_image_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vq;
using vq::test::Fat12TestImage;
using vq::test::random_bytes;
using vq::test::run_tool;

namespace {

template <typename Call> QString error_message(Call call) {
    return vq::test::thrown_message<Fat12ReaderError>(call);
}

// Keeps the order of the listing, so comparing the names also checks the order of the directory
// slots.
QStringList display_names(const QList<Fat12ImageFileEntry>& files) {
    QStringList names;
    for (const Fat12ImageFileEntry& file : files)
        names.append(file.display_name);
    return names;
}

// Every file below `folder`, relative to it.
QStringList files_below(const QString& folder) {
    QStringList found;
    // Hidden makes dot files such as .keep count, and System adds entries like dangling links, so
    // leftovers of those kinds show up too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, so the paths are sorted to compare with fixed lists.
    found.sort();
    return found;
}

class Fat12Reader : public ::testing::Test {
protected:
    vq::test::TestEnvironment env;
    QString path(const QString& name) const { return env.work() + u'/' + name; }
    // Runs an mtools command on the image and expects success.
    void mtool(const QString& program, QStringList args) const {
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // statement. ASSERT also requires the function to return void.
        const vq::test::ToolRun run = run_tool(program, args);
        ASSERT_EQ(run.exit_code, 0) << program.toStdString() << ": " << run.output.toStdString();
    }
};

} // namespace

TEST_F(Fat12Reader, BootSectorChecks) {
    // Bytes 17 and 18 hold the root entry count. With it at zero the root directory takes no
    // space, and the cut to 512 bytes leaves the FAT itself outside the file, which parsing must
    // accept.
    QByteArray valid = Fat12TestImage().bytes().left(512);
    valid[17] = 0; // no root entries: a one-sector image with nothing after the boot sector
    valid[18] = 0;
    QByteArray no_signature = valid;
    // The signature 55 AA sits at offsets 510 and 511, so clearing the last byte is enough to
    // break it.
    no_signature[511] = 0;
    QByteArray zero_bps = valid;
    zero_bps[11] = zero_bps[12] = 0;
    QByteArray zero_spc = valid;
    zero_spc[13] = 0;
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    const QString image = path("boot.img");
    // Each case breaks one thing in an otherwise valid sector. The first two messages end with the
    // image path, the two about geometry values do not.
    const Case cases[] = {
        {"511 bytes", valid.left(511), "Image is too small: " + image},
        {"no signature", no_signature, "Image does not contain boot signature 55 AA: " + image},
        {"zero bytes per sector", zero_bps, "Invalid FAT12 bytes-per-sector value."},
        {"zero sectors per cluster", zero_spc, "Invalid FAT12 sectors-per-cluster value."},
    };
    for (const Case& c : cases) {
        vq::test::write_file(image, c.bytes);
        EXPECT_EQ(error_message([&] { parse_image_info(image); }), c.message) << c.what;
    }
    EXPECT_EQ(error_message([&] { parse_image_info(path("none.img")); }),
              "Image not found: " + path("none.img"));

    vq::test::write_file(image, valid);
    const Fat12ImageListing listing = list_root_directory(image);
    // The layout puts the data area at 1024, after one boot sector and one FAT sector, but the
    // file ends at 512. The data size must come out as zero, not negative.
    EXPECT_EQ(listing.info.data_size_bytes, 0);
    EXPECT_EQ(listing.info.data_offset, 1024);
    EXPECT_TRUE(listing.files.isEmpty());

    // A zero 16-bit sector count defers to the 32-bit one; texts decode byte by byte.
    QByteArray odd = valid;
    // Offsets 19 and 20 hold the 16-bit sector count. The 32-bit one at offset 32 is
    // little-endian, so 34 12 01 00 reads as 0x11234, or 70,196 sectors.
    odd[19] = odd[20] = 0;
    odd[32] = 0x34;
    odd[33] = 0x12;
    odd[34] = 0x01;
    // The label field is 11 bytes wide. Byte C4 is not ASCII and becomes U+FFFD, 7F stays as it
    // is, and the padding spaces are dropped.
    odd.replace(43, 11, "\xC4LABEL\x7F    ");
    vq::test::write_file(image, odd);
    const Fat12ImageInfo info = parse_image_info(image);
    EXPECT_EQ(info.total_sectors, 0x11234);
    EXPECT_EQ(info.volume_label, QStringLiteral("\uFFFDLABEL\x7F"));
}

// A sparse file of `size` bytes that begins with `boot`.
QString sparse_image(const QString& path, const QByteArray& boot, qint64 size) {
    vq::test::write_file(path, boot);
    QFile file(path);
    // Growing the file through resize writes no data, so even the 3 GiB image below takes hardly
    // any disk space where the file system supports holes.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size));
    return path;
}

TEST_F(Fat12Reader, VolumeSizeFollowsTheBootSector) {
    // The largest clusters mkfs.fat makes for FAT12: 96 MiB in 3,000-odd clusters of 32 KiB.
    const QString big = path("big.img");
    // 64 sectors of 512 bytes make a 32 KiB cluster, and 98304 is the size in KiB.
    mtool("mkfs.fat", {"-C", "-F", "12", "-s", "64", big, "98304"});
    // 70,000 bytes need three 32 KiB clusters, so reading them back follows a chain with a partly
    // used last cluster.
    const QString song = vq::test::write_file(path("song.mid"), random_bytes(70000, 3));
    mtool("mcopy", {"-i", big, song, "::SONG.MID"});
    const Fat12ImageListing listing = list_root_directory(big);
    EXPECT_EQ(listing.info.image_size_bytes, 98304LL * 1024);
    // The data area must end exactly where the 96 MiB volume ends.
    EXPECT_EQ(listing.info.data_offset + listing.info.data_size_bytes, 98304LL * 1024);
    ASSERT_EQ(display_names(listing.files), QStringList({"SONG.MID"}));
    EXPECT_EQ(read_file_bytes(big, listing.files[0]), vq::test::read_file(song));

    // Bytes past the described volume are never read: 3 GiB of them change nothing.
    Fat12TestImage built;
    built.set_fat(2, 0xFFF);
    built.fill_cluster(2, "inside");
    built.set_slot(0, "INSIDE  TXT", 0x20, 2, 6);
    const QString padded =
        sparse_image(path("padded.img"), built.bytes(), built.bytes().size() + (3LL << 30));
    const Fat12ImageListing padded_listing = list_root_directory(padded);
    // image_size_bytes is the length of the file, padding included, while data_size_bytes follows
    // the sector count in the boot sector.
    EXPECT_EQ(padded_listing.info.image_size_bytes, built.bytes().size() + (3LL << 30));
    EXPECT_EQ(padded_listing.info.data_size_bytes, built.bytes().size() - built.data_offset());
    EXPECT_EQ(read_file_bytes(padded, padded_listing.files.at(0)), QByteArray("inside"));

    // Refused: volumes larger than any FAT12 volume of their layout (more than 4,084 clusters)
    // when the file holds them. A device is read only as far as its boot sector tells.
    QByteArray boot = built.bytes().left(512);
    // The 16-bit count must be zero for the 32-bit one below to be used.
    boot[19] = boot[20] = 0;
    // 8192 sectors less the three before the data area leave 8,189 clusters, about twice the limit
    // of 4,084.
    qToLittleEndian<quint32>(8192, boot.data() + 32); // 4 MiB in 512-byte clusters
    const QString fat16 = path("fat16.img");
    mtool("mkfs.fat", {"-C", "-F", "16", fat16, "16384"});
    struct Case {
        QString image;
        QString message; // empty: read
    };
    // The first two images share one boot sector and differ in length. At 1 MiB the file holds
    // 2,045 clusters, under the limit, so it is read with its data area cut at the end of the
    // file. /dev/zero has no end, so a reader that tried to load all of it would not return.
    const Case cases[] = {
        {sparse_image(path("clusters.img"), boot, 4LL << 20), "Image file is too large: "},
        {sparse_image(path("cut_short.img"), boot, 1LL << 20), {}},
        {fat16, "Image file is too large: "},
        {QStringLiteral("/dev/zero"), "Image does not contain boot signature 55 AA: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.toStdString());
        if (c.message.isEmpty())
            EXPECT_EQ(parse_image_info(c.image).data_size_bytes, (1LL << 20) - built.data_offset());
        else
            EXPECT_EQ(error_message([&] { parse_image_info(c.image); }), c.message + c.image);
    }
    // The limit is the start of the data area plus 4,084 clusters of this layout's size, here 512
    // bytes. It does not depend on the sector count in the boot sector.
    EXPECT_EQ(largest_fat12_volume_bytes(parse_image_info_bytes("built", boot)),
              built.data_offset() + 4084 * 512);
}

TEST_F(Fat12Reader, ReadsWhatTheWriterWrites) {
    const QString song = vq::test::write_file(path("in/song.mid"), random_bytes(3000, 1));
    const QString other = vq::test::write_file(path("in/Other Song.kar"), random_bytes(1, 2));
    const QString empty = vq::test::write_file(path("in/empty.mid"), {});
    const QString image = path("written.img");
    // The song goes in twice, so the writer has to find a second short name for it, SONG~1.MID.
    create_fat12_image(image, FAT12_720K, {{song}, {other}, {empty}, {song}});

    const Fat12ImageListing listing = list_root_directory(image);
    const Fat12ImageInfo& info = listing.info;
    EXPECT_EQ(info.image_path, image);
    EXPECT_EQ(info.image_size_bytes, 737280);
    EXPECT_EQ(info.oem_name, QStringLiteral("MSWIN4.1"));
    EXPECT_EQ(info.volume_label, QStringLiteral("VORLAQUINTE"));
    EXPECT_EQ(info.filesystem_type, QStringLiteral("FAT12"));
    EXPECT_EQ(info.bytes_per_sector, 512);
    EXPECT_EQ(info.sectors_per_cluster, 2);
    EXPECT_EQ(info.total_sectors, 1440);
    EXPECT_EQ(info.media_descriptor, 0xF9);
    // The root directory starts after seven sectors of 512 bytes. Its 112 entries of 32 bytes take
    // another 3584 bytes, so the data area starts at 7168 and 730112 bytes remain of 737280.
    EXPECT_EQ(info.root_directory_offset, 3584);
    EXPECT_EQ(info.root_directory_size_bytes, 3584);
    EXPECT_EQ(info.data_offset, 7168);
    EXPECT_EQ(info.data_size_bytes, 730112);

    EXPECT_EQ(display_names(listing.files),
              QStringList({"SONG.MID", "OTHER_SO.KAR", "EMPTY.MID", "SONG~1.MID"}));
    EXPECT_EQ(listing.files[1].dos_name, QStringLiteral("OTHER_SOKAR"));
    EXPECT_EQ(listing.files[1].attribute, 0x20);
    // The 3000-byte song fills three 1024-byte clusters, 2 to 4, so the next file starts at 5. Its
    // entry is the second 32-byte slot of the root directory.
    EXPECT_EQ(listing.files[1].start_cluster, 5);
    EXPECT_EQ(listing.files[1].raw_entry_offset, 3584 + 32);
    const QList<QByteArray> contents = {
        vq::test::read_file(song), vq::test::read_file(other), {}, vq::test::read_file(song)};
    for (qsizetype i = 0; i < listing.files.size(); ++i)
        EXPECT_EQ(read_file_bytes(image, listing.files[i]), contents[i]) << i;
}

TEST_F(Fat12Reader, ImagesMadeByTheTools) {
    struct Tool {
        QString name;
        QStringList format_command; // the image path is appended
        bool label_entry;
    };
    const Tool tools[] = {
        {"mformat", {"mformat", "-C", "-f", "1440", "-v", "TOOLDISK", "-i"}, true},
        {"mkfs.fat", {"mkfs.fat", "-C", "-n", "TOOLDISK"}, true},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name.toStdString());
        const QString work = path(tool.name);
        const QString image = work + QStringLiteral("/disk.img");
        QDir().mkpath(work);
        // The first element is the program itself, which mtool takes separately. The image path
        // must come right after the stored arguments, because mformat's -i expects it there.
        QStringList format_args = tool.format_command.mid(1);
        format_args.append(image);
        // The last argument differs: mkfs.fat wants the size in KiB, mformat the drive name that
        // stands for the image.
        if (tool.name == QStringLiteral("mkfs.fat"))
            format_args.append(QStringLiteral("720"));
        else
            format_args.append(QStringLiteral("::"));
        mtool(tool.format_command.first(), format_args);

        const auto put = [&](const QString& name, qint64 size, quint32 seed) {
            const QString host = vq::test::write_file(work + QStringLiteral("/host/") + name,
                                                      random_bytes(size, seed));
            mtool("mcopy", {"-i", image, host, "::" + name});
        };
        // The order of these commands shapes the image. The two deletions free directory slots and
        // clusters in the middle, and FRAG.MID, written last, takes over both. That is why it is
        // listed before THIRD.KAR.
        put("FIRST.MID", 3000, 1);
        put("Second long name.mid", 2500, 2);
        put("DOOMED1.MID", 5000, 3);
        put("DOOMED2.MID", 100, 4);
        put("THIRD.KAR", 700, 5);
        mtool("mmd", {"-i", image, "::SUBDIR"});
        put("README", 1500, 6);
        mtool("mattrib", {"-i", image, "+h", "::THIRD.KAR"});
        mtool("mattrib", {"-i", image, "+s", "+r", "::README"});
        mtool("mdel", {"-i", image, "::DOOMED1.MID", "::DOOMED2.MID"});
        put("FRAG.MID", 9000, 7); // fills the hole DOOMED1 left, then continues past THIRD.KAR

        const Fat12ImageListing listing = list_root_directory(image);
        // SUBDIR is missing because directories are not listed, and the long name shows up only as
        // its short form SECOND~1.MID.
        EXPECT_EQ(display_names(listing.files),
                  QStringList({"FIRST.MID", "SECOND~1.MID", "FRAG.MID", "THIRD.KAR", "README"}));
        EXPECT_EQ(listing.info.volume_label, QStringLiteral("TOOLDISK"));
        EXPECT_EQ(listing.files[4].dos_name, QStringLiteral("README     "));
        // mattrib +h sets bit 0x02; +s and +r set 0x04 and 0x01, together 0x05. The masks leave
        // other bits, such as the archive bit, out of the check.
        EXPECT_EQ(listing.files[3].attribute & 0x02, 0x02);
        EXPECT_EQ(listing.files[4].attribute & 0x05, 0x05);

        const QByteArray bytes = vq::test::read_file(image);
        const QList<qint64> chain =
            read_cluster_chain(bytes, listing.info, listing.files[2].start_cluster);
        // Guards the premise of the test: if the tool had laid FRAG.MID out in one run, reading it
        // would prove nothing about following a scattered chain.
        bool contiguous = true;
        for (qsizetype i = 1; i < chain.size(); ++i)
            contiguous = contiguous && chain[i] == chain[i - 1] + 1;
        EXPECT_FALSE(contiguous) << "FRAG.MID was meant to be fragmented";

        const QString out = work + QStringLiteral("/extracted");
        const Fat12ExtractResult result = extract_all_files(image, out);
        EXPECT_EQ(result.failed_files, QStringList());
        ASSERT_EQ(result.extracted_count(), 5);
        for (const Fat12ExtractedFile& file : result.extracted_files) {
            EXPECT_EQ(path_parent(file.output_path), out);
            // None of the five names collide, so each file keeps its plain safe name with no
            // number added: SECOND~1.MID becomes SECOND_1.MID.
            EXPECT_EQ(path_name(file.output_path), safe_output_filename(file.source_display_name));
            // mcopy reads the same file from the image independently, which covers the contents
            // and the size.
            const QByteArray expected =
                vq::test::mcopy_bytes(image, file.source_display_name, work + "/mcopy");
            EXPECT_EQ(vq::test::read_file(file.output_path), expected)
                << file.source_display_name.toStdString();
            EXPECT_EQ(file.size_bytes, expected.size());
        }
    }
}

TEST_F(Fat12Reader, DirectorySlotRules) {
    Fat12TestImage built;
    built.set_fat(2, 0xFFF);
    built.fill_cluster(2, "payload");
    struct Slot {
        QByteArray name;
        int attribute;
    };
    // The order gives the slots 0 to 8. A first byte of E5 marks a deleted entry, 0x0F a long-name
    // piece, bit 0x08 a volume label even with the archive bit set (0x28), and 0x10 a directory.
    // Hidden, system and read-only files are still listed. The E5 literal is split because the D
    // and E after it would be read as further hex digits.
    const Slot entries[] = {
        {"KEPT    MID", 0x20},
        {"\xE5"
         "DELETEDMID",
         0x20},
        {"LONGNAMEPIE", 0x0F},
        {"LABEL   TXT", 0x28},
        {"SUBDIR     ", 0x10},
        {"HIDDEN  MID", 0x02},
        {"SYSTEM  MID", 0x04},
        {"RDONLY     ", 0x01},
        {"\xC4\xFF"
         "X     A\x80 ",
         0x20},
    };
    int slot = 0;
    for (const Slot& s : entries)
        built.set_slot(slot++, s.name, s.attribute, 2, 7);
    // Slot 9 stays zero: later filled slots are never looked at.
    built.set_slot(10, "AFTER   END", 0x20, 2, 7);
    const QString image = built.save(path("slots.img"));

    const Fat12ImageListing listing = list_root_directory(image);
    EXPECT_EQ(display_names(listing.files),
              QStringList({"KEPT.MID", "HIDDEN.MID", "SYSTEM.MID", "RDONLY",
                           QStringLiteral("\uFFFD\uFFFDX.A\uFFFD")}));
    EXPECT_EQ(listing.files.last().dos_name, QStringLiteral("\uFFFD\uFFFDX     A\uFFFD "));
    // Each byte that cannot be decoded becomes exactly one character, so the raw name keeps its 11
    // positions and the split into eight and three still holds.
    EXPECT_EQ(listing.files.last().dos_name.size(), 11);
    EXPECT_EQ(read_file_bytes(image, listing.files.first()), QByteArray("payload"));

    // A slot cut by the end of the file ends the listing.
    const qint64 root = built.data_offset() - 512;
    // The root directory is the 512 bytes before the data area. The cut keeps slot 0 whole and 31
    // of the 32 bytes of slot 1.
    vq::test::write_file(image, built.bytes().left(root + 32 + 31));
    EXPECT_EQ(display_names(list_root_directory(image).files), QStringList({"KEPT.MID"}));
}

TEST_F(Fat12Reader, ClusterChainRules) {
    // 16 sectors: data clusters 2..14 (13 clusters), the highest valid is 14.
    Fat12TestImage built;
    // Each cluster gets its own letter, 'a' plus its number, so the file contents below show which
    // clusters were read: 6 is 'g', 8 is 'i', 11 is 'l' and 12 is 'm'.
    for (int c = 2; c <= 14; ++c)
        built.fill_cluster(c, QByteArray(512, static_cast<char>('a' + c)));
    built.set_fat(2, 3);
    built.set_fat(3, 2); // loop
    built.set_fat(4, 1); // points below the data area
    built.set_fat(5, 0xFF7);
    built.set_fat(6, 8);
    built.set_fat(8, 0xFF8); // any value from 0xFF8 ends a chain
    built.set_fat(9, 15);    // one past the highest valid cluster
    built.set_fat(10, 0);    // free ends a chain too
    built.set_fat(11, 12);
    built.set_fat(12, 0xFFF);
    const QByteArray& bytes = built.bytes();
    const Fat12ImageInfo info = parse_image_info_bytes(QStringLiteral("built"), bytes);
    // Numbering starts at 2, so the highest cluster is the cluster count plus one: 13 + 1 = 14.
    // The chain cases rely on this limit.
    ASSERT_EQ(info.data_size_bytes / 512 + 1, 14);

    struct Case {
        qint64 start;
        QList<qint64> chain;
        QString message;
    };
    // An empty message means the walk must succeed. Start 0 is then a valid empty chain, while 1
    // and 15 lie just outside the range 2 to 14.
    const Case cases[] = {
        {0, {}, {}},
        {2, {}, "FAT chain loop detected at cluster 2."},
        {4, {}, "FAT chain points outside data area: 1."},
        {5, {}, "FAT chain contains bad cluster marker at 5."},
        {6, {6, 8}, {}},
        {9, {}, "FAT chain points outside data area: 15."},
        {10, {10}, {}},
        {11, {11, 12}, {}},
        {1, {}, "Invalid start cluster: 1"},
        {15, {}, "Invalid start cluster: 15"},
    };
    for (const Case& c : cases) {
        if (c.message.isEmpty())
            EXPECT_EQ(read_cluster_chain(bytes, info, c.start), c.chain) << c.start;
        else
            EXPECT_EQ(error_message([&] { read_cluster_chain(bytes, info, c.start); }), c.message)
                << c.start;
    }
    // Entries 0 and 1 are reserved and describe no data, yet they can be read from the FAT.
    // Turning a cluster into an offset is stricter and refuses 1.
    EXPECT_EQ(read_fat12_entry(bytes, info, 0), 0xFF0);
    EXPECT_EQ(read_fat12_entry(bytes, info, 1), 0xFFF);
    EXPECT_EQ(error_message([&] { read_fat12_entry(bytes, info, -1); }),
              "Invalid FAT12 cluster number: -1");
    EXPECT_EQ(error_message([&] { cluster_to_offset(info, 1); }),
              "Invalid FAT12 cluster number: 1");
    EXPECT_EQ(cluster_to_offset(info, 3), built.cluster_offset(3));

    // File bytes: cut to the size, short when the chain holds less, empty for size 0.
    const auto file = [](qint64 start, qint64 size) {
        // Only the start cluster and size vary; the last field, the raw entry offset, is zero as
        // no directory slot stands behind these entries.
        return Fat12ImageFileEntry{"X       MID", "X.MID", 0x20, start, size, 0};
    };
    // The chain 6, 8 holds 1024 bytes. The first 512 come from cluster 6 and the remaining 88 of
    // the 600 from cluster 8.
    EXPECT_EQ(read_file_bytes_from_image(bytes, info, file(6, 600)),
              QByteArray(512, 'g') + QByteArray(88, 'i'));
    // The entry claims 5000 bytes but its two clusters hold 1024, and those are returned without
    // an error.
    EXPECT_EQ(read_file_bytes_from_image(bytes, info, file(11, 5000)),
              QByteArray(512, 'l') + QByteArray(512, 'm'));
    EXPECT_EQ(read_file_bytes_from_image(bytes, info, file(0, 0)), QByteArray());
    // Cluster 2 lies on a loop, yet size 0 gives an empty result and no loop error.
    EXPECT_EQ(read_file_bytes_from_image(bytes, info, file(2, 0)), QByteArray());
    EXPECT_EQ(error_message([&] { read_file_bytes_from_image(bytes, info, file(0, 1)); }),
              "File has size but no cluster chain: X.MID");

    // A FAT that lies past the end of a short file.
    QByteArray short_image = bytes.left(1024);
    short_image[14] = 4; // four reserved sectors: the FAT starts at 2048
    short_image[15] = 0;
    // Parsing accepts the short image although its FAT is out of reach; the error comes when an
    // entry is read.
    const Fat12ImageInfo short_info = parse_image_info_bytes(QStringLiteral("short"), short_image);
    EXPECT_EQ(error_message([&] { read_fat12_entry(short_image, short_info, 3); }),
              "FAT entry for cluster 3 is outside the image.");
}

TEST_F(Fat12Reader, GeometryBeyondThirtyTwoBits) {
    // Largest counts everywhere: the root directory lies about 2^40 bytes into a 4096-byte file.
    QByteArray bytes = Fat12TestImage().bytes().left(4096);
    // Boot sector fields are little-endian, so the low byte goes first.
    const auto put16 = [&](int at, int value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    put16(11, 65535);                   // bytes per sector
    bytes[13] = static_cast<char>(255); // sectors per cluster
    put16(14, 65535);                   // reserved sectors
    bytes[16] = static_cast<char>(255); // FAT copies
    put16(17, 65535);                   // root entries
    put16(22, 65535);                   // sectors per FAT
    const QString image = vq::test::write_file(path("huge.img"), bytes);

    const Fat12ImageListing listing = list_root_directory(image);
    // Reserved sectors plus 255 FATs of 65535 sectors, times the sector size, give
    // 1,099,478,073,600. The LL suffixes keep this test's own arithmetic in 64 bits.
    const qint64 root = (65535LL + 255LL * 65535LL) * 65535LL;
    EXPECT_EQ(listing.info.root_directory_offset, root);
    EXPECT_EQ(listing.info.root_directory_size_bytes, 32LL * 65535);
    EXPECT_EQ(listing.info.data_offset, root + listing.info.root_directory_size_bytes);
    EXPECT_EQ(listing.info.data_size_bytes, 0);
    EXPECT_TRUE(listing.files.isEmpty());
    // With no data in the file there are no valid clusters, so even 2, normally the first one, is
    // refused as a start.
    EXPECT_EQ(error_message([&] {
                  read_file_bytes(image, {"X       MID", "X.MID", 0x20, 2, 100, 0});
              }),
              "Invalid start cluster: 2");
    EXPECT_EQ(error_message([&] { read_fat12_entry(bytes, listing.info, 2); }),
              "FAT entry for cluster 2 is outside the image.");
    // An image with nothing to list is not an error for extraction: the result is just empty.
    const Fat12ExtractResult result = extract_all_files(image, path("huge_out"));
    EXPECT_EQ(result.extracted_count() + result.failed_count(), 0);
}

TEST_F(Fat12Reader, SafeHostNames) {
    struct Case {
        QString text, expected;
    };
    // A run of unsuitable characters becomes one underscore, so a~~~b gives a_b. Dots and spaces
    // at both ends are trimmed, and a name with nothing left becomes EXTRACTED.BIN. With
    // "../../ETC" the slashes turn into underscores and the leading dots go, which leaves _.._ETC,
    // a name without a path in it.
    const Case cases[] = {
        {"SONG~1.MID", "SONG_1.MID"},
        {"SONG.MID", "SONG.MID"},
        {"...", "EXTRACTED.BIN"},
        {"..", "EXTRACTED.BIN"},
        {"", "EXTRACTED.BIN"},
        {"../../ETC", "_.._ETC"},
        {"A/B\\C", "A_B_C"},
        {" .x. ", "x"},
        {"a~~~b", "a_b"},
        {QStringLiteral("\uFFFD\uFFFDX.A\uFFFD"), "_X.A_"},
        {QStringLiteral("\U0001F3B5 tune"), "_ tune"},
        {"Mixed case-name_1.kar", "Mixed case-name_1.kar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safe_output_filename(c.text), c.expected) << c.text.toStdString();

    const QString folder = path("names");
    QDir().mkpath(folder);
    EXPECT_EQ(unique_output_path(folder, "SONG.MID"), folder + "/SONG.MID");
    vq::test::write_file(folder + "/SONG.MID", "x");
    EXPECT_EQ(unique_output_path(folder, "SONG.MID"), folder + "/SONG_1.MID");
    // A dangling link takes its name too.
    QFile::link(folder + "/nowhere", folder + "/SONG_1.MID");
    // The link's target does not exist, so a check that follows links would call SONG_1.MID free.
    EXPECT_EQ(unique_output_path(folder, "SONG.MID"), folder + "/SONG_2.MID");
    vq::test::write_file(folder + "/.hidden", "x");
    // A leading dot does not start an extension, so the number goes at the end and not in front of
    // "hidden".
    EXPECT_EQ(unique_output_path(folder, ".hidden"), folder + "/.hidden_1");
    vq::test::write_file(folder + "/NOEXT", "x");
    EXPECT_EQ(unique_output_path(folder, "NOEXT"), folder + "/NOEXT_1");
}

TEST_F(Fat12Reader, ExtractionNamesAndFailures) {
    Fat12TestImage built;
    // Four chains of one cluster, each filled with its own digit, so the contents of an extracted
    // file tell which entry it came from.
    for (int c = 2; c <= 5; ++c) {
        built.set_fat(c, 0xFFF);
        built.fill_cluster(c, QByteArray(512, static_cast<char>('0' + c)));
    }
    // The first two names differ in the image but have the same safe form, SONG_1.MID, so the
    // second must get a number. Slot 2 has a size but no chain, and the slots after it show that
    // one failure does not stop the rest.
    built.set_slot(0, "SONG~1  MID", 0x20, 2, 10);
    built.set_slot(1, "SONG_1  MID", 0x20, 3, 20);
    built.set_slot(2, "NOCHAIN MID", 0x20, 0, 5);
    built.set_slot(3, "...        ", 0x20, 4, 30);
    // As base and extension this reads "../..   " and "/  ", shown as "../.../". If the slashes
    // reached the host path, the file would land outside the output folder.
    built.set_slot(4, "../..   /  ", 0x20, 5, 40);
    built.set_slot(5, "EMPTY      ", 0x20, 0, 0);
    const QString image = built.save(path("names.img"));
    const QString out = path("deep/new/out");

    const Fat12ExtractResult result = extract_all_files(image, out);
    EXPECT_EQ(result.image_path, image);
    EXPECT_EQ(result.output_dir, out);
    EXPECT_EQ(result.failed_files,
              QStringList({"NOCHAIN.MID: File has size but no cluster chain: NOCHAIN.MID"}));
    QStringList written;
    for (const Fat12ExtractedFile& file : result.extracted_files)
        written.append(file.source_display_name + " -> " + path_name(file.output_path) + " " +
                       QString::number(file.size_bytes));
    EXPECT_EQ(written,
              QStringList({"SONG~1.MID -> SONG_1.MID 10", "SONG_1.MID -> SONG_1_1.MID 20",
                           "... -> EXTRACTED.BIN 30", "../.../ -> _..._ 40", "EMPTY -> EMPTY 0"}));
    // Twenty times '3' proves that the numbered file holds the data of the second entry, not a
    // copy of the first.
    EXPECT_EQ(vq::test::read_file(out + "/SONG_1_1.MID"), QByteArray(20, '3'));
    // Listing from two levels above the output folder would also reveal files that had climbed out
    // of it.
    EXPECT_EQ(files_below(path("deep")),
              QStringList({"new/out/EMPTY", "new/out/EXTRACTED.BIN", "new/out/SONG_1.MID",
                           "new/out/SONG_1_1.MID", "new/out/_..._"}));
}

TEST_F(Fat12Reader, ExtractionTargetMustBeNewOrEmpty) {
    Fat12TestImage built;
    built.set_fat(2, 0xFFF);
    built.set_slot(0, "A       MID", 0x20, 2, 3);
    const QString image = built.save(path("one.img"));

    const QString hidden_only = path("hidden_only");
    // A single dot file is enough to make the folder count as not empty.
    vq::test::write_file(hidden_only + "/.keep", "x");
    const QString a_file = vq::test::write_file(path("plain_file"), "x");
    EXPECT_EQ(error_message([&] { extract_all_files(image, hidden_only); }),
              "Extract target folder is not empty: " + hidden_only);
    // The refusal must come before anything is written, so the folder still holds just its own
    // file.
    EXPECT_EQ(files_below(hidden_only), QStringList({".keep"}));
    EXPECT_EQ(error_message([&] { extract_all_files(image, a_file); }),
              "Extract target exists but is not a folder: " + a_file);

    const QString empty = path("empty");
    QDir().mkpath(empty);
    EXPECT_EQ(extract_all_files(image, empty).extracted_count(), 1);
    // A listing failure fails the whole run.
    EXPECT_EQ(error_message([&] { extract_all_files(path("missing.img"), path("x")); }),
              "Image not found: " + path("missing.img"));
}

TEST_F(Fat12Reader, SharedClustersStopExtraction) {
    // Sixteen entries claim the same 13-cluster chain: each reads as the whole data area.
    Fat12TestImage built;
    // One chain runs through all 13 data clusters, with the end mark in the last one, 14.
    for (int c = 2; c <= 14; ++c)
        built.set_fat(c, c == 14 ? 0xFFF : c + 1);
    const qint64 data = 13 * 512;
    // Sixteen entries of 6,656 bytes would expand an image of 8,192 bytes to 106,496. They also
    // fill the whole root directory, so no zero slot ends it.
    for (int slot = 0; slot < 16; ++slot)
        built.set_slot(slot, QStringLiteral("SHARE%1 MID").arg(slot, 2, 10, QChar(u'0')).toLatin1(),
                       0x20, 2, static_cast<quint32>(data));
    const QString image = built.save(path("shared.img"));

    const Fat12ExtractResult result = extract_all_files(image, path("shared_out"));
    // The first entry already accounts for the whole data area. The other fifteen are reported as
    // failed, and no file is created for them.
    EXPECT_EQ(result.extracted_count(), 1);
    EXPECT_EQ(result.failed_count(), 15);
    EXPECT_TRUE(
        result.failed_files.first().startsWith(QStringLiteral("SHARE01.MID: Extraction stopped")))
        << result.failed_files.first().toStdString();
    EXPECT_EQ(files_below(path("shared_out")), QStringList({"SHARE00.MID"}));
}

TEST_F(Fat12Reader, FailedWriteLeavesNoPartialFile) {
    const QString mount_point = path("small");
    // The output folder will lie on a file system of 256 KiB, too small for the 600 KiB file but
    // large enough for the small one.
    const vq::test::SmallTmpfs small(mount_point, QStringLiteral("256k"));
    if (!small.mounted())
        GTEST_SKIP() << "no small tmpfs here (mounting needs root)";
    const QString big = vq::test::write_file(path("in/big.mid"), random_bytes(600 * 1024, 1));
    const QString little = vq::test::write_file(path("in/little.mid"), random_bytes(2000, 2));
    const QString image = path("full.img");
    // The big file goes first, so the small one is extracted after the disk has run full.
    create_fat12_image(image, FAT12_1440K, {{big}, {little}});

    const Fat12ExtractResult result = extract_all_files(image, mount_point + "/out");
    ASSERT_EQ(result.failed_count(), 1);
    // Error 28 is ENOSPC on Linux, no space left on the device.
    EXPECT_TRUE(result.failed_files.first().startsWith(QStringLiteral("BIG.MID: [Errno 28]")))
        << result.failed_files.first().toStdString();
    // The partial BIG.MID must be gone. LITTLE.MID arriving whole shows that extraction went on
    // after the failed write.
    EXPECT_EQ(files_below(mount_point), QStringList({"out/LITTLE.MID"}));
    EXPECT_EQ(vq::test::read_file(mount_point + "/out/LITTLE.MID"), vq::test::read_file(little));
}
