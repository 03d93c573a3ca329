// Crafted images whose entries share FAT chains or names, and names holding NUL bytes: results and
// messages must not depend on how much of the work was remembered between entries.
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/floppy/fat12_image_reader_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <variant>

using namespace vq;
using vq::test::Fat12TestImage;

namespace {

// A chain or the message it fails with.
using ChainOutcome = std::variant<QList<qint64>, QString>;

// Folds both ends of a walk into one value: the list it returns or the text of its
// Fat12ReaderError. One comparison then checks success, content and wording together. An exception
// of another type passes through and fails the test.
template <typename Walk> ChainOutcome outcome_of(Walk walk) {
    try {
        return walk();
    } catch (const Fat12ReaderError& error) {
        return error.message();
    }
}

// Text for failure output: the message itself, or the clusters with a space after each. An empty
// chain gives an empty string.
std::string describe(const ChainOutcome& outcome) {
    if (const auto* message = std::get_if<QString>(&outcome))
        return message->toStdString();
    std::string text;
    for (const qint64 cluster : std::get<QList<qint64>>(outcome))
        text += std::to_string(cluster) + ' ';
    return text;
}

class Fat12CraftedImage : public ::testing::Test {
protected:
    vq::test::TestEnvironment env;
    QString path(const QString& name) const { return env.work() + u'/' + name; }
};

} // namespace

TEST_F(Fat12CraftedImage, SharedWalksGiveWhatSingleWalksGive) {
    // 16 sectors, clusters 2..14: a loop 2 -> 3 -> 4 -> 2 with a tail 5 -> 3; chains 6 -> 7 -> 8
    // and 9 -> 7 that share their end; 12 -> 10 -> 11 reaching a bad-cluster marker; 13 -> 15,
    // past the highest cluster; 14 free.
    Fat12TestImage built;
    const int fat[][2] = {{2, 3},     {3, 4}, {4, 2},   {5, 3},      {6, 7},   {7, 8},
                          {8, 0xFFF}, {9, 7}, {10, 11}, {11, 0xFF7}, {12, 10}, {13, 15}};
    for (const auto& [cluster, value] : fat)
        built.set_fat(cluster, value);
    const QByteArray& bytes = built.bytes();
    const Fat12ImageInfo info = parse_image_info_bytes(QStringLiteral("built"), bytes);

    const QString bad = QStringLiteral("FAT chain contains bad cluster marker at 11.");
    // A loop message names the first cluster met twice, and that depends on the start: 5 goes to
    // 3, 4, 2 and meets 3 again, while 4 goes to 2, 3 and meets 4. A remembered walk therefore
    // cannot pass its message on unchanged. The bad-cluster message names the cluster holding the
    // marker, so 12, 10 and 11 share one text.
    const std::pair<qint64, ChainOutcome> expected[] = {
        {5, QStringLiteral("FAT chain loop detected at cluster 3.")},
        {2, QStringLiteral("FAT chain loop detected at cluster 2.")},
        {3, QStringLiteral("FAT chain loop detected at cluster 3.")},
        {4, QStringLiteral("FAT chain loop detected at cluster 4.")},
        {9, QList<qint64>{9, 7, 8}},
        {6, QList<qint64>{6, 7, 8}},
        {8, QList<qint64>{8}},
        {12, bad},
        {10, bad},
        {11, bad},
        {13, QStringLiteral("FAT chain points outside data area: 15.")},
        {14, QList<qint64>{14}},
        {0, QList<qint64>{}},
        {15, QStringLiteral("Invalid start cluster: 15")},
    };
    // One cache walks the starts in table order, another in reverse, so that every start is seen
    // both before and after the walks it shares clusters with.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        // The table is const, so its pairs are copied before they can be reversed.
        std::vector<std::pair<qint64, ChainOutcome>> order(std::begin(expected),
                                                           std::end(expected));
        if (reversed)
            std::reverse(order.begin(), order.end());
        // Each direction needs a new cache. One kept for both would start the second round with
        // all the answers already remembered.
        Fat12ChainCache cache(bytes, info);
        for (const auto& [start, outcome] : order) {
            const ChainOutcome shared = outcome_of([&] { return cache.chain(start); });
            // The walk without a cache is held against the same table, so a failure shows which of
            // the two went wrong.
            const ChainOutcome single =
                outcome_of([&] { return read_cluster_chain(bytes, info, start); });
            EXPECT_EQ(shared, outcome) << start << ": " << describe(shared);
            EXPECT_EQ(single, outcome) << start << ": " << describe(single);
        }
    }
}

