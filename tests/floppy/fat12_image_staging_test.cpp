/*
 * Checks how a FAT12 image listing is turned into a staging projection, how folder and file names
 * are judged, and how an extracted file is picked for playback. The fixture builds a real 720 KB
 * image from small files and reads its root directory back, so projections start from the entries
 * an image really holds. The playback tests write files to a folder instead and describe the
 * wanted image entry by hand.
 */
#include "app/floppy/fat12_image_service.h"
#include "app/floppy/fat12_image_staging.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

class Fat12StagingTest : public ::testing::Test {
protected:
    QString work(const QString& name) const { return environment_.work() + u'/' + name; }

    // A 720 KB image of `count` files of `size` bytes.
    Fat12ImageListing image_of(int count, qint64 size) {
        QList<Fat12InputFile> inputs;
        for (int i = 0; i < count; ++i)
            inputs.append(
                {test::write_file(work(u"in/f%1.mid"_s.arg(i)), QByteArray(size, 'x')), {}});
        create_fat12_image(work(u"disk.img"_s), FAT12_720K, inputs);
        return list_root_directory(work(u"disk.img"_s));
    }

    test::TestEnvironment environment_;
};

TEST_F(Fat12StagingTest, ProjectionUsesTheImagesOwnClustersAndRootEntries) {
    const Fat12ImageListing full_root = image_of(100, 10);
    // A 720 KB disk has 112 root entries, so 100 files plus 13 staged ones end at -1. Space is not
    // the limit here: 113 one-cluster files use far less than the data area. The free count may go
    // negative and shows by how much the plan is over.
    const Fat12StagingProjection over = project_staging(full_root, {}, std::vector<qint64>(13, 1));
    EXPECT_EQ(over.cluster_size, 1024);
    EXPECT_EQ(over.projected_file_count, 113);
    EXPECT_EQ(over.projected_free_root_entries, -1);
    EXPECT_FALSE(over.fits);
    // One file removed by its raw name makes room.
    const Fat12StagingProjection room =
        project_staging(full_root, {full_root.files[0].dos_name}, std::vector<qint64>(13, 1));
    // 99 files remain and 13 come in, which fills the 112 entries exactly; zero left still fits.
    EXPECT_EQ(room.projected_free_root_entries, 0);
    EXPECT_TRUE(room.fits);
    EXPECT_EQ(room.projected_allocation, 112 * 1024);

    // The empty file takes a cluster, 1025 bytes two and 512 bytes one: 3 KB over the data area.
    const Fat12ImageListing one = image_of(1, 0);
    // 729088 bytes are 712 whole clusters. With 1 + 2 + 1 more clusters the sum is 733184, which
    // is 3072 above the 730112 bytes of the data area.
    const Fat12StagingProjection space = project_staging(one, {}, {729088, 1025, 512});
    EXPECT_EQ(space.projected_allocation, 1024 + 729088 + 2048 + 1024);
    EXPECT_EQ(space.projected_free, 730112 - space.projected_allocation);
    EXPECT_EQ(format_signed_bytes(space.projected_free), u"-3.0 KB"_s);
    EXPECT_EQ(format_signed_bytes(-1536), u"-1.5 KB"_s);
    EXPECT_EQ(format_signed_bytes(1048576), u"1.00 MB"_s);
    EXPECT_EQ(staged_allocation(0, 512), 512);
}

TEST(Fat12StagingNames, ExtractFolderNamesAndPlayableSuffixes) {
    const std::pair<QString, QString> names[] = {
        {u"  Disk_001_extract \t"_s, u"Disk_001_extract"_s},
        {u"a/b\\c"_s, u"a_b_c"_s},
        {u" . .. . "_s, u""_s},
        {u"..hidden.."_s, u"hidden"_s},
    };
    for (const auto& [entered, expected] : names)
        EXPECT_EQ(sanitize_extract_folder_name(entered), expected) << entered.toStdString();
    for (const QString& name : {u"A.MID"_s, u"b.Kar"_s, u"c.midi"_s})
        EXPECT_TRUE(is_playable_image_name(name)) << name.toStdString();
    // A bare MID has no suffix and .mid has no name before it, so neither counts as playable.
    for (const QString& name : {u"README.TXT"_s, u"MID"_s, u".mid"_s})
        EXPECT_FALSE(is_playable_image_name(name)) << name.toStdString();
}

TEST_F(Fat12StagingTest, PlaybackPickScoresNamesAndSize) {
    const QString folder = work(u"extracted"_s);
    test::write_file(folder + u"/SONG_1.MID"_s, QByteArray(300, 'a'));
    test::write_file(folder + u"/SONG.MID"_s, QByteArray(100, 'b'));
    test::write_file(folder + u"/NOTES.TXT"_s, QByteArray(300, 'c'));
    Fat12ImageFileEntry entry;
    entry.display_name = u"SONG~1.MID"_s;
    entry.dos_name = u"SONG~1  MID"_s;
    entry.file_size_bytes = 300;
    const auto ranked = rank_playback_candidates(folder, entry);
    // NOTES.TXT has the wanted size but is not ranked, since its suffix is not playable.
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].path, folder + u"/SONG_1.MID"_s);
    EXPECT_EQ(ranked[0].score, 210);
    EXPECT_EQ(ranked[1].score, 0);
    EXPECT_EQ(find_extracted_playback_file(folder, entry), folder + u"/SONG_1.MID"_s);

    // No name matches: the one file of the entry's size, else nothing of two.
    entry.display_name = u"OTHER.MID"_s;
    entry.dos_name = u"OTHER   MID"_s;
    // SONG.MID has 100 bytes, so SONG_1.MID is the one ranked file with 300.
    EXPECT_EQ(find_extracted_playback_file(folder, entry), folder + u"/SONG_1.MID"_s);
    entry.file_size_bytes = 7;
    EXPECT_FALSE(find_extracted_playback_file(folder, entry));

    // Equal scores: the case-folded path that sorts last wins.
    const QString ties = work(u"ties"_s);
    test::write_file(ties + u"/a/TUNE.MID"_s, "1");
    test::write_file(ties + u"/b/TUNE.MID"_s, "2");
    entry.display_name = u"TUNE.MID"_s;
    entry.dos_name = u"TUNE    MID"_s;
    // The entry still says 7 bytes while both files have one, so size favours neither and the path
    // decides.
    EXPECT_EQ(find_extracted_playback_file(ties, entry), ties + u"/b/TUNE.MID"_s);
}

} // namespace
} // namespace vq
