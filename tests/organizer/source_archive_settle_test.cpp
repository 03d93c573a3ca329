#include "app/source/hash_service.h"
#include "organizer/source_archive_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <sched.h>
#include <sys/mount.h>

using namespace vq;
using namespace vq::test;

namespace {

const char* const NO_PROC_ARCHIVE = "VQ_ARCHIVE_WITHOUT_PROC_ROOT";
const char* const NO_PROC_SOURCE = "VQ_ARCHIVE_WITHOUT_PROC_SOURCE";

// Makes the records of the last run look like a run killed after its intents: the outcomes go
// and the copy actions are COPIED again.
void forget_outcomes(DatabaseManager& db) {
    db.session_scope([](Session& s) {
        s.run("DELETE FROM library_organizer_source_archive_actions WHERE status <> 'MOVING'");
        s.run("UPDATE library_organizer_actions SET status = 'COPIED'");
    });
}

// The id of a process that has ended.
QString ended_process() {
    QProcess ended;
    ended.start("sleep", {"0"});
    ended.waitForStarted();
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return QString::number(pid);
}

void set_intent_owner(DatabaseManager& db, const QString& owner) {
    db.session_scope([&](Session& s) {
        s.run("UPDATE library_organizer_source_archive_actions SET message = :message WHERE "
              "status = 'MOVING'",
              {{"message", "Moving the source file to the MIDI Archive (run " + owner + ")."}});
    });
}

} // namespace

// Only does something when started by archive_without_proc: archives with /proc hidden.
TEST(SourceArchiveChild, ArchivesWithoutProc) {
    const QString root = qEnvironmentVariable(NO_PROC_ARCHIVE);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the archive tests";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k"), 0);
    ASSERT_FALSE(QFile::exists("/proc/self/fd"));
    DatabaseManager database(QStringLiteral(VQ_PROGRAM_DIR));
    archive_verified_source_candidates(database, root,
                                       {qEnvironmentVariable(NO_PROC_SOURCE), std::nullopt});
}

class SourceArchiveSettleTest : public SourceArchiveTest {
protected:
    // Archives in a child process that sees no /proc; false when it could not hide it.
    bool archive_without_proc() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(NO_PROC_ARCHIVE, archive());
        environment.insert(NO_PROC_SOURCE, source());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SourceArchiveChild.*")});
        child.waitForFinished(120000);
        const QByteArray out = child.readAllStandardOutput();
        return child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test");
    }
};

// Without /proc, moves within and across file systems and the settling of a killed move work
// as with it.
TEST_F(SourceArchiveSettleTest, ArchivingNeedsNoProc) {
    enum class Case { SameFileSystem, AcrossFileSystems, SettleKilledMove };
    for (const Case one : {Case::SameFileSystem, Case::AcrossFileSystems, Case::SettleKilledMove}) {
        SCOPED_TRACE(int(one));
        start_afresh();
        QDir().mkpath(archive());
        copied({{"Pop/song.mid", "Band", "Song"}});
        const bool mounted = one == Case::AcrossFileSystems &&
                             ::mount("tmpfs", QFile::encodeName(archive()).constData(), "tmpfs", 0,
                                     "size=128k") == 0;
        if (one == Case::SettleKilledMove) {
            ASSERT_EQ(archive_all(archive()).archived_count, 1);
            forget_outcomes(db_);
            // Without /proc a live process cannot be told from its successor: the killed run
            // must be gone for good.
            set_intent_owner(db_, ended_process() + ":-:killed-run");
        }
        const bool ran = archive_without_proc();
        const QStringList archived = files_below(archive());
        if (mounted)
            ::umount2(QFile::encodeName(archive()).constData(), MNT_DETACH);
        if (!ran)
            GTEST_SKIP() << "/proc cannot be hidden here";
        EXPECT_EQ(archived, QStringList{"Pop/song.mid"});
        EXPECT_TRUE(files_below(source()).isEmpty());
        EXPECT_EQ(records(), QStringList{MOVED});
    }
}

