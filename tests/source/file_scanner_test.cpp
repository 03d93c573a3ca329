/*
 * Checks which file names count as supported and what a scan of a real folder tree delivers,
 * counts or throws. Each scanning test builds its tree in a temporary work folder and runs it
 * through the local scan helper, which collects the delivered files in the order they arrive. The
 * last test compares that order with the one walk_listing produces, so the helper must not sort.
 */
#include "app/core/errors.h"
#include "app/source/file_scanner_service.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vq;

namespace {
// Pass stats to receive the counters as well. If the scan throws, the exception passes through and
// stats is left unchanged.
std::vector<ScannedFile> scan(const QString& root, ScanStats* stats = nullptr) {
    std::vector<ScannedFile> files;
    const ScanStats s = FileScannerService::iter_scan_directory(
        root, [&](ScannedFile&& f) { files.push_back(std::move(f)); });
    if (stats)
        *stats = s;
    return files;
}
} // namespace

TEST(FileScanner, SuffixRule) {
    // Case is ignored and only the last suffix counts. Something must stand before the dot in the
    // file name itself, so "dir/.midi" fails although the path has text before it.
    const std::pair<const char*, bool> cases[] = {
        {"a.mid", true},     {"Song.MID", true},   {"x.midi", true},     {"k.KaR", true},
        {".mid", false},     {"song.", false},     {"song", false},      {"a.mid.txt", false},
        {"a.txt.mid", true}, {"dir/.midi", false}, {"a.\u212Aar", true}, // KELVIN SIGN lower-cases
                                                                         // to "k"
    };
    for (const auto& [name, supported] : cases)
        EXPECT_EQ(FileScannerService::is_supported_file(QString::fromUtf8(name)), supported)
            << name;
}

TEST(FileScanner, WalksSupportedRegularFilesAndLinks) {
    vq::test::TestEnvironment env;
    const QString root = env.work() + QStringLiteral("/src");
    vq::test::write_file(root + "/sub/Song.MID", "12345");
    vq::test::write_file(root + "/top.kar", "1");
    vq::test::write_file(root + "/.mid", "x");
    vq::test::write_file(root + "/ends.", "x");
    vq::test::write_file(root + "/notes.txt", "x");
    // A folder with a supported suffix must not be reported as a file.
    QDir().mkpath(root + "/folder.mid");
    QDir().mkpath(env.work() + "/outside");
    vq::test::write_file(env.work() + "/outside/hidden.mid", "x");
    // Links to folders are not followed, so hidden.mid must not turn up in the result.
    ASSERT_EQ(::symlink((env.work() + "/outside").toUtf8().constData(),
                        (root + "/linked-folder").toUtf8().constData()),
              0);
    // A link to a regular file is delivered under its own name, next to its target.
    ASSERT_EQ(::symlink((root + "/top.kar").toUtf8().constData(),
                        (root + "/alias.mid").toUtf8().constData()),
              0);
    // This link has a supported name but no target, so it is left out.
    ASSERT_EQ(::symlink("/nonexistent/x.mid", (root + "/dangling.mid").toUtf8().constData()), 0);

    std::vector<ScannedFile> files = scan(root);
    // This test is about which files are found, so sorting gives the checks below fixed positions.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, root + "/alias.mid");
    EXPECT_EQ(files[1].path, root + "/sub/Song.MID");
    EXPECT_EQ(files[1].filename, "Song.MID");
    // The extension is lower-cased and keeps its dot, while filename keeps the case found on disk.
    EXPECT_EQ(files[1].extension, ".mid");
    EXPECT_EQ(files[1].size_bytes, 5);
    EXPECT_EQ(files[2].path, root + "/top.kar");
}

TEST(FileScanner, InvalidUtf8NamesArePassedOverAndCounted) {
    vq::test::TestEnvironment env;
    const QString root = env.work() + QStringLiteral("/src");
    vq::test::write_file(root + "/good.mid", "x");
    // The byte 0xff never occurs in valid UTF-8, so a QString could not carry this name intact;
    // the file is made from raw bytes with fopen.
    const QByteArray bad = root.toUtf8() + "/bad-\xff.mid";
    FILE* raw = std::fopen(bad.constData(), "w");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
    ScanStats stats;
    const auto files = scan(root, &stats);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename, "good.mid");
    // The bad name does not end the scan: it is counted, and the good file still arrives.
    EXPECT_EQ(stats.invalid_name_count, 1);
}

TEST(FileScanner, RootErrors) {
    vq::test::TestEnvironment env;
    const QString file = vq::test::write_file(env.work() + "/plain.mid", "x");
    // The second root has a supported name but is a file, and a scan must start at a folder. In
    // both cases the message is the path alone.
    const std::pair<QString, std::string> cases[] = {{env.work() + "/missing", "FileNotFoundError"},
                                                     {file, "NotADirectoryError"}};
    for (const auto& [root, kind] : cases) {
        try {
            scan(root);
            ADD_FAILURE() << root.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_EQ(e.message(), root);
        }
    }
}

TEST(FileScanner, FilesComeInTheOrderOfTheListingWalk) {
    // The ingest lists folders ahead on other threads; what it sees is still the walk's order.
    vq::test::TestEnvironment env;
    const QString root = env.work() + QStringLiteral("/src");
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            const QString folder = root + QStringLiteral("/a%1/b%2").arg(a).arg(b);
            for (int f = 0; f < 4; ++f)
                vq::test::write_file(folder + QStringLiteral("/f%1.mid").arg(f), "x");
            // True for b = 0, 2 and 4, which gives three deeper files under each outer folder.
            if (b % 2 == 0)
                vq::test::write_file(folder + QStringLiteral("/c/deep.kar"), "x");
        }
        vq::test::write_file(root + QStringLiteral("/a%1/top.midi").arg(a), "x");
    }
    QStringList walked;
    FileScannerService::walk_listing(root, [&](const QString& folder, const ListedEntry& entry) {
        // The walk reports other kinds of entry too, while scan delivers only supported files, so
        // the rest is filtered out before comparing.
        if (entry.kind == ListedEntry::Kind::SupportedFile)
            walked.append(folder + u'/' + entry.name);
        return true;
    });
    QStringList scanned;
    for (const ScannedFile& file : scan(root))
        scanned.append(file.path);
    // Per outer folder there are 5 * 4 files, 3 deeper ones and 1 at the top, so 6 * 24 = 144.
    // Without this check two empty lists would pass as equal.
    EXPECT_EQ(walked.size(), 6 * (5 * 4 + 3 + 1));
    EXPECT_EQ(scanned, walked);
}