TEST_F(Fat12CraftedImage, EntriesIntoOneLoopAndEntriesOfOneName) {
    // Clusters 2..13 form one loop; 40 entries start at its clusters in turn. Then 30 empty
    // entries: the second named A_3.MID, which takes a number the others would get, the rest A.MID.
    Fat12TestImage::Geometry geometry;
    // The 40 looping and 30 empty entries take 70 of these 96 slots.
    geometry.root_entry_count = 96;
    geometry.total_sectors = 20;
    Fat12TestImage built(geometry);
    for (int cluster = 2; cluster <= 13; ++cluster)
        built.set_fat(cluster, cluster == 13 ? 2 : cluster + 1);
    int slot = 0;
    // The slot counter runs on into the next loop, so the empty entries follow these directly.
    // Each name must fill 11 bytes: LOOP, three digits, a space and MID.
    for (int i = 0; i < 40; ++i)
        built.set_slot(slot++, QStringLiteral("LOOP%1 MID").arg(i, 3, 10, QChar(u'0')).toLatin1(),
                       0x20, 2 + i % 12, 100);
    for (int i = 0; i < 30; ++i)
        built.set_slot(slot++, i == 1 ? "A_3     MID" : "A       MID", 0x20, 0, 0);
    const QString image = built.save(path("crafted.img"));

    const QString out = path("out");
    const Fat12ExtractResult result = extract_all_files(image, out);
    // Fatal, because the loop below indexes failed_files up to 39.
    ASSERT_EQ(result.failed_count(), 40);
    // Every start lies on the loop itself, so the first cluster met twice is the start: entry 13
    // starts at 2 + 13 % 12 = 3, and its message names 3.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(result.failed_files[i],
                  QStringLiteral("LOOP%1.MID: FAT chain loop detected at cluster %2.")
                      .arg(i, 3, 10, QChar(u'0'))
                      .arg(2 + i % 12));
    QStringList written;
    for (const Fat12ExtractedFile& file : result.extracted_files)
        written.append(path_name(file.output_path));
    // Results come in directory order. The first A.MID takes the plain name and A_3.MID keeps its
    // own; the other 28 entries count up from 1 and step over 3, which ends them at A_29.MID.
    QStringList expected = {QStringLiteral("A.MID"), QStringLiteral("A_3.MID")};
    for (int n = 1; n <= 29; ++n) {
        if (n != 3)
            expected.append(QStringLiteral("A_%1.MID").arg(n));
    }
    EXPECT_EQ(written, expected);
    // Thirty files on disk confirm that no empty file replaced another and that the 40 failures
    // left none behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 30);
}

TEST_F(Fat12CraftedImage, RememberedNumbersGiveTheFreeName) {
    const QString folder = path("names");
    QDir().mkpath(folder);
    UniqueOutputPaths paths(folder);
    const auto create = [&](const QString& name) {
        vq::test::write_file(folder + u'/' + name, "x");
    };
    struct Step {
        const char* create_first; // nullptr: nothing
        const char* remove_first; // nullptr: nothing
        const char* given;
    };
    // The steps build on each other in one folder, so their order matters. A number counts as used
    // once its file exists, not when it was handed out. The last step deletes SONG.MID while
    // SONG_1.MID and SONG_2.MID remain, so the plain name must be offered again although the count
    // had reached 3.
    const Step steps[] = {
        {nullptr, nullptr, "SONG.MID"}, // given out but not written: given again
        {nullptr, nullptr, "SONG.MID"},        {"SONG.MID", nullptr, "SONG_1.MID"},
        {nullptr, nullptr, "SONG_1.MID"},      {"SONG_1.MID", nullptr, "SONG_2.MID"},
        {"SONG_2.MID", nullptr, "SONG_3.MID"}, {nullptr, "SONG.MID", "SONG.MID"},
    };
    for (const Step& step : steps) {
        if (step.create_first)
            create(QLatin1String(step.create_first));
        if (step.remove_first)
            QFile::remove(folder + u'/' + QLatin1String(step.remove_first));
        EXPECT_EQ(paths.take(QStringLiteral("SONG.MID")),
                  folder + u'/' + QLatin1String(step.given));
        // take() creates no file, so the function without a memory sees the same folder and must
        // give the same path.
        EXPECT_EQ(unique_output_path(folder, QStringLiteral("SONG.MID")),
                  folder + u'/' + QLatin1String(step.given));
    }
}

TEST_F(Fat12CraftedImage, NamesWithNulBytesShowWhole) {
    Fat12TestImage built;
    built.set_fat(2, 0xFFF);
    // The explicit length 11 keeps the NUL bytes; built from the bare literal, the name would end
    // after "Bz". Size 10 with start cluster 0 makes this entry fail when read.
    built.set_slot(0, QByteArray("Bz\0\0\0\0\0\0MID", 11), 0x20, 0, 10);
    built.set_slot(1, QByteArray("OK\0     MID", 11), 0x20, 2, 3);
    const QString image = built.save(path("nul.img"));

    const Fat12ImageListing listing = list_root_directory(image);
    ASSERT_EQ(listing.files.size(), 2);
    EXPECT_EQ(listing.files[0].dos_name, QString::fromLatin1("Bz\0\0\0\0\0\0MID", 11));
    // Messages show a NUL as the visible sign U+2400, while dos_name above keeps the raw
    // character.
    const QString shown = QStringLiteral("Bz\u2400\u2400\u2400\u2400\u2400\u2400.MID");
    const QString message = QStringLiteral("File has size but no cluster chain: ") + shown;
    try {
        read_file_bytes(image, listing.files[0]);
        ADD_FAILURE() << "read a file without a chain";
    } catch (const std::exception& e) {
        EXPECT_EQ(error_text(e), QStringLiteral("Fat12ReaderError: ") + message);
        // what() is a C string, so a raw NUL in the name would cut the message off after "Bz".
        EXPECT_EQ(QString::fromUtf8(e.what()), message);
    }

    const Fat12ExtractResult result = extract_all_files(image, path("out"));
    EXPECT_EQ(result.failed_files, QStringList({shown + QStringLiteral(": ") + message}));
    ASSERT_EQ(result.extracted_count(), 1);
    // The display name drops the padding spaces but keeps the NUL, which makes seven characters.
    // The host file name has an underscore in its place.
    EXPECT_EQ(result.extracted_files[0].source_display_name, QString::fromLatin1("OK\0.MID", 7));
    EXPECT_EQ(path_name(result.extracted_files[0].output_path), QStringLiteral("OK_.MID"));
}
