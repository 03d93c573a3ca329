#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vq;

namespace {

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
    EXPECT_EQ(read_whole_file(vq::test::write_file(env.work() + "/empty", {})), QByteArray());
    EXPECT_EQ(error_kind_of([&] { read_whole_file(env.work() + "/missing"); }),
              "FileNotFoundError");
    EXPECT_EQ(error_kind_of([&] { read_whole_file(env.work()); }), "IsADirectoryError");
}

TEST(FileIo, NewFilesAreCreatedExclusively) {
    vq::test::TestEnvironment env;
    const QString fresh = env.work() + "/fresh.bin";
    write_new_file(fresh, "content");
    EXPECT_EQ(vq::test::read_file(fresh), QByteArray("content"));

    const QString elsewhere = vq::test::write_file(env.root() + "/elsewhere.txt", "keep");
    QFile::link(elsewhere, env.work() + "/link");
    QFile::link(env.root() + "/not-yet", env.work() + "/dangling");
    for (const QString& taken : {fresh, env.work() + "/link", env.work() + "/dangling"}) {
        EXPECT_EQ(error_kind_of([&] { write_new_file(taken, "new"); }), "FileExistsError")
            << taken.toStdString();
    }
    EXPECT_EQ(vq::test::read_file(fresh), QByteArray("content"));
    EXPECT_EQ(vq::test::read_file(elsewhere), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/not-yet"));
    EXPECT_EQ(error_kind_of([&] { write_new_file(env.work() + "/no/such/folder/f", "x"); }),
              "FileNotFoundError");
}

TEST(FileIo, FailedWriteRemovesThePartialFile) {
    vq::test::TestEnvironment env;
    const QString mount_point = env.work() + "/small";
    const vq::test::SmallTmpfs small(mount_point, QStringLiteral("64k"));
    if (!small.mounted())
        GTEST_SKIP() << "no small tmpfs here (mounting needs root)";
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
    const std::tuple<const char*, bool, bool> cases[] = {
        {"/file.mid", true, true},  {"/folder", true, false},    {"/to-file", true, true},
        {"/dangling", true, false}, {"/to-folder", true, false}, {"/missing", false, false},
    };
    for (const auto& [name, exists, regular] : cases) {
        EXPECT_EQ(path_entry_exists(env.work() + name), exists) << name;
        EXPECT_EQ(is_existing_regular_file(env.work() + name), regular) << name;
    }
}
