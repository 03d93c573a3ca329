/*
 * Checks that a FAT12 floppy image can be saved under a new name with some files dropped and
 * others added. A test builds a source image through the image service, with mkfs.fat or by hand,
 * runs the rewrite on a request, then inspects the result with the app's own reader and with
 * mtools. Refusals are compared by exact message, together with what is left on disk. The fixture
 * points TMPDIR at its own folder, so each test also ends by checking that no staging remains.
 */
#include "app/floppy/fat12_image_reader_service.h"
#include "app/floppy/fat12_image_rewrite_service.h"
#include "app/floppy/fat12_image_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vq;
using vq::test::Fat12TestImage;
using vq::test::run_tool;

namespace {

template <typename Call> QString error_message(Call call) {
    return vq::test::thrown_message<Fat12ReaderError>(call);
}

// Names come back in root directory order, so comparing with a list also checks the order in which
// the rewrite placed the files.
QStringList display_names(const QString& image) {
    QStringList names;
    for (const Fat12ImageFileEntry& file : list_root_directory(image).files)
        names.append(file.display_name);
    return names;
}

// Hidden and System are included so that a leftover dot file or dangling link is listed too, not
// only ordinary files.
QStringList entries_of(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// The 720 KB geometry, built by hand so that its directory and FAT can hold anything.
Fat12TestImage hand_built_720k() {
    Fat12TestImage::Geometry g;
    // Two 512-byte sectors make a 1024-byte cluster. After 1 boot, 6 FAT and 7 root directory
    // sectors, 1426 of the 1440 sectors remain, which is 713 clusters or 730112 bytes.
    g.sectors_per_cluster = 2;
    g.fat_count = 2;
    g.root_entry_count = 112;
    g.sectors_per_fat = 3;
    g.total_sectors = 1440;
    Fat12TestImage built(g);
    // Offset 21 of the boot sector is the media byte and offset 24 the low byte of the sectors per
    // track.
    built.bytes()[21] = static_cast<char>(0xF9);
    built.bytes()[24] = 9;
    return built;
}

// Every case runs with its own temporary folder, so that the staging folders can be counted.
class Fat12Rewrite : public ::testing::Test {
protected:
    vq::test::TestEnvironment env;
    // Read when the fixture is constructed, before SetUp changes the variable, so it holds the
    // caller's value.
    QByteArray saved_tmpdir_ = qgetenv("TMPDIR");

    void SetUp() override {
        // The folder must exist before TMPDIR names it, because temporary files are created inside
        // that folder and do not create it.
        QDir().mkpath(tmp());
        qputenv("TMPDIR", tmp().toUtf8());
    }
    void TearDown() override {
        // Checked while the test's own folder is still in place, and after failing rewrites as
        // well as successful ones.
        EXPECT_EQ(entries_of(tmp()), QStringList()) << "a staging folder was left behind";
        // A null array means the variable was not set at all, which differs from set but empty, so
        // it is unset again instead of being given an empty value.
        if (saved_tmpdir_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_tmpdir_);
    }
    QString tmp() const { return env.root() + QStringLiteral("/tmp"); }
    QString path(const QString& name) const { return env.work() + u'/' + name; }
    // Input files live under host/, apart from the images, and name may contain a subfolder, so
    // two inputs can share a base name.
    QString host(const QString& name, const QByteArray& bytes) const {
        return vq::test::write_file(path(QStringLiteral("host/") + name), bytes);
    }
    // A 720 KB source with SONG.MID, OTHER.KAR and NOTES.MID.
    QString source() const {
        const QString image = path("source.img");
        create_fat12_image(image, FAT12_720K,
                           {{host("song.mid", QByteArray(3000, 's'))},
                            {host("other.kar", QByteArray(10, 'o'))},
                            {host("notes.mid", QByteArray(2048, 'n'))}});
        return image;
    }
};

} // namespace

TEST_F(Fat12Rewrite, KeepsRemovesAndAdds) {
    const QString image = source();
    const QByteArray source_before = vq::test::read_file(image);
    // Files to remove are given as the raw 11-character directory name: eight characters padded
    // with spaces, then the extension without a dot. OTHER.KAR is therefore "OTHER", three spaces
    // and "KAR".
    Fat12RewriteRequest request{image,
                                path("out/new.img"),
                                {QStringLiteral("OTHER   KAR")},
                                {host("added/song.mid", QByteArray(5000, 'a')),
                                 host("added/Extra Track.kar", QByteArray(1, 'x'))}};
    const Fat12RewriteResult result = rewrite_fat12_image_save_as(request);

    // Three source files less one removed leaves two kept; with two added, the new image holds
    // four.
    EXPECT_EQ(result.kept_existing_count, 2);
    EXPECT_EQ(result.removed_existing_count, 1);
    EXPECT_EQ(result.added_file_count, 2);
    EXPECT_EQ(result.image_result.image_path, path("out/new.img"));
    EXPECT_EQ(result.image_result.format_name, FAT12_720K.name);
    EXPECT_EQ(result.image_result.file_count, 4);
    EXPECT_EQ(vq::test::read_file(image), source_before);

    const QString target = path("out/new.img");
    // Kept files come first in source order, then the added ones in request order. The added
    // song.mid meets the kept SONG.MID and becomes SONG~1.MID; in "Extra Track" the space turns
    // into an underscore and the name is cut to eight characters.
    EXPECT_EQ(display_names(target),
              QStringList({"SONG.MID", "NOTES.MID", "SONG~1.MID", "EXTRA_TR.KAR"}));
    EXPECT_EQ(QFileInfo(target).size(), FAT12_720K.image_size_bytes);
    const QList<QByteArray> contents = {QByteArray(3000, 's'), QByteArray(2048, 'n'),
                                        QByteArray(5000, 'a'), QByteArray(1, 'x')};
    const QStringList names = display_names(target);
    // mcopy reads the files back independently of the app's reader, so a mistake shared by writer
    // and reader would still show.
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(vq::test::mcopy_bytes(target, names[i], path("mcopy")), contents[i]);
    // Fresh contiguous clusters from 2 on.
    EXPECT_EQ(list_root_directory(target).files[1].start_cluster, 5);
}

TEST_F(Fat12Rewrite, RequestValidation) {
    const QString image = source();
    const QString existing = vq::test::write_file(path("existing.img"), "old");
    const QString folder = path("a folder");
    QDir().mkpath(folder);
    QFile::link(image, path("link.img"));
    struct Case {
        const char* what;
        Fat12RewriteRequest request;
        QString message;
    };
    // When source and target are both the image, the target exists and overwriting is off, yet the
    // same-path message is expected, so that check has to come before the one for an existing
    // target. The link case turns overwriting on, which shows that permission to overwrite does
    // not extend to the source reached through a link.
    const Case cases[] = {
        {"missing source",
         {path("none.img"), path("t.img")},
         "Source image not found: " + path("none.img")},
        {"same path",
         {image, image},
         "Save As target cannot be the same as the loaded source image. Choose a different output "
         "filename."},
        {"same path written another way",
         {image, env.work() + "//./source.img"},
         "Save As target cannot be the same as the loaded source image. Choose a different output "
         "filename."},
        {"a link to the source",
         {image, path("link.img"), {}, {}, true},
         "Save As target cannot be the same as the loaded source image. Choose a different output "
         "filename."},
        {"existing target", {image, existing}, "Save As target already exists: " + existing},
        {"added file missing",
         {image, path("t.img"), {}, {path("gone.mid")}},
         "Added file not found: " + path("gone.mid")},
        {"added folder",
         {image, path("t.img"), {}, {folder}},
         "Added path is not a file: " + folder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_message([&] { rewrite_fat12_image_save_as(c.request); }), c.message)
            << c.what;
        // A refused request must not leave a target behind, not even an empty one.
        EXPECT_FALSE(QFileInfo::exists(path("t.img"))) << c.what;
    }
    EXPECT_EQ(vq::test::read_file(existing), QByteArray("old"));
}

TEST_F(Fat12Rewrite, OnlyTheTwoStandardGeometries) {
    const QString image = source();
    QByteArray longer = vq::test::read_file(image);
    // One extra byte makes 737281. The boot sector still describes a 720 KB disk, so the file size
    // has to be checked as well.
    longer.append('\0');
    const QString odd = vq::test::write_file(path("odd.img"), longer);
    EXPECT_EQ(error_message([&] {
                  rewrite_fat12_image_save_as({odd, path("t.img")});
              }),
              "Unsupported FAT12 floppy image format. Only standard 720 KB and 1.44 MB images can "
              "be rewritten safely.");
    EXPECT_FALSE(QFileInfo::exists(path("t.img")));

    // A 1.44 MB image made by mkfs.fat has the standard geometry and another media byte.
    const QString made = path("made.img");
    // The size argument counts 1024-byte blocks, so 1440 gives 1474560 bytes.
    ASSERT_EQ(run_tool("mkfs.fat", {"-C", made, "1440"}).exit_code, 0);
    const QString file = host("from_tool.mid", QByteArray(777, 't'));
    ASSERT_EQ(run_tool("mcopy", {"-i", made, file, "::FROMTOOL.MID"}).exit_code, 0);
    EXPECT_EQ(infer_fat12_format_from_image(made).name, FAT12_1440K.name);
    // With nothing to remove or add, the request is a plain copy of the kept files into a new
    // image.
    const Fat12RewriteResult result = rewrite_fat12_image_save_as({made, path("t.img")});
    EXPECT_EQ(result.image_result.format_name, FAT12_1440K.name);
    EXPECT_EQ(display_names(path("t.img")), QStringList({"FROMTOOL.MID"}));
    EXPECT_EQ(vq::test::mcopy_bytes(path("t.img"), "FROMTOOL.MID", path("mcopy")),
              QByteArray(777, 't'));
}

TEST_F(Fat12Rewrite, OverwriteIsAtomic) {
    const QString image = source();
    const QString target = path("target/disk.img");
    create_fat12_image(target, FAT12_720K, {{host("old.mid", "old")}});
    const QByteArray old_target = vq::test::read_file(target);

    // Too much to add: the old target stays whole and nothing is left beside it.
    Fat12RewriteRequest too_big{
        image, target, {}, {host("huge.mid", QByteArray(730112, 'h'))}, true};
    // 730112 bytes are exactly the 713 clusters of an empty 720 KB disk. The three kept files
    // already need 3 + 1 + 2 = 6 clusters, so the added file no longer fits.
    EXPECT_EQ(error_message([&] { rewrite_fat12_image_save_as(too_big); }),
              "Not enough free space for file: " + path("host/huge.mid"));
    EXPECT_EQ(vq::test::read_file(target), old_target);
    EXPECT_EQ(entries_of(path("target")), QStringList({"disk.img"}));

    // The files come from the source image, not from the target being replaced, so OLD.MID
    // disappears and OTHER.KAR is what remains.
    Fat12RewriteRequest replace{image, target, {"SONG    MID", "NOTES   MID"}, {}, true};
    const Fat12RewriteResult result = rewrite_fat12_image_save_as(replace);
    EXPECT_EQ(result.kept_existing_count, 1);
    EXPECT_EQ(result.image_result.image_path, target);
    EXPECT_EQ(display_names(target), QStringList({"OTHER.KAR"}));
    EXPECT_EQ(entries_of(path("target")), QStringList({"disk.img"}));
}

TEST_F(Fat12Rewrite, RemovingEverythingWritesAnEmptyDisk) {
    const QString image = source();
    // The last name matches no entry. It is ignored rather than refused, and the removed count
    // stays at 3.
    const Fat12RewriteResult result = rewrite_fat12_image_save_as(
        {image, path("empty.img"), {"SONG    MID", "OTHER   KAR", "NOTES   MID", "NOT THERE  "}});
    EXPECT_EQ(result.kept_existing_count, 0);
    EXPECT_EQ(result.removed_existing_count, 3);
    // No file is left to hold a cluster, so the whole data area counts as free.
    EXPECT_EQ(result.image_result.free_bytes_estimate, FAT12_720K.data_capacity_bytes());
    EXPECT_EQ(display_names(path("empty.img")), QStringList());
    const vq::test::ToolRun mdir = run_tool("mdir", {"-i", path("empty.img"), "::"});
    EXPECT_TRUE(mdir.output.contains("No files")) << mdir.output.toStdString();
}

TEST_F(Fat12Rewrite, BrokenOrHostileSources) {
    // A file with a broken chain, and entries that all claim the same long chain.
    Fat12TestImage built = hand_built_720k();
    // Cluster 2 points to itself. The 100 bytes would fit in that one cluster, but the chain is
    // still followed and must be reported instead of running forever.
    built.set_fat(2, 2);
    built.set_slot(0, "LOOP    MID", 0x20, 2, 100);
    // Clusters 3 to 500 form one chain of 498 clusters, closed by the end mark 0xFFF.
    for (int c = 3; c < 500; ++c)
        built.set_fat(c, c + 1);
    built.set_fat(500, 0xFFF);
    // Each entry starts at cluster 3 and claims all 498 clusters. The source stores them once, but
    // a rewrite gives each file its own copy: two need 996 clusters and only 713 exist, so SHARE2
    // is the one that fails.
    for (int slot = 1; slot <= 3; ++slot)
        built.set_slot(slot, QStringLiteral("SHARE%1  MID").arg(slot).toLatin1(), 0x20, 3,
                       498 * 1024);
    const QString image = built.save(path("hostile.img"));
    ASSERT_EQ(infer_fat12_format_from_image(image).name, FAT12_720K.name);

    EXPECT_EQ(error_message([&] {
                  rewrite_fat12_image_save_as({image, path("t.img")});
              }),
              "LOOP.MID: FAT chain loop detected at cluster 2.");
    // Named as in the image, not by the temporary copy the rewrite stages.
    EXPECT_EQ(error_message([&] {
                  rewrite_fat12_image_save_as({image, path("t.img"), {"LOOP    MID"}});
              }),
              "Not enough free space for file: SHARE2.MID");
    EXPECT_FALSE(QFileInfo::exists(path("t.img")));

    // A removed entry's chain is not an obstacle: LOOP.MID no longer causes an error, and the
    // clusters SHARE1.MID shares with removed entries are still copied.
    const Fat12RewriteResult result = rewrite_fat12_image_save_as(
        {image, path("t.img"), {"LOOP    MID", "SHARE2  MID", "SHARE3  MID"}});
    EXPECT_EQ(display_names(path("t.img")), QStringList({"SHARE1.MID"}));
    EXPECT_EQ(result.image_result.used_bytes, 498 * 1024);
}

TEST_F(Fat12Rewrite, NamesWithNulBytesShowWholeInErrors) {
    Fat12TestImage built = hand_built_720k();
    // The explicit length of 11 is needed because the literal contains NUL bytes, at which a plain
    // C string would end. Start cluster 0 with a size of 10 is the contradiction that triggers the
    // error.
    built.set_slot(0, QByteArray("Bz\0\0\0\0\0\0MID", 11), 0x20, 0, 10);
    const QString image = built.save(path("nul.img"));
    // Each of the six NUL bytes appears as the visible symbol U+2400, so the message is not cut
    // off after "Bz".
    EXPECT_EQ(error_message([&] {
                  rewrite_fat12_image_save_as({image, path("t.img")});
              }),
              QStringLiteral("File has size but no cluster chain: Bz\u2400\u2400\u2400\u2400\u2400"
                             "\u2400.MID"));
    EXPECT_FALSE(QFileInfo::exists(path("t.img")));
}
