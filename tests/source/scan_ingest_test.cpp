/*
 * Runs the source folder ingest against real files and a real database, first directly through
 * ScanIngestService and then through SourceIngestWorker on its own thread. A run walks the folder,
 * compares what it finds with the index, hashes the new files and stores them with a scan session.
 * Progress callbacks run inside the ingest, so the tests use them to act at an exact moment:
 * delete a file, start a rival run or request a stop. A common theme is that a failed or
 * interrupted run leaves no rows, while a single unreadable file is only skipped with a warning.
 */
#include "app/core/errors.h"
#include "app/core/worker_thread.h"
#include "app/database/database_manager.h"
#include "app/source/hash_service.h"
#include "app/source/scan_ingest_service.h"
#include "app/source/source_ingest_worker.h"
#include "support/core/normal_user_child.h"
#include "support/core/test_environment.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vq;

namespace {

// The environment is created in SetUp, before the database is first touched, so each test has its
// own database. root_ is only a path at this point; the folder appears when a test writes files
// into it.
class ScanIngestTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vq::test::TestEnvironment>(true);
        database_manager().initialize_database();
        root_ = env_->work() + QStringLiteral("/source");
    }

    // Each file holds its own number as text, so the files of one call differ in content and
    // therefore in digest.
    void make_files(int count, const QString& folder = QStringLiteral("sub")) {
        for (int i = 0; i < count; ++i)
            vq::test::write_file(root_ + u'/' + folder + QStringLiteral("/song-%1.mid").arg(i),
                                 QByteArray::number(i));
    }

    // A new service for each call means that nothing carries over between two runs except what the
    // database holds.
    static ScanIngestService ingest() { return ScanIngestService(database_manager()); }

    qint64 count(const QString& sql) {
        return database_manager().session_scope(
            [&](Session& s) { return s.scalar(sql).toLongLong(); });
    }

    std::unique_ptr<vq::test::TestEnvironment> env_;
    QString root_;
};

} // namespace

TEST_F(ScanIngestTest, IndexesNewFilesWithB3sumDigestsAndSkipsThemNextTime) {
    make_files(3);
    vq::test::write_file(root_ + "/Upper.MID", "upper");
    vq::test::write_file(root_ + "/notes.txt", "not midi");

    const IngestResult first = ingest().ingest_directory(root_);
    // Three files in sub plus Upper.MID make four. The text file is not even counted as
    // discovered.
    EXPECT_EQ(first.discovered_count, 4);
    EXPECT_EQ(first.inserted_count, 4);
    EXPECT_EQ(first.root_directory, root_);

    const SqlRows rows = database_manager().session_scope([](Session& s) {
        return s.execute("SELECT file_path, filename, extension, file_size_bytes, file_hash, "
                         "enrichment_status FROM files");
    });
    ASSERT_EQ(rows.size(), 4u);
    for (const SqlRow& row : rows) {
        QByteArray out;
        ASSERT_EQ(vq::test::run_program("b3sum", {"--no-mmap", row["file_path"].toString()}, &out),
                  0);
        EXPECT_EQ(row["file_hash"].toString(), QString::fromLatin1(out.left(64)));
        EXPECT_EQ(row["enrichment_status"].toString(), "PENDING");
        EXPECT_EQ(row["file_size_bytes"].toLongLong(), QFile(row["file_path"].toString()).size());
        // The extension is stored in lower case, while the file name keeps the case it has on
        // disk.
        if (row["filename"].toString() == "Upper.MID") {
            EXPECT_EQ(row["extension"].toString(), ".mid");
        }
    }
    EXPECT_EQ(count("SELECT count(*) FROM scan_sessions WHERE status = 'COMPLETED' AND "
                    "scanned_files_count = 4"),
              1);

    // The same folder written with trailing separators is the same folder.
    for (const QString& written : {root_ + "/", root_ + "//"}) {
        // If the separators were kept, the paths would differ from the stored ones and all four
        // files would be inserted a second time.
        const IngestResult again = ingest().ingest_directory(written);
        EXPECT_EQ(again.inserted_count, 0);
        EXPECT_EQ(again.skipped_existing_count, 4);
    }
    EXPECT_EQ(count("SELECT count(*) FROM files"), 4);
    // A run that finds nothing new still records a session, with a count of 0. The two repeated
    // runs account for the two rows.
    EXPECT_EQ(count("SELECT count(*) FROM scan_sessions WHERE scanned_files_count = 0"), 2);
    // Only the three files below sub are counted; Upper.MID lies directly in the root.
    EXPECT_EQ(ingest().count_indexed_files_for_directory(root_ + "/sub"), 3);
    EXPECT_TRUE(ingest().has_indexed_files_for_directory(root_));
}

