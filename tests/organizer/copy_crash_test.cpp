/*
 * Kills a copying or archiving process at random moments, runs the same work again in the parent,
 * and checks that files and database agree afterwards. The test program starts itself as the
 * child, and environment variables tell the child test what to do; without them it skips itself.
 * An undisturbed run is timed first, and that time bounds the random delay before the kill. Trials
 * use new source files in their own folder but share one database, so later checks also cover what
 * earlier trials left behind.
 */
#include "app/database/database_manager.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/organizer/source_archive.h"
#include "app/source/hash_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/test_environment.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace vq;

namespace {

const char* const CHILD_JOB = "VQ_COPY_CRASH_JOB";
const char* const CHILD_ARCHIVE = "VQ_ARCHIVE_CRASH_ROOT";

// Starts this test program as a child that executes `job_id` (or, with `archive_root`, archives
// into it); kills it after `kill_after_ms` (never, when negative). Returns how long it ran.
qint64 run_child(const QString& job_id, int kill_after_ms, const QString& archive_root = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child skips itself when this value is empty, so archive runs, which have no job, must
    // pass some other text.
    environment.insert(CHILD_JOB, job_id);
    if (!archive_root.isEmpty())
        environment.insert(CHILD_ARCHIVE, archive_root);
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    // The filter keeps the child to its own test. Without it the child would run the crash tests
    // too and start further children.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CopyCrashChild.*")});
    EXPECT_TRUE(child.waitForStarted());
    if (kill_after_ms >= 0) {
        // SIGKILL cannot be caught, so the child gets no chance to clean up or to finish a
        // transaction. A delay of 0 kills it right after its start.
        QThread::msleep(kill_after_ms);
        ::kill(pid_t(child.processId()), SIGKILL);
    }
    // The parent works on the same database and files next, so it first waits for the child to
    // end, for up to two minutes.
    child.waitForFinished(120000);
    return clock.elapsed();
}

} // namespace

