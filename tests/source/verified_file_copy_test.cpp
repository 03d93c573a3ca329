/*
 * Checks StagedCopy and remove_abandoned_staged_copies against real files in a temporary folder
 * per test. A copy is first written under a temporary name, may be read back, and takes its target
 * name only through publish(). The tests list folders after the copies are destroyed, so a
 * leftover temporary file shows up as an extra entry. Failures are compared as error text, and the
 * full-disk case uses a small tmpfs that needs the right to mount.
 */
#include "app/core/errors.h"
#include "app/source/hash_service.h"
#include "app/source/verified_file_copy.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace vq;

namespace {

QStringList entries(const QString& folder) {
    // Staged names start with a dot, so without QDir::Hidden a leftover copy would go unseen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    // A body that throws nothing gives a null string, which matches none of the expected prefixes.
    return {};
}

// A small tmpfs of its own, unmounted at the end; empty where mounting is not allowed.
class ScopedTmpfs {
public:
    ScopedTmpfs(const QString& folder, const char* options) : folder_(folder) {
        QDir().mkpath(folder);
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) == 0;
    }
    ~ScopedTmpfs() {
        // MNT_DETACH takes the mount out of the tree even while something still uses it.
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void remount_read_only() {
        ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                nullptr);
    }

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace

TEST(VerifiedFileCopy, PublishesOnlyOnceAndNeverOverExistingFiles) {
    vq::test::TestEnvironment env;
    const QString source = vq::test::write_file(env.work() + "/a.mid", QByteArray(3 << 20, 'm'));
    const QString target = env.work() + "/out/deeper/a.mid";
    {
        StagedCopy copy(source, target);
        EXPECT_TRUE(QFileInfo(copy.temporary_path()).fileName().startsWith(".vq-copy-"));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(copy.read_back_digest(), HashService::hash_file(source));
        copy.publish();
    }
    EXPECT_EQ(entries(env.work() + "/out/deeper"), QStringList{"a.mid"});

    vq::test::write_file(env.work() + "/b.mid", "other");
    {
        // Construction succeeds although the target exists; the refusal comes from publish().
        // left(17) keeps "FileExistsError: ", 15 letters plus colon and space.
        StagedCopy second(env.work() + "/b.mid", target);
        EXPECT_EQ(error_of([&] { second.publish(); }).left(17),
                  QStringLiteral("FileExistsError: "));
    }
    EXPECT_EQ(vq::test::read_file(target), QByteArray(3 << 20, 'm'));
    EXPECT_EQ(entries(env.work() + "/out/deeper"), QStringList{"a.mid"});
    EXPECT_EQ(error_of([&] { StagedCopy(env.work() + "/none.mid", target); }).left(19),
              QStringLiteral("FileNotFoundError: "));

    // A copy whose sync was put off is published only once it is synced.
    const QString later_target = env.work() + "/out/later.mid";
    {
        StagedCopy later(env.work() + "/b.mid", later_target, StagedSync::Later);
        EXPECT_EQ(error_of([&] { later.publish(); }).left(14), QStringLiteral("RuntimeError: "));
        EXPECT_FALSE(QFileInfo::exists(later_target));
        later.sync();
        later.publish();
    }
    EXPECT_EQ(vq::test::read_file(later_target), "other");
}

TEST(VerifiedFileCopy, FullOrReadOnlyFileSystemLeavesNothingBehind) {
    vq::test::TestEnvironment env;
    // Declared after env, so it is unmounted before env's folder goes away. 64 KiB cannot hold the
    // 1 MiB source.
    ScopedTmpfs small(env.work() + "/small", "size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const QString source = vq::test::write_file(env.work() + "/big.mid", QByteArray(1 << 20, 'b'));
    EXPECT_EQ(error_of([&] { StagedCopy(source, env.work() + "/small/Artist/big.mid"); }),
              QStringLiteral("OSError: [Errno 28] No space left on device: '") + env.work() +
                  "/small/Artist/big.mid'");
    EXPECT_EQ(entries(env.work() + "/small/Artist"), QStringList{});
    small.remount_read_only();
    EXPECT_TRUE(error_of([&] {
                    StagedCopy(source, env.work() + "/small/Artist/big.mid");
                }).startsWith("OSError: [Errno 30]"));
    EXPECT_EQ(HashService::hash_file(source).size(), 64);
}

TEST(VerifiedFileCopy, AbandonedCopiesOfEndedProcessesAreRemoved) {
    vq::test::TestEnvironment env;
    const QString folder = env.work() + "/lib";
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForStarted());
    // Read before the wait, because processId() returns 0 once the process has finished.
    const qint64 ended_pid = ended.processId();
    // The wait also reaps the child, so its id no longer belongs to a process, not even a zombie.
    ended.waitForFinished();
    const QString mine = QStringLiteral(".vq-copy-%1-0123abcd.part").arg(::getpid());
    const QString dead = QStringLiteral(".vq-copy-%1-0123abcd.part").arg(ended_pid);
    for (const QString& name :
         {mine, dead, QStringLiteral(".vq-copy-notes.txt"), QStringLiteral("song.mid")})
        vq::test::write_file(folder + "/" + name, "x");
    remove_abandoned_staged_copies(folder);
    // Only the name with the ended id goes: this test's own process still runs, and "notes" is no
    // process id. entryList sorts by name, digits before letters.
    EXPECT_EQ(entries(folder), (QStringList{mine, ".vq-copy-notes.txt", "song.mid"}));
}