TEST_F(ScanIngestTest, LeavesNoLargeWriteAheadLogBehind) {
    make_files(3000);
    // SQLite keeps its write-ahead log beside the database under this suffix. The path is taken
    // now because the manager is dropped before the last check.
    const QString log = database_manager().database_path() + QStringLiteral("-wal");
    EXPECT_EQ(ingest().ingest_directory(root_).inserted_count, 3000);
    // Its connection is still open here.
    EXPECT_LT(QFileInfo(log).size(), 65536);
    EXPECT_EQ(count("SELECT count(*) FROM files"), 3000);
    // A normal close leaves no log at all.
    set_database_manager_for_tests(nullptr);
    // SQLite deletes the log when the last connection closes cleanly, so a file left here would
    // mean that some connection was still open.
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST_F(ScanIngestTest, ProgressMapsAndBatches) {
    struct Case {
        int files;
        std::vector<qint64> progress_at;
    };
    // Indexing reports after each full 500 files and adds no report for a remainder: 1234 files
    // give 500 and 1000, and the last 234 pass silently. With 2000 files the last batch is full,
    // so the final report equals the total.
    const Case cases[] = {{1234, {500, 1000}}, {2000, {500, 1000, 1500, 2000}}};
    for (const Case& c : cases) {
        // Each case has a folder of its own, so the files indexed by the case before it do not
        // count as existing and new_count equals the number just made.
        root_ = env_->work() + QStringLiteral("/source-%1").arg(c.files);
        make_files(c.files);
        std::vector<std::string> phases;
        std::vector<qint64> indexing;
        ingest().ingest_directory(root_, [&](const IngestProgress& progress) {
            if (progress.phase == IngestPhase::IndexingProgress) {
                indexing.push_back(progress.processed_new_count);
                EXPECT_EQ(progress.new_count, c.files);
            } else {
                phases.push_back(ingest_phase_name(progress.phase).toStdString());
            }
        });
        EXPECT_EQ(indexing, c.progress_at);
        std::vector<std::string> expected = {"started", "discovery_started"};
        // Discovery reports once per full thousand files, so 1234 files give one such entry and
        // 2000 give two.
        for (int n = 1000; n <= c.files; n += 1000)
            expected.push_back("discovery_progress");
        expected.insert(expected.end(), {"discovery_finished", "indexing_started", "completed"});
        EXPECT_EQ(phases, expected);
        EXPECT_EQ(ingest().count_indexed_files_for_directory(root_), c.files);
    }
}

TEST_F(ScanIngestTest, FileVanishingBeforeItsDigestLeavesTheDatabaseUnchanged) {
    make_files(5);
    const QString victim = root_ + "/sub/song-3.mid";
    try {
        // When IndexingStarted is reported the file is already on the list but not yet hashed, so
        // deleting it here makes the digest fail rather than the walk.
        ingest().ingest_directory(root_, [&](const IngestProgress& progress) {
            if (progress.phase == IngestPhase::IndexingStarted)
                QFile::remove(victim);
        });
        FAIL() << "the run should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "FileNotFoundError");
        EXPECT_EQ(e.message(), victim);
    }
    EXPECT_EQ(count("SELECT count(*) FROM files"), 0);
    // Not even a session row remains, so the failed run cannot be mistaken for a finished scan.
    EXPECT_EQ(count("SELECT count(*) FROM scan_sessions"), 0);
}

TEST_F(ScanIngestTest, FileChangingDuringEveryReadIsPassedOverWithAWarning) {
    make_files(5);
    const QString busy = root_ + "/sub/song-2.mid";
    // The hook appends after each read of this one file, so no attempt ever sees a stable version,
    // while the other four files hash normally.
    HashService::set_after_read_hook_for_tests([&](const QString& path) {
        if (path != busy)
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    });
    testing::internal::CaptureStderr();
    const IngestResult result = ingest().ingest_directory(root_);
    const QString warnings = QString::fromStdString(testing::internal::GetCapturedStderr());
    HashService::set_after_read_hook_for_tests({});

    EXPECT_EQ(result.discovered_count, 5);
    EXPECT_EQ(result.inserted_count, 4);
    // The file passed over has a counter of its own and is not mixed with those already indexed: 5
    // discovered = 4 inserted + 0 existing + 1 unreadable.
    EXPECT_EQ(result.skipped_existing_count, 0);
    EXPECT_EQ(result.skipped_unreadable_count, 1);
    // One line break means one warning for the file, not one for each attempt to read it.
    EXPECT_EQ(warnings.count(u'\n'), 1) << warnings.toStdString();
    EXPECT_TRUE(warnings.startsWith("Warning: skipped a file that could not be read: " + busy +
                                    " (FileChangedError: "))
        << warnings.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM files WHERE file_path LIKE '%song-2.mid'"), 0);
    EXPECT_EQ(count("SELECT scanned_files_count FROM scan_sessions"), 4);

    // Once it holds still, the next run indexes it.
    const IngestResult again = ingest().ingest_directory(root_);
    EXPECT_EQ(again.inserted_count, 1);
    EXPECT_EQ(again.skipped_unreadable_count, 0);
}

// Runs in the child of the test below, as a user whom file modes bind.
TEST_F(ScanIngestTest, ChildPassesOverAFileItMayNotRead) {
    if (!vq::test::is_normal_user_child())
        GTEST_SKIP() << "runs only as the child of AFileThatMayNotBeReadIsPassedOver";
    // The superuser can read a file whatever its mode bits say, so the chmod below would have no
    // effect for root and the test would prove nothing.
    ASSERT_NE(::geteuid(), 0u);
    make_files(3);
    const QString locked = root_ + "/sub/song-1.mid";
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    testing::internal::CaptureStderr();
    const IngestResult result = ingest().ingest_directory(root_);
    const QString warnings = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(result.inserted_count, 2);
    EXPECT_EQ(result.skipped_unreadable_count, 1);
    // The whole text is compared, so an extra warning for either of the two readable files would
    // fail here as well.
    EXPECT_EQ(warnings, "Warning: skipped a file that could not be read: " + locked +
                            " (PermissionError: [Errno 13] Permission denied: '" + locked + "')\n");
    EXPECT_EQ(count("SELECT count(*) FROM files"), 2);
}

// Starts the test above in a child process. The name passed here must match that test's fixture
// and name, so renaming one means changing the other. Where the child cannot be run, the reason is
// shown as a skip, not as a failure.
TEST(ScanIngestAsNormalUser, AFileThatMayNotBeReadIsPassedOver) {
    QString why_not;
    if (!vq::test::run_child_tests_as_normal_user("ScanIngestTest.ChildPassesOverAFileItMayNotRead",
                                                  &why_not))
        GTEST_SKIP() << why_not.toStdString();
}

TEST_F(ScanIngestTest, EmptyOrMissingRootIsNotFound) {
    for (const QString& root : {QString(), QStringLiteral("   "), env_->work() + "/missing"}) {
        std::vector<IngestPhase> phases;
        try {
            ingest().ingest_directory(
                root, [&](const IngestProgress& progress) { phases.push_back(progress.phase); });
            ADD_FAILURE() << root.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), "FileNotFoundError");
        }
        // Both phases are reported before the root is checked, so a listener sees the start of a
        // run even when the folder is blank or missing.
        EXPECT_EQ(phases,
                  (std::vector<IngestPhase>{IngestPhase::Started, IngestPhase::DiscoveryStarted}));
    }
    EXPECT_EQ(ingest().count_indexed_files_for_directory(QString()), 0);
}

