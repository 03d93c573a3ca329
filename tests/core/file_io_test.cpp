/*
 * Exercises the file helpers against a real file system: reading with and without a limit,
 * exclusive creation, existence checks, and undoing what was created. Each test builds its own
 * TestEnvironment and sets up files, links, pipes or mounts below it. Failures are compared by the
 * kind text of the thrown Error, mostly through error_kind_of, so the tests pin down which error
 * arises and not merely that one does. Several tests then look at the disk again, since a refused
 * call must also leave nothing behind.
 */
#include "app/core/creation_rollback.h"
#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "support/core/fat12_test_support.h"
#include "support/core/named_pipe.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vq;

namespace {

// Runs the call, drops its result and gives the kind of the Error it threw. Another exception type
// is not caught and fails the test by itself; a call that throws nothing gives a text that matches
// no expected kind.
template <typename Call> std::string error_kind_of(Call call) {
    try {
        call();
    } catch (const Error& e) {
        return e.kind();
    }
    return "<no error>";
}

} // namespace

TEST(FileIo, ReadWholeFile) {
    vq::test::TestEnvironment env;
    const QByteArray bytes(200000, 'r');
    EXPECT_EQ(read_whole_file(vq::test::write_file(env.work() + "/r.bin", bytes)), bytes);
    // An empty file is a valid result, not an error.
    EXPECT_EQ(read_whole_file(vq::test::write_file(env.work() + "/empty", {})), QByteArray());
    EXPECT_EQ(error_kind_of([&] { read_whole_file(env.work() + "/missing"); }),
              "FileNotFoundError");
    EXPECT_EQ(error_kind_of([&] { read_whole_file(env.work()); }), "IsADirectoryError");
}

TEST(FileIo, RegularFileReadRefusesPipesAndDevicesAndStopsAtTheLimit) {
    vq::test::TestEnvironment env;
    const QString pipe = env.work() + "/settings.json";
    // A plain blocking open of a pipe waits until someone opens the other end, so a reader that
    // opened first and checked later could hang here.
    const vq::test::NamedPipe named_pipe(pipe);
    ASSERT_TRUE(named_pipe.made());
    const QString endless = env.work() + "/layouts.json";
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(endless).constData()), 0);
    const QString big = vq::test::write_file(env.work() + "/big.json", QByteArray(1025, 'b'));
    const QString linked = env.work() + "/linked.json";
    // The target is relative, so it resolves against the folder holding the link and reaches the
    // file written above.
    ASSERT_EQ(::symlink("big.json", QFile::encodeName(linked).constData()), 0);

    EXPECT_EQ(error_kind_of([&] { read_regular_file(pipe, 1 << 20); }), "OSError");
    // Refused as a device, not read up to the limit.
    EXPECT_EQ(error_kind_of([&] { read_regular_file(endless, 1 << 20); }), "OSError");
    // The 1025-byte file is one byte over this limit and is refused instead of cut short. The next
    // check reads it whole with a limit of 1025, so the limit itself is still allowed, and a link
    // to a regular file is followed.
    EXPECT_EQ(error_kind_of([&] { read_regular_file(big, 1024); }), "ValueError");
    EXPECT_EQ(read_regular_file(linked, 1025).size(), 1025);
    EXPECT_EQ(error_kind_of([&] { read_regular_file(env.work(), 1024); }), "IsADirectoryError");
    // Reading whatever the path names goes on to the limit.
    EXPECT_EQ(error_kind_of([&] { read_whole_file(endless, 1 << 20); }), "ValueError");
}

TEST(FileIo, ReadFileHeadStopsAtItsLimit) {
    vq::test::TestEnvironment env;
    const QByteArray bytes = vq::test::random_bytes(200000, 9);
    const QString path = vq::test::write_file(env.work() + "/head.bin", bytes);
    // The limits run from nothing, through one byte short of the file's 200000 and its exact size,
    // to 1 TiB. Past the end, left() gives the whole array, so an oversized limit must return just
    // the file.
    for (const qint64 limit : {0LL, 1LL, 65536LL, 65537LL, 199999LL, 200000LL, 1LL << 40})
        EXPECT_EQ(read_file_head(path, limit), bytes.left(limit)) << limit;
    // A device that never ends is read only as far as asked.
    EXPECT_EQ(read_file_head(QStringLiteral("/dev/zero"), 100000), QByteArray(100000, '\0'));
    EXPECT_EQ(error_kind_of([&] { read_file_head(env.work() + "/missing", 10); }),
              "FileNotFoundError");
}

