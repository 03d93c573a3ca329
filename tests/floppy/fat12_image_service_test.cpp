/*
 * Checks the FAT12 image writer at three levels: the geometry arithmetic, the helpers that form
 * DOS names, timestamps and FAT entries, and whole images made by create_fat12_image. Finished
 * images are compared with fixed byte offsets and then handed to fsck, minfo, mdir and mcopy, so
 * the writer is measured against independent readers and not just against itself. Failure tests
 * look at the message and at what remains on the host disk, because an existing image has to
 * survive a failed write. The clock is shared state that one test replaces and the fixture resets.
 */
#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/time_text.h"
#include "app/floppy/fat12_image_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace vq;
using vq::test::expect_fsck_clean;
using vq::test::random_bytes;
using vq::test::run_tool;

namespace {

// FAT stores its numbers in little-endian order, and fields may lie at odd offsets such as 11 or
// 17, so the value is read from raw bytes. Nothing checks the range: the caller must know that
// offset + 2 lies inside the image.
quint16 u16(const QByteArray& image, qint64 offset) {
    return qFromLittleEndian<quint16>(image.constData() + offset);
}

// The same reading for four bytes, under the same precondition on the offset.
quint32 u32(const QByteArray& image, qint64 offset) {
    return qFromLittleEndian<quint32>(image.constData() + offset);
}

template <typename Call> QString error_message(Call call) {
    return vq::test::thrown_message<Fat12ImageError>(call);
}

// mdir groups digits with blanks: "723 968 bytes free".
QString mdir_bytes_free(qint64 bytes) {
    return format_count(bytes).replace(u',', u' ') + QStringLiteral(" bytes free");
}

// "TRACK_01MID" -> "TRACK_01.MID", as mtools names it.
QString rstrip_dos(const QString& dos_name) {
    // The split at 8 relies on the padded 11-character form. "EMPTY   KAR" gives "EMPTY" and
    // "KAR", and the trimming drops the padding that mtools does not show.
    const QString stem = dos_name.left(8).trimmed();
    const QString extension = dos_name.mid(8).trimmed();
    return extension.isEmpty() ? stem : stem + u'.' + extension;
}

class Fat12Writer : public ::testing::Test {
protected:
    vq::test::TestEnvironment env;
    QString path(const QString& name) const { return env.work() + u'/' + name; }
    QString input(const QString& name, const QByteArray& bytes) const {
        return vq::test::write_file(path(QStringLiteral("in/") + name), bytes);
    }
    // The test clock outlives a single test, so it is cleared here. Otherwise the fixed moment set
    // in DosDateAndTime would stamp the images of later tests.
    void TearDown() override { set_clock_for_tests(nullptr); }
};

} // namespace

TEST_F(Fat12Writer, DerivedGeometryOfBothFormats) {
    // The columns follow from one another. For 720 KB: 112 * 32 / 512 = 7 root sectors, 1 + 2 * 3
    // = 7 as the first root sector, 7 + 7 = 14 as the first data sector, (1440 - 14) / 2 = 713
    // clusters and 713 * 1024 = 730112 bytes. The second FAT starts at 512 + 3 * 512 = 2048. A
    // change in one basic field of a format therefore moves several of these values.
    struct Case {
        const Fat12Format& format;
        qint64 root_sectors, first_root, first_data, cluster_size, clusters, capacity, fat1,
            root_offset, cluster2;
    };
    const Case cases[] = {{FAT12_720K, 7, 7, 14, 1024, 713, 730112, 2048, 3584, 7168},
                          {FAT12_1440K, 14, 19, 33, 512, 2847, 1457664, 5120, 9728, 16896}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name.toStdString());
        EXPECT_EQ(c.format.root_directory_sectors(), c.root_sectors);
        EXPECT_EQ(c.format.first_root_directory_sector(), c.first_root);
        EXPECT_EQ(c.format.first_data_sector(), c.first_data);
        EXPECT_EQ(c.format.cluster_size_bytes(), c.cluster_size);
        EXPECT_EQ(c.format.total_data_clusters(), c.clusters);
        EXPECT_EQ(c.format.data_capacity_bytes(), c.capacity);
        EXPECT_EQ(c.format.get_fat_offset(0), 512);
        EXPECT_EQ(c.format.get_fat_offset(1), c.fat1);
        EXPECT_EQ(c.format.root_directory_offset(), c.root_offset);
        EXPECT_EQ(c.format.cluster_to_offset(2), c.cluster2);
        // FAT entries 0 and 1 are reserved and the data area begins with cluster 2, so cluster 1
        // has no place on the disk and must be refused instead of giving an offset before the
        // data.
        EXPECT_EQ(error_message([&] { c.format.cluster_to_offset(1); }),
                  "Invalid FAT12 cluster number: 1");
    }
    EXPECT_EQ(FAT12_720K.name, QStringLiteral("3.5\" DS/DD 720 KB"));
    EXPECT_EQ(FAT12_1440K.name, QStringLiteral("3.5\" DS/HD 1.44 MB"));
}