// The first run pauses inside its IndexingStarted callback, launches the second on another thread
// and waits until that one reaches the same phase. Both have then decided that all 20 files are
// new. Whichever writes first succeeds; the other meets rows that already exist and fails with
// IntegrityError.
TEST_F(ScanIngestTest, ConcurrentSecondIngestOfTheSameFilesFailsAsAWhole) {
    make_files(20);
    // Turns a run into a string, so that an error on the second thread comes back as a plain value
    // through the future and either run may be the loser.
    auto outcome = [](const std::function<void()>& run) {
        try {
            run();
            return std::string("succeeded");
        } catch (const Error& e) {
            return e.kind();
        }
    };
    std::promise<void> second_has_read;
    // Declared outside the callback because the future must outlive it: the first run has to go on
    // while the second is still working.
    std::future<std::string> second;
    const std::string first = outcome([&] {
        ingest().ingest_directory(root_, [&](const IngestProgress& progress) {
            if (progress.phase != IngestPhase::IndexingStarted)
                return;
            // Both runs read the still empty index before either takes the write lock.
            second = std::async(std::launch::async, [&] {
                return outcome([&] {
                    ingest().ingest_directory(root_, [&](const IngestProgress& p) {
                        if (p.phase == IngestPhase::IndexingStarted)
                            second_has_read.set_value();
                    });
                });
            });
            second_has_read.get_future().wait();
        });
    });
    const std::vector<std::string> outcomes = {first, second.get()};
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "succeeded"), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "IntegrityError"), 1);
    // The loser leaves neither files nor a session, so the counts are those of a single run.
    EXPECT_EQ(count("SELECT count(*) FROM files"), 20);
    EXPECT_EQ(count("SELECT count(*) FROM scan_sessions"), 1);
}

