/*
 * Tests write_file_atomically on real folders: new and replaced contents, permissions, links,
 * leftover temporary files and failed writes. The tests mostly compare the complete listing of a
 * folder, so a stray temporary file shows up as well as a wrong content. Failures that need
 * another user or a file-size limit are provoked in a second process: write_in_child starts this
 * program again under a wrapper command, passes the task in environment variables, and reads back
 * the line that the AtomicFileChild test prints.
 */
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "support/core/normal_user_child.h"
#include "support/core/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq;

namespace {

// The parent sets both variables and the child test reads them. Without a target the child test
// skips itself, as in a normal run of the whole program.
const char* CHILD_TARGET = "VQ_ATOMIC_CHILD_TARGET";
const char* CHILD_SIZE = "VQ_ATOMIC_CHILD_SIZE";

// Hidden entries are included because temporary names start with a dot and would otherwise go
// unnoticed. The list is sorted by name, so expected lists have to be sorted too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Gives the kind of a vq::Error, or "none" when the write succeeds. Any other exception passes
// through and fails the test.
std::string kind_of_write_failure(const QString& path, const QByteArray& data) {
    try {
        write_file_atomically(path, data);
    } catch (const Error& e) {
        return e.kind();
    }
    return "none";
}

// Runs this test program's child test below under `wrapper` (setpriv, prlimit) and returns what
// the child printed: "written" or the error text.
QString write_in_child(const QStringList& wrapper, const QString& target, qsizetype size) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHILD_TARGET, target);
    environment.insert(CHILD_SIZE, QString::number(size));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The first element of `wrapper` is the program to start and the rest are its own arguments;
    // this program and its filter follow them, as in "prlimit --fsize=4096 -- <this program>
    // --gtest_filter=...".
    QStringList arguments = wrapper.mid(1);
    arguments << QCoreApplication::applicationFilePath()
              << QStringLiteral("--gtest_filter=AtomicFileChild.*");
    child.start(wrapper.first(), arguments);
    // The texts returned for a child that hangs or stays silent match no expected outcome, so the
    // calling test fails and shows them.
    if (!child.waitForFinished(60000))
        return QStringLiteral("child did not finish");
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The test framework prints lines of its own, so the outcome is found by its mark. The mark is
    // 7 characters long: "child: written" followed by a newline gives "written".
    const qsizetype mark = out.indexOf(QStringLiteral("child: "));
    if (mark < 0)
        return QStringLiteral("child printed nothing: ") +
               QString::fromUtf8(child.readAllStandardError());
    return out.mid(mark + 7).section(u'\n', 0, 0);
}

} // namespace

// Only does something when started by write_in_child.
TEST(AtomicFileChild, WritesTheRequestedFile) {
    const QString target = qEnvironmentVariable(CHILD_TARGET);
    if (target.isEmpty())
        GTEST_SKIP() << "runs only as the child of the failure tests";
    // Left at its default, the signal would end the child before it could report the error.
    std::signal(SIGXFSZ, SIG_IGN); // exceeding a file-size limit becomes EFBIG
    try {
        write_file_atomically(target, QByteArray(qEnvironmentVariableIntValue(CHILD_SIZE), 'n'));
        std::printf("child: written\n");
    } catch (const std::exception& e) {
        std::printf("child: %s\n", error_text(e).toUtf8().constData());
    }
}

TEST(AtomicFile, CreatesFoldersAndReplacesWholeFiles) {
    vq::test::TestEnvironment env;
    const QString folder = env.work() + QStringLiteral("/new/deeper");
    const QString path = folder + QStringLiteral("/settings.json");
    // Longer than the next content, so an overwrite in place that left the old tail behind would
    // be noticed.
    write_file_atomically(path, "first version, longer than the second");
    EXPECT_EQ(vq::test::read_file(path), "first version, longer than the second");
    // A mode differing from the common 0644 and 0600, so finding it again after two replacements
    // shows that it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    write_file_atomically(path, "second");
    EXPECT_EQ(vq::test::read_file(path), "second");
    // Empty data must leave an existing file of length zero.
    write_file_atomically(path, QByteArray());
    EXPECT_EQ(vq::test::read_file(path), QByteArray());
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("settings.json")});
}