TEST_F(Fat12Writer, EmptyDiskIsValidForTheTools) {
    // The strings are fragments looked for in the output of minfo, so its layout around them may
    // vary.
    struct Case {
        const Fat12Format& format;
        qint64 free_bytes;
        const char* minfo_lines[4];
    };
    const Case cases[] = {
        {FAT12_720K,
         730112,
         {"cluster size: 2 sectors", "max available root directory slots: 112",
          "small size: 1440 sectors", "sectors per fat: 3"}},
        {FAT12_1440K,
         1457664,
         {"cluster size: 1 sectors", "max available root directory slots: 224",
          "small size: 2880 sectors", "sectors per fat: 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name.toStdString());
        // Both formats write to the same path, so the second round also replaces an image of
        // another size. Its folder does not exist before the first round and has to be created by
        // the writer.
        const QString image = path(QStringLiteral("empty/disk.img"));
        const Fat12ImageResult result = create_fat12_image(image, c.format);
        EXPECT_EQ(result.image_path, image);
        EXPECT_EQ(result.format_name, c.format.name);
        EXPECT_EQ(result.image_size_bytes, c.format.image_size_bytes);
        EXPECT_EQ(result.file_count, 0);
        EXPECT_EQ(result.used_bytes, 0);
        EXPECT_EQ(result.free_bytes_estimate, c.free_bytes);

        const QByteArray bytes = vq::test::read_file(image);
        // A wrong length stops the test here, because the checks below index into the bytes
        // without looking at the range.
        ASSERT_EQ(bytes.size(), c.format.image_size_bytes);
        // From here the standard boot sector fields are read at their fixed offsets: jump code,
        // OEM name, bytes per sector, sectors per cluster, root entries, total sectors and media
        // byte.
        EXPECT_EQ(bytes.left(3), QByteArray("\xEB\x3C\x90"));
        EXPECT_EQ(bytes.mid(3, 8), QByteArray("MSWIN4.1"));
        EXPECT_EQ(u16(bytes, 11), 512);
        EXPECT_EQ(static_cast<quint8>(bytes[13]), c.format.sectors_per_cluster);
        EXPECT_EQ(u16(bytes, 17), c.format.root_entry_count);
        EXPECT_EQ(u16(bytes, 19), c.format.total_sectors);
        EXPECT_EQ(static_cast<quint8>(bytes[21]), c.format.media_descriptor);
        // Offset 28 counts hidden sectors, of which a floppy has none. Offset 32 is the 32-bit
        // sector total, which stays 0 because the count fits the 16-bit field at offset 19.
        EXPECT_EQ(u32(bytes, 28), 0u);
        EXPECT_EQ(u32(bytes, 32), 0u);
        // The value 0x29 tells readers that a volume id, a label and a file system type follow.
        // Without it they may ignore the label checked next.
        EXPECT_EQ(static_cast<quint8>(bytes[38]), 0x29);
        EXPECT_EQ(bytes.mid(43, 11), QByteArray("VORLAQUINTE"));
        EXPECT_EQ(bytes.mid(54, 8), QByteArray("FAT12   "));
        EXPECT_EQ(bytes.mid(62, 448), QByteArray(448, '\0'));
        EXPECT_EQ(bytes.mid(510, 2), QByteArray("\x55\xAA"));
        // Both FAT copies must match. The three leading bytes hold the two reserved entries: F9 FF
        // FF, for example, reads as 0xFF9 and 0xFFF. Every other entry is 0, which means a free
        // cluster.
        for (qint64 k = 0; k < 2; ++k) {
            const QByteArray fat =
                bytes.mid(c.format.get_fat_offset(k), c.format.sectors_per_fat * 512);
            EXPECT_EQ(static_cast<quint8>(fat[0]), c.format.media_descriptor);
            EXPECT_EQ(fat.mid(1, 2), QByteArray("\xFF\xFF"));
            EXPECT_EQ(fat.mid(3), QByteArray(fat.size() - 3, '\0'));
        }
        // An all-zero root directory also means that the volume label has no directory entry. It
        // stands in the boot sector alone.
        EXPECT_EQ(bytes.mid(c.format.root_directory_offset()),
                  QByteArray(bytes.size() - c.format.root_directory_offset(), '\0'));

        expect_fsck_clean(image);
        const vq::test::ToolRun minfo =
            run_tool(QStringLiteral("minfo"), {QStringLiteral("-i"), image, QStringLiteral("::")});
        EXPECT_EQ(minfo.exit_code, 0) << minfo.output.toStdString();
        for (const char* line : c.minfo_lines)
            EXPECT_TRUE(minfo.output.contains(QLatin1String(line))) << line << "\n"
                                                                    << minfo.output.toStdString();
        EXPECT_TRUE(minfo.output.contains(QStringLiteral("disk label=\"VORLAQUINTE\"")));
        const vq::test::ToolRun mdir =
            run_tool(QStringLiteral("mdir"), {QStringLiteral("-i"), image, QStringLiteral("::")});
        // mdir works out the free space from the FAT itself, so this compares the writer's figure
        // with an outside count.
        EXPECT_TRUE(mdir.output.contains(mdir_bytes_free(c.free_bytes)))
            << mdir.output.toStdString();
    }
}

TEST_F(Fat12Writer, EightThreeNames) {
    struct Case {
        QString source, preferred, stem, extension;
    };
    // A name is split at its last dot, and a dot at the very start or end does not count as a
    // separator: ".mid" becomes the stem _MID and "a." becomes A_, both with the default extension
    // MID. Upper-casing can lengthen a name, as ß turns into SS. Other characters outside the DOS
    // set become one underscore each, even an emoji that takes two UTF-16 units. Device names such
    // as CON get a leading underscore, since DOS would open the device instead of a file.
    const Case cases[] = {
        {"/x/song.midi", "", "SONG", "MID"},
        {"/x/My Song.mid", "", "MY_SONG", "MID"},
        {"/x/con.mid", "", "_CON", "MID"},
        {"/x/COM1.kar", "", "_COM1", "KAR"},
        {"/x/lpt9", "", "_LPT9", "MID"},
        {"/x/README", "", "README", "MID"},
        {QStringLiteral("/x/Überlied.kar"), "", "_BERLIED", "KAR"},
        {QStringLiteral("/x/straße.mid"), "", "STRASSE", "MID"},
        {QStringLiteral("/x/ﬁle.mid"), "", "FILE", "MID"},
        {"/x/.mid", "", "_MID", "MID"},
        {"/x/a.", "", "A_", "MID"},
        {"/x/a.b.c", "", "A_B", "C"},
        {"/x/abcdefghijklmnopqrst.mid", "", "ABCDEFGH", "MID"},
        {"/x/x.abcd", "", "X", "ABC"},
        {"/x/$~!#%&'@{}()-^`.mid", "", "$~!#%&'@", "MID"},
        {QStringLiteral("/x/\U0001F3B5\U0001F3B5.mid"), "", "__", "MID"},
        {QStringLiteral("/x/\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5"
                        "\U0001F3B5\U0001F3B5\U0001F3B5.mid"),
         "", "________", "MID"},
        {"/x/ignored.bin", "dir/Chosen Name.kar", "CHOSEN_N", "KAR"},
        {"/x/source.kar", "", "SOURCE", "KAR"},
        {"/x/a b.c d", "", "A_B", "C_D"},
    };
    for (const Case& c : cases) {
        const DosNameParts parts = make_base_dos_name(c.source, c.preferred);
        EXPECT_EQ(parts.stem, c.stem) << c.source.toStdString();
        EXPECT_EQ(parts.extension, c.extension) << c.source.toStdString();
    }
    // The stem is padded to 8 and the extension to 3, which gives the fixed 11 characters of a
    // directory entry without a dot.
    EXPECT_EQ(format_dos_name(QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("A       B  "));
    EXPECT_EQ(sanitize_dos_component(QStringLiteral("straße"), 4), QStringLiteral("STRA"));
}

TEST_F(Fat12Writer, CollisionMarkers) {
    // The set is passed to each call and never filled by the test itself, so the expected sequence
    // works only if make_unique_dos_name records the names it hands out.
    QSet<QString> used;
    EXPECT_EQ(make_unique_dos_name("/a/Track 01.mid", {}, used), QStringLiteral("TRACK_01MID"));
    QStringList stems;
    // Eleven clashes carry the marker from one digit to two. The stem gives way so that the total
    // stays at 8 characters: TRACK_~9 keeps six letters and TRACK~10 keeps five.
    for (int i = 0; i < 11; ++i)
        stems.append(make_unique_dos_name("/b/track 01.MID", {}, used).left(8));
    EXPECT_EQ(stems,
              QStringList({"TRACK_~1", "TRACK_~2", "TRACK_~3", "TRACK_~4", "TRACK_~5", "TRACK_~6",
                           "TRACK_~7", "TRACK_~8", "TRACK_~9", "TRACK~10", "TRACK~11"}));
    // A different extension is a different name.
    EXPECT_EQ(make_unique_dos_name("/c/track 01.kar", {}, used), QStringLiteral("TRACK_01KAR"));

    // The plain name and the markers ~1 to ~9999 are all taken, so the search has to end with an
    // error instead of trying larger numbers.
    QSet<QString> full{format_dos_name("X", "MID")};
    for (int n = 1; n <= 9999; ++n)
        full.insert(format_dos_name(QStringLiteral("X~%1").arg(n), "MID"));
    EXPECT_EQ(error_message([&] { make_unique_dos_name("/d/x.mid", {}, full); }),
              "Could not create unique DOS 8.3 name for /d/x.mid");
}

TEST_F(Fat12Writer, DosDateAndTime) {
    struct Case {
        QDate date;
        QTime time;
        quint16 dos_date, dos_time;
    };
    // A DOS date is (year - 1980) << 9 | month << 5 | day, so 2024-03-15 is 44 << 9 | 3 << 5 | 15
    // = 0x586F. A DOS time is hour << 11 | minute << 5 | second / 2, so 13:45:31 is 0x6DAF and its
    // odd second is lost. The year has seven bits: 1979 is held at 0 and 2200 at 127, while month
    // and day are kept.
    const Case cases[] = {
        {QDate(2024, 3, 15), QTime(13, 45, 31), 0x586F, 0x6DAF},
        {QDate(1979, 12, 31), QTime(23, 59, 59), (0 << 9) | (12 << 5) | 31,
         (23 << 11) | (59 << 5) | 29},
        {QDate(2200, 1, 2), QTime(0, 0, 1), (127 << 9) | (1 << 5) | 2, 0},
    };
    for (const Case& c : cases) {
        const DosDateTime stamp = dos_datetime(QDateTime(c.date, c.time, Qt::LocalTime));
        EXPECT_EQ(stamp.date, c.dos_date) << c.date.toString().toStdString();
        EXPECT_EQ(stamp.time, c.dos_time) << c.date.toString().toStdString();
    }

    const QDateTime moment(QDate(2024, 3, 15), QTime(13, 45, 31), Qt::LocalTime);
    // The lambda holds its own copy of the moment, and it must be installed before the image is
    // made, since the stamps are taken during writing.
    set_clock_for_tests([moment] { return moment; });
    const QString image = path("stamped.img");
    create_fat12_image(image, FAT12_720K, {{input("a.mid", "abc")}});
    const QByteArray bytes = vq::test::read_file(image);
    const qint64 slot = FAT12_720K.root_directory_offset();
    // Within a directory entry, offsets 14 and 22 are the creation and last-write times, and 16
    // and 24 are the matching dates. The first file uses slot 0, so they count from the start of
    // the root directory.
    for (const qint64 at : {slot + 14, slot + 22})
        EXPECT_EQ(u16(bytes, at), 0x6DAF);
    for (const qint64 at : {slot + 16, slot + 24})
        EXPECT_EQ(u16(bytes, at), 0x586F);
    // The volume id is the time in seconds cut to 32 bits, so images made in different seconds get
    // different ids, as the second image shows.
    EXPECT_EQ(u32(bytes, 39), static_cast<quint32>(moment.toSecsSinceEpoch()));

    set_clock_for_tests([moment] { return moment.addSecs(1); });
    create_fat12_image(path("later.img"), FAT12_720K);
    EXPECT_EQ(u32(vq::test::read_file(path("later.img")), 39), u32(bytes, 39) + 1);
}

TEST_F(Fat12Writer, FatEntriesPackTwelveBits) {
    for (const Fat12Format* format : {&FAT12_720K, &FAT12_1440K}) {
        const QString image = path("two_clusters.img");
        // One byte more than a cluster forces a chain of two: entry 2 points to cluster 3 and
        // entry 3 holds the end mark 0xFFF. Packed together, 0x003 and 0xFFF become the bytes 03
        // F0 FF.
        create_fat12_image(image, *format,
                           {{input("two.mid", QByteArray(format->cluster_size_bytes() + 1, 'x'))}});
        const QByteArray bytes = vq::test::read_file(image);
        const QByteArray head = QByteArray(1, static_cast<char>(format->media_descriptor)) +
                                QByteArray("\xFF\xFF\x03\xF0\xFF");
        EXPECT_EQ(bytes.mid(format->get_fat_offset(0), 6), head);
        EXPECT_EQ(bytes.mid(format->get_fat_offset(1), 6), head);
    }

    QByteArray image = create_blank_image_bytes(FAT12_720K);
    const qint64 fat = FAT12_720K.get_fat_offset(0);
    // Two entries share three bytes, and entry n starts at byte n * 3 / 2, so entries 4 and 5
    // occupy bytes 6 to 8. The middle byte holds the top digit of 0xABC and the lowest digit of
    // 0x123, hence 3A.
    set_fat12_entry(image, FAT12_720K, 4, 0xABC);
    set_fat12_entry(image, FAT12_720K, 5, 0x123);
    EXPECT_EQ(image.mid(fat + 6, 3), QByteArray("\xBC\x3A\x12"));
    // Clearing entry 4 must keep the upper half of the shared byte, otherwise the neighbour's
    // chain would break. The expected bytes need an explicit length because they begin with a NUL.
    set_fat12_entry(image, FAT12_720K, 4, 0);
    EXPECT_EQ(image.mid(fat + 6, 3), QByteArray("\x00\x30\x12", 3));

    struct Guard {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // The limits come from the layout: twelve bits end at 4095, entry 1024 would start at byte
    // 1536 = 3 * 512, just past the FAT, and the 112 root slots are numbered 0 to 111.
    const Guard guards[] = {
        {"negative cluster", [&] { set_fat12_entry(image, FAT12_720K, -1, 0); },
         "Invalid FAT12 cluster number: -1"},
        {"value too big", [&] { set_fat12_entry(image, FAT12_720K, 2, 4096); },
         "Invalid FAT12 value: 4096"},
        {"negative value", [&] { set_fat12_entry(image, FAT12_720K, 2, -1); },
         "Invalid FAT12 value: -1"},
        {"past the FAT", [&] { set_fat12_entry(image, FAT12_720K, 1024, 1); },
         "FAT12 entry exceeds FAT size."},
        {"slot past the root",
         [&] { write_root_directory_entry(image, FAT12_720K, 112, "X       MID", 0, 2); },
         "Root directory is full."},
    };
    for (const Guard& g : guards)
        EXPECT_EQ(error_message(g.call), g.message) << g.what;
    set_fat12_entry(image, FAT12_720K, 1022, 0xFFF); // the last entry that fits 3 sectors
}

TEST_F(Fat12Writer, FilesReadBackThroughMtools) {
    struct File {
        QString name, preferred;
        qint64 size;
    };
    // The sizes sit on cluster edges: 1024 bytes fill one 720 KB cluster exactly, and 1025 need a
    // second. The first two names differ only in case, so the host file system must be
    // case-sensitive or the second input would overwrite the first.
    const QList<File> files = {
        {"Track 01.mid", "", 1024}, {"track 01.MID", "", 1025},      {"empty.kar", "", 0},
        {"con.mid", "", 77},        {"x.bin", "Überlied.kar", 5000}, {"README", "", 3},
    };
    const QStringList dos_names = {"TRACK_01MID", "TRACK_~1MID", "EMPTY   KAR",
                                   "_CON    MID", "_BERLIEDKAR", "README  MID"};
    for (const Fat12Format* format : {&FAT12_720K, &FAT12_1440K}) {
        SCOPED_TRACE(format->name.toStdString());
        QList<Fat12InputFile> inputs;
        QList<QByteArray> contents;
        for (qsizetype i = 0; i < files.size(); ++i) {
            contents.append(random_bytes(files[i].size, static_cast<quint32>(i + 1)));
            inputs.append({input(files[i].name, contents.last()), files[i].preferred});
        }
        const QString image = path("files.img");
        const Fat12ImageResult result = create_fat12_image(image, *format, inputs);
        // The loops below index the result by the position of the input, so a different count has
        // to stop the test.
        ASSERT_EQ(result.directory_entries.size(), files.size());
        qint64 next_cluster = 2;
        qint64 used = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const Fat12DirectoryEntry& entry = result.directory_entries[i];
            EXPECT_EQ(entry.dos_name, dos_names[i]);
            EXPECT_EQ(entry.source_path, inputs[i].source_path);
            EXPECT_EQ(entry.file_size_bytes, files[i].size);
            // Files are laid out one after another from cluster 2 in input order, so each start is
            // the sum of the cluster counts before it.
            EXPECT_EQ(entry.start_cluster, next_cluster);
            EXPECT_EQ(entry.cluster_count, format->clusters_for_size(files[i].size));
            next_cluster += entry.cluster_count;
            used += files[i].size;
        }
        EXPECT_EQ(result.file_count, files.size());
        EXPECT_EQ(result.used_bytes, used);
        // Used bytes are the plain file sizes, but free space is counted in whole clusters. On the
        // 720 KB disk the six files hold 7129 bytes in 11 clusters, which leaves 702 * 1024 =
        // 718848 bytes free.
        EXPECT_EQ(result.free_bytes_estimate, (format->total_data_clusters() - (next_cluster - 2)) *
                                                  format->cluster_size_bytes());
        if (format == &FAT12_720K) {
            EXPECT_EQ(result.directory_entries[0].cluster_count, 1);
            EXPECT_EQ(result.directory_entries[1].cluster_count, 2);
        }
        // The empty file still owns one cluster, marked as the end of its chain.
        const QByteArray bytes = vq::test::read_file(image);
        // Slot 2 belongs to empty.kar, and a directory entry is 32 bytes long. Offsets 28, 26 and
        // 11 within it are the size, the start cluster and the attributes, where 0x20 marks an
        // ordinary file with the archive bit.
        const qint64 slot2 = format->root_directory_offset() + 2 * 32;
        EXPECT_EQ(u32(bytes, slot2 + 28), 0u);
        EXPECT_EQ(u16(bytes, slot2 + 26), result.directory_entries[2].start_cluster);
        EXPECT_EQ(static_cast<quint8>(bytes[slot2 + 11]), 0x20);

        // The empty file is passed by name because its size of 0 disagrees with the cluster it
        // owns. The other files have no such mismatch.
        expect_fsck_clean(image, {QStringLiteral("EMPTY.KAR")});
        const vq::test::ToolRun mdir =
            run_tool(QStringLiteral("mdir"), {QStringLiteral("-i"), image, QStringLiteral("::")});
        EXPECT_EQ(mdir.exit_code, 0) << mdir.output.toStdString();
        for (qsizetype i = 0; i < files.size(); ++i) {
            // mdir prints the padded stem, a blank, the extension and then the size in a
            // right-aligned column, so this one string ties the name to its size.
            const QString line = dos_names[i].left(8) + u' ' + dos_names[i].mid(8) +
                                 QString::number(files[i].size).rightJustified(10);
            EXPECT_TRUE(mdir.output.contains(line)) << line.toStdString() << "\n"
                                                    << mdir.output.toStdString();
        }
        EXPECT_TRUE(mdir.output.contains(mdir_bytes_free(result.free_bytes_estimate)))
            << mdir.output.toStdString();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = rstrip_dos(dos_names[i]);
            EXPECT_EQ(vq::test::mcopy_bytes(image, name, path("mcopy")), contents[i])
                << name.toStdString();
        }
    }
}

TEST_F(Fat12Writer, CapacityBoundaries) {
    struct Case {
        const Fat12Format& format;
        QList<qint64> sizes;
        bool fits;
    };
    const qint64 k720 = 713 * 1024;
    const qint64 k1440 = 2847 * 512;
    // Each fitting case has a partner that is one byte larger and needs one more cluster. An empty
    // file costs a cluster too, so beside it 712 * 1024 bytes fit on the 720 KB disk and one more
    // byte does not. On the 1.44 MB disk the files of 100 and 200 bytes take a full 512-byte
    // cluster each, which is why 1024 is subtracted.
    const Case cases[] = {
        {FAT12_720K, {k720}, true},        {FAT12_720K, {0, k720 - 1024}, true},
        {FAT12_720K, {k720 + 1}, false},   {FAT12_720K, {0, k720 - 1023}, false},
        {FAT12_1440K, {k1440}, true},      {FAT12_1440K, {100, 200, k1440 - 1024}, true},
        {FAT12_1440K, {k1440 + 1}, false}, {FAT12_1440K, {100, 200, k1440 - 1023}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name.toStdString() + (c.fits ? " fits" : " too big"));
        // Files from the case before must go, or the check that cap/out does not exist would see
        // an older output folder.
        QDir(path("cap")).removeRecursively();
        QList<Fat12InputFile> inputs;
        for (qsizetype i = 0; i < c.sizes.size(); ++i)
            inputs.append({input(QStringLiteral("cap/f%1.mid").arg(i),
                                 random_bytes(c.sizes[i], static_cast<quint32>(i)))});
        const QString image = path("cap/out/disk.img");
        if (c.fits) {
            const Fat12ImageResult result = create_fat12_image(image, c.format, inputs);
            EXPECT_EQ(result.free_bytes_estimate, 0);
            expect_fsck_clean(image, c.sizes.first() == 0 ? QStringList{"F0.MID"} : QStringList{});
            // The last file is the one that reaches the end of the disk, so its content shows
            // whether the final clusters are written and linked correctly.
            const QString last = QStringLiteral("F%1.MID").arg(c.sizes.size() - 1);
            EXPECT_EQ(vq::test::mcopy_bytes(image, last, path("cap/mcopy")),
                      vq::test::read_file(inputs.last().source_path));
        } else {
            EXPECT_EQ(error_message([&] { create_fat12_image(image, c.format, inputs); }),
                      "Not enough free space for file: " + inputs.last().source_path);
            // Not even the output folder may appear, so the space check has to come before
            // anything is created for the target.
            EXPECT_FALSE(QFileInfo::exists(path("cap/out")));
        }
    }
}

TEST_F(Fat12Writer, RootDirectoryLimits) {
    struct Case {
        const Fat12Format& format;
        int count;
    };
    for (const Case& c : {Case{FAT12_720K, 112}, Case{FAT12_1440K, 224}}) {
        SCOPED_TRACE(c.format.name.toStdString());
        QList<Fat12InputFile> inputs;
        // The same host file is rewritten and listed again each time, so the names differ only
        // through their collision markers. Contents of at most three bytes take one cluster each,
        // which lets the directory fill up long before the data area.
        for (int i = 0; i < c.count; ++i)
            inputs.append({input(QStringLiteral("many/song.mid"), QByteArray::number(i)),
                           QStringLiteral("song.mid")});
        const QString image = path("many.img");
        const Fat12ImageResult result = create_fat12_image(image, c.format, inputs);
        EXPECT_EQ(result.file_count, c.count);
        // The first file keeps the plain name, so the last of 112 gets marker 111. SONG~111
        // already fills the eight stem characters, and the padding to 11 adds nothing.
        EXPECT_EQ(result.directory_entries.last().dos_name,
                  QStringLiteral("SONG~%1MID").arg(c.count - 1).leftJustified(11));
        expect_fsck_clean(image);
        const vq::test::ToolRun mdir =
            run_tool(QStringLiteral("mdir"), {QStringLiteral("-i"), image, QStringLiteral("::")});
        EXPECT_TRUE(mdir.output.contains(QStringLiteral("%1 files").arg(c.count)))
            << mdir.output.toStdString();

        // The extra input does not exist, yet the error about the count is expected, so the number
        // of files must be checked before the files themselves.
        inputs.append({path("missing.mid")});
        // Without this removal the image from the successful run would still be there and the
        // check for its absence would fail.
        QFile::remove(image);
        EXPECT_EQ(error_message([&] { create_fat12_image(image, c.format, inputs); }),
                  "Too many files for FAT12 root directory.");
        EXPECT_FALSE(QFileInfo::exists(image));
    }
}

TEST_F(Fat12Writer, InputErrorsLeaveTheOldImage) {
    const QString image = vq::test::write_file(path("old.img"), "old image");
    const QString folder = path("a folder");
    QDir().mkpath(folder);
    const QString good = input("good.mid", "x");
    struct Case {
        QString bad, message;
    };
    const Case cases[] = {
        {path("missing.mid"), "Input file not found: " + path("missing.mid")},
        {folder, "Input path is not a file: " + folder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_message([&] {
                      // A valid file stands first, so the failure comes after part of the list has
                      // been accepted, and the old image still has to be intact.
                      create_fat12_image(image, FAT12_720K, {{good}, {c.bad}});
                  }),
                  c.message);
        EXPECT_EQ(vq::test::read_file(image), QByteArray("old image"));
    }
    // Only plain files are listed, which leaves out the folders for inputs and for the bad path.
    EXPECT_EQ(QDir(env.work()).entryList(QDir::Files), QStringList({"old.img"}));

    // A replaced image is whole and no temporary file stays beside it.
    create_fat12_image(image, FAT12_720K, {{good}});
    EXPECT_EQ(QFileInfo(image).size(), FAT12_720K.image_size_bytes);
    EXPECT_EQ(QDir(env.work()).entryList(QDir::Files), QStringList({"old.img"}));
}

TEST_F(Fat12Writer, FullDiskKeepsTheOldImage) {
    const QString mount_point = path("small");
    // An image takes 737280 of the 1048576 bytes, so the first fits but a second one beside it
    // does not. The inputs lie outside the mount and use none of its space.
    const vq::test::SmallTmpfs small(mount_point, QStringLiteral("1m"));
    // Skipping returns from the test at once. Going on without the mount would write to the normal
    // disk, where the second image fits and nothing is thrown.
    if (!small.mounted())
        GTEST_SKIP() << "no small tmpfs here (mounting needs root)";

    const QString image = mount_point + QStringLiteral("/disk.img");
    create_fat12_image(image, FAT12_720K, {{input("first.mid", "first")}});
    const QByteArray before = vq::test::read_file(image);
    // The base class is expected because the failure comes from the host disk and not from the
    // limits of the FAT12 format.
    EXPECT_THROW(create_fat12_image(image, FAT12_720K, {{input("second.mid", "second")}}),
                 vq::Error);
    // The second image cannot be completed, so the old one survives only if it is neither
    // truncated nor removed before its replacement is whole. The listing then shows that the
    // unfinished data was cleared away, hidden names included.
    EXPECT_EQ(vq::test::read_file(image), before);
    EXPECT_EQ(QDir(mount_point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"disk.img"}));
}