TEST(FileIo, NewFilesAreCreatedExclusively) {
    vq::test::TestEnvironment env;
    const QString fresh = env.work() + "/fresh.bin";
    write_new_file(fresh, "content");
    EXPECT_EQ(vq::test::read_file(fresh), QByteArray("content"));

    const QString elsewhere = vq::test::write_file(env.root() + "/elsewhere.txt", "keep");
    QFile::link(elsewhere, env.work() + "/link");
    // The target does not exist. A create without the exclusive flag would follow this link and
    // make the file at its far end, which the check on "/not-yet" below would reveal.
    QFile::link(env.root() + "/not-yet", env.work() + "/dangling");
    for (const QString& taken : {fresh, env.work() + "/link", env.work() + "/dangling"}) {
        EXPECT_EQ(error_kind_of([&] { write_new_file(taken, "new"); }), "FileExistsError")
            << taken.toStdString();
    }
    EXPECT_EQ(vq::test::read_file(fresh), QByteArray("content"));
    EXPECT_EQ(vq::test::read_file(elsewhere), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/not-yet"));
    // Missing parent folders are reported, not created.
    EXPECT_EQ(error_kind_of([&] { write_new_file(env.work() + "/no/such/folder/f", "x"); }),
              "FileNotFoundError");
}

TEST(FileIo, PathExistenceTellsMissingEntriesFromFailures) {
    vq::test::TestEnvironment env;
    const QString file = vq::test::write_file(env.work() + "/file.mid", "x");
    QFile::link(env.work() + "/nowhere", env.work() + "/dangling");
    // A link that names itself: following it can never reach an entry.
    QFile::link(env.work() + "/loop", env.work() + "/loop");
    // Result and error share one text field, so a single comparison covers both outcomes.
    struct Case {
        QString path;
        bool follow_links;
        std::string expected; // "true", "false" or the error kind
    };
    // A dangling link exists as an entry but not once it is followed. A path below a plain file
    // and a looping link count as missing. The 300-character name is longer than the 255 bytes
    // that common Linux file systems allow, and this is raised as a failure instead of being
    // answered with "false".
    const Case cases[] = {
        {file, false, "true"},
        {env.work(), true, "true"},
        {env.work() + "/missing.mid", true, "false"},
        {file + "/below-a-file.mid", false, "false"},
        {env.work() + "/dangling", false, "true"},
        {env.work() + "/dangling", true, "false"},
        {env.work() + "/loop", true, "false"},
        {env.work() + "/" + QString(300, u'n'), false, "OSError"},
    };
    for (const Case& c : cases) {
        std::string outcome;
        try {
            outcome = path_exists_or_raise(c.path, c.follow_links) ? "true" : "false";
        } catch (const Error& e) {
            outcome = e.kind();
        }
        // Printing the last 40 characters keeps the overlong name from flooding the message.
        EXPECT_EQ(outcome, c.expected) << c.path.right(40).toStdString() << " " << c.follow_links;
    }
}

TEST(FileIo, UniqueFoldersAreNewEveryTime) {
    vq::test::TestEnvironment env;
    QDir().mkpath(env.work());
    // Takes the name "export-3" with a link that leads nowhere. A check that follows links would
    // call the name free.
    QFile::link(env.work() + "/nowhere", env.work() + "/export-3");
    EXPECT_EQ(create_unique_folder(env.work(), "export"), env.work() + "/export");
    vq::test::write_file(env.work() + "/export/kept.txt", "kept");
    EXPECT_EQ(create_unique_folder(env.work(), "export"), env.work() + "/export-2");
    // The bare name and "-2" are used up and "-3" is held by the link, so the count moves on to
    // "-4".
    EXPECT_EQ(create_unique_folder(env.work(), "export"), env.work() + "/export-4");
    EXPECT_EQ(QDir(env.work() + "/export").entryList(QDir::Files), QStringList{"kept.txt"});
    EXPECT_TRUE(QDir(env.work() + "/export-2").isEmpty());
    EXPECT_EQ(error_kind_of([&] { create_unique_folder(env.work() + "/absent", "export"); }),
              "FileNotFoundError");
}

// The folders made on the way are given outermost first, and a rollback takes back exactly those
// and the files added, leaving a folder that something else has filled meanwhile.
TEST(FileIo, CreatedFoldersAndTheirRollback) {
    vq::test::TestEnvironment env;
    const QString base = env.work() + "/base";
    QDir().mkpath(base + "/there");
    // Folders that were already there are not listed; otherwise a rollback fed with this list
    // could remove a folder it had not made.
    EXPECT_EQ(create_missing_folders(base + "/there"), QStringList());
    EXPECT_EQ(create_missing_folders(base + "/a/b/c"),
              QStringList({base + "/a", base + "/a/b", base + "/a/b/c"}));
    const QString file = vq::test::write_file(base + "/file", "x");
    EXPECT_EQ(error_kind_of([&] { create_missing_folders(file); }), "NotADirectoryError");
    EXPECT_EQ(error_kind_of([&] { create_missing_folders(file + "/below"); }),
              "NotADirectoryError");

    {
        CreationRollback kept;
        kept.add_folders(create_missing_folders(base + "/kept/inner"));
        // After keep(), leaving the scope removes nothing.
        kept.keep();
    }
    EXPECT_TRUE(QFileInfo(base + "/kept/inner").isDir());
    {
        // The rollback happens when this object is destroyed at the closing brace, so the checks
        // on the disk have to stand after the block.
        CreationRollback rollback;
        rollback.add_folders(create_missing_folders(base + "/there/new/inner"));
        rollback.add_folders(create_missing_folders(base + "/other"));
        rollback.add_file(vq::test::write_file(base + "/there/new/inner/ours.txt", "ours"));
        // This file is not registered with the rollback. It keeps "/other" from being empty, so
        // that folder must survive although it was registered.
        vq::test::write_file(base + "/other/not_ours.txt", "theirs");
    }
    // Both new levels are gone, which requires removing the file first, then the inner folder,
    // then the outer one.
    EXPECT_FALSE(QFileInfo::exists(base + "/there/new"));
    EXPECT_TRUE(QFileInfo(base + "/there").isDir());
    EXPECT_TRUE(QFileInfo::exists(base + "/other/not_ours.txt"));
}

TEST(FileIo, FailedWriteRemovesThePartialFile) {
    vq::test::TestEnvironment env;
    const QString mount_point = env.work() + "/small";
    // Declared after the environment and therefore destroyed before it, which matters because the
    // mount point lies inside the environment's folder.
    const vq::test::SmallTmpfs small(mount_point, QStringLiteral("64k"));
    if (!small.mounted())
        GTEST_SKIP() << "no small tmpfs here (mounting needs root)";
    // One MiB cannot fit into 64 KiB, so the write fails for lack of space after the file could
    // already have been created.
    EXPECT_EQ(
        error_kind_of([&] { write_new_file(mount_point + "/big", QByteArray(1 << 20, 'b')); }),
        "OSError");
    EXPECT_EQ(QDir(mount_point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(FileIo, PathEntriesAndRegularFiles) {
    vq::test::TestEnvironment env;
    const QString file = vq::test::write_file(env.work() + "/file.mid", "x");
    QDir().mkpath(env.work() + "/folder");
    ASSERT_TRUE(QFile::link(file, env.work() + "/to-file"));
    ASSERT_TRUE(QFile::link(env.work() + "/gone", env.work() + "/dangling"));
    ASSERT_TRUE(QFile::link(env.work() + "/folder", env.work() + "/to-folder"));
    // Each case holds the name, whether an entry exists, and whether it is a regular file. The
    // entry check looks at the link itself, so a dangling link counts; the regular-file check
    // follows links, so "/to-file" passes and "/to-folder" does not.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"/file.mid", true, true},  {"/folder", true, false},    {"/to-file", true, true},
        {"/dangling", true, false}, {"/to-folder", true, false}, {"/missing", false, false},
    };
    for (const auto& [name, exists, regular] : cases) {
        EXPECT_EQ(path_entry_exists(env.work() + name), exists) << name;
        EXPECT_EQ(is_existing_regular_file(env.work() + name), regular) << name;
    }
}