TEST(AtomicFile, ReplacementLeavesTheOwnerAbleToReadAndWrite) {
    vq::test::TestEnvironment env;
    const QString path = env.work() + QStringLiteral("/gui_settings.json");
    const QByteArray native = QFile::encodeName(path);
    // Mode before and mode expected after. The owner's read and write bits are added and the
    // others kept: 0444 with 0600 gives 0644, while 0604 already has them and stays.
    const std::pair<mode_t, mode_t> cases[] = {{0000, 0600}, {0444, 0644}, {0604, 0604}};
    for (const auto& [before, after] : cases) {
        write_file_atomically(path, "old");
        ASSERT_EQ(::chmod(native.constData(), before), 0);
        write_file_atomically(path, "new");
        struct stat info;
        ASSERT_EQ(::stat(native.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, after) << std::oct << before;
    }
}

TEST(AtomicFile, AbandonedTemporaryFilesOfTheSameFileAreRemoved) {
    vq::test::TestEnvironment env;
    const QString folder = env.work();
    const QString path = folder + QStringLiteral("/gui_settings.json");
    // What a replacement killed mid-write leaves: its temporary file, held by nobody.
    const QString abandoned = QStringLiteral(".gui_settings.json.0123abcd.tmp");
    vq::test::write_file(folder + u'/' + abandoned, QByteArray(100000, 'x'));
    // A replacement under way in another process holds its file.
    const QString in_progress = QStringLiteral(".gui_settings.json.89ef4567.tmp");
    vq::test::write_file(folder + u'/' + in_progress, "half");
    // The lock belongs to this open descriptor, so an attempt through another open of the file
    // conflicts with it even within the same process. It must be held until the write below is
    // done.
    const int held = ::open(QFile::encodeName(folder + u'/' + in_progress).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Near misses that must survive: capital digits, seven and nine digits instead of eight, an
    // added ending, no leading dot, another file's name, and no digits at all.
    const QStringList others = {
        QStringLiteral(".gui_settings.json.0123ABCD.tmp"),
        QStringLiteral(".gui_settings.json.0123abc.tmp"),
        QStringLiteral(".gui_settings.json.0123abcde.tmp"),
        QStringLiteral(".gui_settings.json.0123abcd.tmp.bak"),
        QStringLiteral("gui_settings.json.0123abcd.tmp"),
        QStringLiteral(".gui_table_layouts.json.0123abcd.tmp"),
        QStringLiteral(".gui_settings.json.tmp"),
    };
    for (const QString& name : others)
        vq::test::write_file(folder + u'/' + name, "someone else's");
    // The name fits the pattern in full, but it is a folder, so it must stay.
    QDir().mkpath(folder + QStringLiteral("/.gui_settings.json.fedcba98.tmp"));

    write_file_atomically(path, "saved");
    ::close(held);
    EXPECT_EQ(vq::test::read_file(path), "saved");
    QStringList expected = others;
    // Of all the entries made above only `abandoned` is missing here.
    expected << QStringLiteral("gui_settings.json") << in_progress
             << QStringLiteral(".gui_settings.json.fedcba98.tmp");
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
}

TEST(AtomicFile, AbandonedTemporaryFilesOfLongNamesAreTheirOwn) {
    vq::test::TestEnvironment env;
    // Each of these letters takes two bytes in UTF-8, so both names share their first 80 bytes and
    // differ only after them.
    const QString start(40, u'\u00e9');
    const QString first = start + QStringLiteral(" first.img");
    const QString second = start + QStringLiteral(" second.img");
    // If the prefixes were equal, saving the first file would also remove the leftovers of the
    // second.
    ASSERT_NE(temporary_name_prefix(first), temporary_name_prefix(second));
    const QString of_first = temporary_name_prefix(first) + QStringLiteral("0123abcd.tmp");
    const QString of_second = temporary_name_prefix(second) + QStringLiteral("0123abcd.tmp");
    for (const QString& name : {of_first, of_second}) {
        ASSERT_TRUE(name.startsWith(u'.') && name.endsWith(QStringLiteral(".tmp")));
        vq::test::write_file(env.work() + u'/' + name, "abandoned");
    }
    write_file_atomically(env.work() + u'/' + first, "image");
    // The leftover of the first file is gone, while that of the second stays until the second file
    // itself is saved.
    QStringList expected{first, of_second};
    expected.sort();
    EXPECT_EQ(entries(env.work()), expected);
}

TEST(AtomicFile, LinkedFileIsReplacedBehindTheLink) {
    vq::test::TestEnvironment env;
    const QString target = vq::test::write_file(env.work() + "/kept/real.json", "old");
    const QString link = env.work() + QStringLiteral("/link.json");
    // The link text is relative, so it has to be resolved from the folder of the link, not from
    // the current folder of the process.
    ASSERT_EQ(::symlink("kept/real.json", QFile::encodeName(link).constData()), 0);
    write_file_atomically(link, "new");
    // The link must still be a link. symLinkTarget gives an absolute path, which is why it can be
    // compared with `target`.
    EXPECT_EQ(QFile::symLinkTarget(link), target);
    EXPECT_EQ(vq::test::read_file(target), "new");
    // No temporary file may remain beside the real file either.
    EXPECT_EQ(entries(env.work() + "/kept"), QStringList{QStringLiteral("real.json")});
}

TEST(AtomicFile, FailuresLeaveTheOldStateAndNoTemporaryFile) {
    vq::test::TestEnvironment env;
    const QString folder = env.work();
    vq::test::write_file(folder + "/blocker", "a file where a folder should be");
    QDir().mkpath(folder + "/occupied/inner");
    struct Case {
        QString path;
        const char* kind;
    };
    // The target is itself a folder, its parent is a file, or a folder further up is a file. The
    // last case fails while the missing folders are being created.
    const Case cases[] = {
        {folder + "/occupied", "IsADirectoryError"},
        {folder + "/blocker/settings.json", "NotADirectoryError"},
        {folder + "/blocker/sub/settings.json", "NotADirectoryError"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kind_of_write_failure(c.path, "new"), c.kind) << c.path.toStdString();
    EXPECT_EQ(vq::test::read_file(folder + "/blocker"), "a file where a folder should be");
    EXPECT_EQ(entries(folder + "/occupied"), QStringList{QStringLiteral("inner")});
    // The listing also shows that no folder was created on the way to a failure.
    EXPECT_EQ(entries(folder),
              (QStringList{QStringLiteral("blocker"), QStringLiteral("occupied")}));
}

TEST(AtomicFile, ReadOnlyFolderKeepsTheOldFile) {
    vq::test::TestEnvironment env;
    const QString folder = env.work() + QStringLiteral("/locked");
    const QString path = folder + QStringLiteral("/layouts.json");
    write_file_atomically(path, "old");
    // Without write permission on the folder no new entry can be made in it, even though the old
    // file itself is writable.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QString outcome;
    if (::geteuid() == 0) {
        // Root writes anywhere: the attempt runs as nobody, who may read and enter the folders.
        QString why_not;
        const std::optional<QStringList> as_nobody = vq::test::normal_user_command(&why_not);
        if (!as_nobody)
            GTEST_SKIP() << why_not.toStdString();
        ::chmod(QFile::encodeName(env.root()).constData(), 0755);
        outcome = write_in_child(*as_nobody, path, 10);
    } else {
        // Stands if nothing is thrown, so a write that wrongly succeeds fails the check below.
        outcome = QStringLiteral("written");
        try {
            write_file_atomically(path, "new");
        } catch (const std::exception& e) {
            outcome = error_text(e);
        }
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Both ways of running the attempt give the same kind of text, so one check serves them.
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("PermissionError: [Errno 13]")))
        << outcome.toStdString();
    EXPECT_EQ(vq::test::read_file(path), "old");
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("layouts.json")});
}