TEST_F(ScanIngestTest, WorkerReportsFailureTextAndStopsWhenInterrupted) {
    make_files(50);
    auto* worker = new SourceIngestWorker(database_manager(), root_);
    // The spies store copies of the signal arguments, so they can still be read after the worker's
    // thread has ended.
    QSignalSpy failed(worker, &SourceIngestWorker::failed);
    QSignalSpy finished(worker, &SourceIngestWorker::finished);
    // Closing the application requests the stop while the run is under way.
    QObject::connect(
        worker, &SourceIngestWorker::progress_changed, worker,
        [worker](const IngestProgress& progress) {
            // A direct connection runs this inside the worker's own emit, so the stop is requested
            // before the run takes its next step. A queued call would wait for the worker thread's
            // event loop, which is busy with the run.
            if (progress.phase == IngestPhase::IndexingStarted)
                worker->request_stop();
        },
        Qt::DirectConnection);
    QObject owner;
    bool dropped = false;
    QThread* thread = start_worker_thread(&owner, worker, [&] { dropped = true; });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    // If the thread had ended before the connection above was made, its signal would be missed and
    // the loop would never quit, hence the check first.
    if (!thread->isFinished())
        loop.exec();
    // Delivers what is still queued for this thread before the flag set by the callback is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dropped);
    // finished is emitted after a failure too, so a listener can rely on it to tidy up whatever
    // the outcome.
    ASSERT_EQ(finished.count(), 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("InterruptedError: "))
        << failed.at(0).at(0).toString().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM files"), 0);
}

TEST_F(ScanIngestTest, InterruptionEndsTheDiscoveryWalk) {
    make_files(20);
    auto* worker = new SourceIngestWorker(database_manager(), root_);
    QSignalSpy failed(worker, &SourceIngestWorker::failed);
    std::vector<IngestPhase> phases;
    QObject::connect(
        worker, &SourceIngestWorker::progress_changed, worker,
        [&](const IngestProgress& progress) {
            // The vector is filled on the worker thread and read here only after that thread has
            // finished, so it needs no lock.
            phases.push_back(progress.phase);
            if (progress.phase == IngestPhase::DiscoveryStarted)
                worker->request_stop();
        },
        Qt::DirectConnection);
    QObject owner;
    QThread* thread = start_worker_thread(&owner, worker, {});
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    if (!thread->isFinished())
        loop.exec();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("InterruptedError: "));
    // No DiscoveryFinished follows, which shows that the stop takes effect within the walk and not
    // only once indexing begins.
    EXPECT_EQ(phases,
              (std::vector<IngestPhase>{IngestPhase::Started, IngestPhase::DiscoveryStarted}));
}

TEST_F(ScanIngestTest, WorkerProgressFilterDropsCountingMapsWithinHalfASecond) {
    SourceIngestWorker worker(database_manager(), root_);
    QSignalSpy progress(&worker, &SourceIngestWorker::progress_changed);
    // The worker is used here without a thread, so the three calls follow each other at once. The
    // count in the middle falls within half a second of Started and is dropped; DiscoveryFinished
    // is a change of phase and passes despite the short gap. That leaves two signals, the second
    // being DiscoveryFinished.
    worker.emit_progress({.phase = IngestPhase::Started});
    worker.emit_progress(
        {.phase = IngestPhase::DiscoveryProgress, .counts = {.discovered_count = 1000}});
    worker.emit_progress({.phase = IngestPhase::DiscoveryFinished});
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(progress.at(1).at(0).value<IngestProgress>().phase, IngestPhase::DiscoveryFinished);
}

TEST_F(ScanIngestTest, StoppingRunningWorkersAtCloseReturnsAndRollsBack) {
    make_files(20);
    auto* worker = new SourceIngestWorker(database_manager(), root_);
    QSignalSpy failed(worker, &SourceIngestWorker::failed);
    std::promise<void> indexing;
    // The token shares the stop state with the worker's source, so the callback can watch it
    // without calling the worker.
    const std::stop_token stop = worker->stop_source().get_token();
    // Hold the run at its first file until the close has asked it to stop.
    QObject::connect(
        worker, &SourceIngestWorker::progress_changed, worker,
        [&](const IngestProgress& progress) {
            if (progress.phase != IngestPhase::IndexingStarted)
                return;
            indexing.set_value();
            // Waiting here ensures that the run cannot complete before the close asks it to stop,
            // which would leave no interruption to observe.
            while (!stop.stop_requested())
                QThread::msleep(1);
        },
        Qt::DirectConnection);
    QObject owner;
    QThread* thread = start_worker_thread(&owner, worker, {});
    // Returns only once the run is known to be indexing, so the stop below always meets a running
    // worker.
    indexing.get_future().wait();
    stop_running_worker_threads();
    // Checked without running an event loop in between, so the stop call itself must have waited
    // for the thread to end.
    EXPECT_TRUE(thread->isFinished());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("InterruptedError: "));
    EXPECT_EQ(count("SELECT count(*) FROM files"), 0);
}