// Only does something when started by run_child.
TEST(CopyCrashChild, ExecutesTheJob) {
    const QString job_id = qEnvironmentVariable(CHILD_JOB);
    if (job_id.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    DatabaseManager database(QStringLiteral(VQ_PROGRAM_DIR));
    const QString archive_root = qEnvironmentVariable(CHILD_ARCHIVE);
    if (archive_root.isEmpty())
        execute_planned_copy_actions(database, job_id);
    else
        archive_verified_source_candidates(database, archive_root, {});
}

class CopyCrashTest : public ::testing::Test {
protected:
    void SetUp() override { db_.initialize_database(); }

    // A job over `count` new files of its own source folder and library.
    QString plan_trial(int trial, int count) {
        const QString folder = env_.work() + QStringLiteral("/source/%1").arg(trial);
        for (int i = 0; i < count; ++i) {
            // Random content gives the files different hashes in practice. The archive test
            // depends on this, since it takes a repeated hash for a second copy of one source.
            QByteArray bytes(200 * 1024, '\0');
            for (char& c : bytes)
                c = char(QRandomGenerator::global()->bounded(256));
            vq::test::write_file(folder + QStringLiteral("/%1.mid").arg(i), bytes);
        }
        ScanIngestService(db_).ingest_directory(folder);
        ManualCorrectionsService corrections(db_);
        // Twelve files spread over Band 0 to Band 2, four songs each, and the titles differ within
        // a trial.
        for (int i = 0; i < count; ++i)
            corrections.save_manual_correction_for_path(folder + QStringLiteral("/%1.mid").arg(i),
                                                        QStringLiteral("Band %1").arg(i % 3),
                                                        QStringLiteral("Song %1").arg(i));
        ManualPlanRequest request;
        request.organized_root = library(trial);
        request.max_files = count;
        return plan_library_organizer_job(db_, request).job_id;
    }
    QString library(int trial) const {
        return env_.work() + QStringLiteral("/library/%1").arg(trial);
    }

    // Every file under a final name is a proven copy; every COPIED action has its file; no
    // temporary file is left; sources are untouched; the database is sound.
    void expect_consistent(int trial) {
        // The query has no job filter, so COPIED files of earlier trials are hashed again as well.
        // Actions not yet COPIED are entered too: a file found at such a target must already have
        // the right content.
        QHash<QString, QString> expected;
        for (const SqlRow& row : db_.session_scope([&](Session& s) {
                 return s.execute("SELECT target_path, source_hash, status, target_hash FROM "
                                  "library_organizer_actions");
             })) {
            expected.insert(row.at(0).toString(), row.at(1).toString());
            if (row.at(2) == "COPIED") {
                EXPECT_EQ(HashService::hash_file(row.at(0).toString()), row.at(1).toString());
                EXPECT_EQ(row.at(3), row.at(1));
            }
        }
        // Temporary copies have names starting with a dot, so the walk would miss them without the
        // Hidden flag.
        QDirIterator it(library(trial), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A failed assertion leaves this helper only, so the caller has to check for fatal
            // failures itself.
            ASSERT_TRUE(expected.contains(path)) << "unexpected file " << path.toStdString();
            EXPECT_EQ(HashService::hash_file(path), expected.value(path)) << path.toStdString();
        }
        const auto check = [&](const char* sql) {
            return db_.session_scope([&](Session& s) { return s.execute(sql); });
        };
        EXPECT_EQ(check("PRAGMA integrity_check").at(0).at(0), "ok");
        EXPECT_TRUE(check("PRAGMA foreign_key_check").empty());
    }

    // Declared before the database reference because members are initialized in this order, and
    // the environment has to exist when the manager is requested.
    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
};

TEST_F(CopyCrashTest, KilledAtAnyMomentTheNextRunLeavesOnlyProvenCopies) {
    const int files = 12;
    // One undisturbed run tells how long a run takes; the kills fall anywhere inside it.
    const qint64 whole = run_child(plan_trial(0, files), -1);
    expect_consistent(0);
    const int trials = 50;
    for (int trial = 1; trial <= trials; ++trial) {
        SCOPED_TRACE(trial);
        const QString job_id = plan_trial(trial, files);
        // The upper bound of bounded() is excluded, hence the + 1: a whole run of 300 ms gives
        // delays from 0 to 300.
        run_child(job_id, QRandomGenerator::global()->bounded(int(whole) + 1));
        execute_planned_copy_actions(db_, job_id);
        expect_consistent(trial);
        // A copy the killed run published but had not recorded yet is found and recorded.
        EXPECT_EQ(db_.session_scope([&](Session& s) {
            return s.scalar("SELECT count(*) FROM library_organizer_actions WHERE job_id = :id "
                            "AND status = 'COPIED'",
                            {{"id", job_id}});
        }),
                  files);
        if (HasFatalFailure())
            return;
    }
}

// Killed while it archives (into another file system where a tmpfs can be mounted), then run
// again: every source is at its path or recorded at an archive path that holds it, no source is
// in the archive twice, and the database is sound.
TEST_F(CopyCrashTest, KilledArchiveRunNeverLosesASource) {
    const QString archive = env_.work() + QStringLiteral("/archive");
    QDir().mkpath(archive);
    // Mounting needs privileges; where it fails, the test goes on with a plain directory. A rename
    // cannot cross file systems, so the mount forces archiving to copy the data. The archive is
    // not emptied between trials: 26 rounds of 12 files of 200 KiB come to 63,897,600 bytes, just
    // under the 67,108,864 of the mount, so more files or trials need a larger size.
    const bool other_file_system =
        ::mount("tmpfs", QFile::encodeName(archive).constData(), "tmpfs", 0, "size=64m") == 0;
    const int files = 12;
    execute_planned_copy_actions(db_, plan_trial(0, files));
    const qint64 whole = run_child(QStringLiteral("-"), -1, archive);
    for (int trial = 1; trial <= 25; ++trial) {
        SCOPED_TRACE(trial);
        execute_planned_copy_actions(db_, plan_trial(trial, files));
        run_child(QStringLiteral("-"), QRandomGenerator::global()->bounded(int(whole) + 1),
                  archive);
        archive_verified_source_candidates(db_, archive, {});
        QSet<QString> archived;
        QDirIterator it(archive, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(QFileInfo(path).fileName().startsWith(".vq-copy-")) << path.toStdString();
            const QString digest = HashService::hash_file(path);
            EXPECT_FALSE(archived.contains(digest))
                << "a second archive copy: " << path.toStdString();
            archived.insert(digest);
        }
        // Covers the sources of all trials so far, so a later run that damages an earlier archive
        // entry is noticed.
        for (const SqlRow& row : db_.session_scope(
                 [](Session& s) { return s.execute("SELECT file_path, file_hash FROM files"); })) {
            const QString path = row.at(0).toString();
            const auto record = find_archived_source_action_for_source_path(db_, path);
            const QString archive_path = record ? record->archive_path : QString();
            EXPECT_TRUE(QFileInfo::exists(path) ||
                        (!archive_path.isEmpty() &&
                         HashService::hash_file(archive_path) == row.at(1).toString()))
                << path.toStdString();
        }
        EXPECT_EQ(db_.session_scope([](Session& s) { return s.execute("PRAGMA integrity_check"); })
                      .at(0)
                      .at(0),
                  "ok");
        // Leaves the loop instead of returning, so that the unmount below is still reached.
        if (HasFailure())
            break;
    }
    // The lazy unmount detaches the directory even while something in it is still open.
    if (other_file_system)
        ::umount2(QFile::encodeName(archive).constData(), MNT_DETACH);
}