TEST(AtomicFile, WriteCutShortKeepsTheOldFile) {
    vq::test::TestEnvironment env;
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit is missing, so a failing write cannot be provoked";
    const QString path = env.work() + QStringLiteral("/export.json");
    write_file_atomically(path, "old");
    // The limit lets 4096 of the 100000 bytes through, so the write fails after it has begun, not
    // when the file is opened.
    const QString outcome = write_in_child({prlimit, "--fsize=4096", "--"}, path, 100000);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("OSError: [Errno 27] File too large")))
        << outcome.toStdString();
    EXPECT_EQ(vq::test::read_file(path), "old");
    EXPECT_EQ(entries(env.work()), QStringList{QStringLiteral("export.json")});
}

TEST(AtomicFile, NamesAsLongAsTheFileSystemAllows) {
    vq::test::TestEnvironment env;
    // The names take 250 + 5 = 255 and 2 * 125 + 4 = 254 bytes, against the usual limit of 255. A
    // temporary name made from the full name plus its extra characters would not fit.
    for (const QString& name : {QString(250, u'a') + ".json", QString(125, u'\u00e9') + ".img"}) {
        // Confirms that the accented letters really take two bytes each; with one byte the second
        // name would have only 129.
        ASSERT_GT(QFile::encodeName(name).size(), 250);
        const QString path = env.work() + u'/' + name;
        write_file_atomically(path, "first");
        // The second write covers replacing an existing file, not just creating one.
        write_file_atomically(path, "second");
        EXPECT_EQ(vq::test::read_file(path), "second");
    }
    // One entry for each name, so neither write left a temporary file.
    EXPECT_EQ(entries(env.work()).size(), 2);
}