// A killed run's archive copy is removed again only when the source path still holds the
// source's bytes; a link at either path is never followed.
TEST_F(SourceArchiveSettleTest, SettlingKeepsTheOnlyProvenBytes) {
    struct Row {
        const char* left;
        QString expected_status;
        bool copy_kept;
    };
    const QString outside = env_.work() + "/outside.mid";
    const std::vector<Row> rows{
        {"other bytes at the source", "ARCHIVED", true},
        {"link at the source to the same bytes", "ARCHIVED", true},
        {"link in the archive to the same bytes", "SKIPPED_SOURCE_MISSING", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.left);
        start_afresh();
        QFile::remove(outside);
        copied({{"Pop/song.mid", "Band", "Song"}});
        const QString in_source = source() + "/Pop/song.mid";
        const QString in_archive = archive() + "/Pop/song.mid";
        const QByteArray bytes = vq::test::read_file(in_source);
        ASSERT_EQ(archive_all(archive()).archived_count, 1);
        forget_outcomes(db_);
        if (row.expected_status == u"SKIPPED_SOURCE_MISSING") {
            ASSERT_TRUE(QFile::rename(in_archive, outside));
            ASSERT_TRUE(QFile::link(outside, in_archive));
        } else if (QByteArray(row.left).startsWith("link")) {
            ASSERT_TRUE(QFile::copy(in_archive, outside));
            ASSERT_TRUE(QFile::link(outside, in_source));
        } else {
            vq::test::write_file(in_source, "other bytes");
        }

        archive_all(archive());
        const SqlRows settled = db_.session_scope([](Session& s) {
            return s.execute("SELECT status FROM library_organizer_source_archive_actions WHERE "
                             "status <> 'MOVING' ORDER BY rowid LIMIT 1");
        });
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled.at(0).at(0).toString(), row.expected_status);
        EXPECT_EQ(QFileInfo(in_archive).isFile() && !QFileInfo(in_archive).isSymLink(),
                  row.copy_kept);
        if (row.copy_kept) {
            EXPECT_EQ(vq::test::read_file(in_archive), bytes);
        }
    }
}

// An archive folder typed with "//" or "./" is found again by the settling; a recorded path
// outside it touches nothing.
TEST_F(SourceArchiveSettleTest, SettlingFindsTheCopyWhateverTheArchiveFolderText) {
    const QString relative_archive = QDir(env_.work()).relativeFilePath(archive());
    QDir::setCurrent(env_.work());
    for (const QString& typed : {env_.work() + "//archive", "./" + relative_archive}) {
        SCOPED_TRACE(typed.toStdString());
        start_afresh();
        copied({{"Pop/song.mid", "Band", "Song"}});
        ASSERT_EQ(archive_all(typed).archived_count, 1);
        forget_outcomes(db_);
        archive_all(typed);
        EXPECT_EQ(files_below(archive()), QStringList{"Pop/song.mid"});
        EXPECT_EQ(records(), QStringList{MOVED});
    }
    // An intent whose path lies outside its archive folder.
    db_.session_scope(
        [](Session& s) { s.run("DELETE FROM library_organizer_source_archive_actions"); });
    QDir(archive()).removeRecursively();
    copied({{"Pop/other.mid", "Band", "Other"}});
    ASSERT_EQ(archive_all(archive()).archived_count, 1);
    forget_outcomes(db_);
    const QString outside = env_.work() + "/elsewhere/other.mid";
    vq::test::write_file(outside, vq::test::read_file(archive() + "/Pop/other.mid"));
    QFile::remove(archive() + "/Pop/other.mid");
    db_.session_scope([&](Session& s) {
        s.run("UPDATE library_organizer_source_archive_actions SET archive_path = :path",
              {{"path", outside}});
    });
    archive_all(archive());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(records().value(0).startsWith("FAILED: The recorded archive path does not lie in "
                                              "the archive folder"))
        << records().join("\n").toStdString();
}

// A run still at work in another process keeps its intents: a second run neither settles them
// (which would take back the first run's archive copy before it removes the source) nor plans
// their sources. Once that process is gone, the next run settles them.
TEST_F(SourceArchiveSettleTest, IntentsOfALiveRunAreLeftToIt) {
    copied({{"Pop/song.mid", "Band", "Song"}});
    const QString in_source = source() + "/Pop/song.mid";
    const QString in_archive = archive() + "/Pop/song.mid";
    ASSERT_EQ(archive_all(archive()).archived_count, 1);
    forget_outcomes(db_);
    // Where a run across file systems stands after publishing its copy.
    ASSERT_TRUE(QFile::copy(in_archive, in_source));
    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted());
    set_intent_owner(db_, QString::number(other.processId()) + ":-:" + "other-run");

    const SourceArchiveResult second = archive_all(archive());
    EXPECT_EQ(second.total_candidates, 0);
    EXPECT_EQ(files_below(archive()), QStringList{"Pop/song.mid"});
    EXPECT_TRUE(QFile::exists(in_source));
    EXPECT_TRUE(records().isEmpty()) << records().join("\n").toStdString();

    other.kill();
    other.waitForFinished();
    const SourceArchiveResult after = archive_all(archive());
    EXPECT_EQ(after.archived_count, 1);
    EXPECT_EQ(files_below(archive()), QStringList{"Pop/song.mid"});
    EXPECT_FALSE(QFile::exists(in_source));
}
