#include "app/core/worker_thread.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_client.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_store.h"
#include "app/organizer/library_organizer_musicbrainz_worker.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/musicbrainz_stand_in.h"
#include "support/core/test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// The routed artist answer carries this id and the recording query is built with it, so the two
// must stay equal for the second request to find its route.
const QString CALEXICO_ID = u"5e372a49-5672-4fb8-ba14-18c90780c4f9"_s;

// What one worker run sent, in order, as the page would see it.
struct WorkerOutcome {
    std::vector<MusicBrainzAnalysisProgress> progress;
    // Empty optional means that finished_successfully never came, which differs from a successful
    // run with an empty list.
    std::optional<QList<AnalysisPreviewRow>> rows;
    QString failure;
    QStringList signal_order;
    // Stays at -1 unless a test started the stop clock before the thread ended.
    qint64 ms_from_stop_to_end = -1;
};

class LibraryOrganizerWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::install_database_with_musicbrainz_root(environment_, stand_in_.root());
        root_ = environment_.work() + u"/source"_s;
    }

    void index(const QStringList& names) {
        // The bytes are no MIDI data, so the artists and titles the tests expect can come from the
        // file names alone.
        for (const QString& name : names)
            test::write_file(root_ + u'/' + name, "not a MIDI file");
        ScanIngestService(database_manager()).ingest_directory(root_);
    }

    // Two lookups in sequence: the artist search returns an id, and the recording search is made
    // with that id. The paths are built with the same query functions the program has, so the
    // routes follow a change in how queries are written.
    void route_calexico() {
        // Answers as MusicBrainz gave them (recording: tests/data/musicbrainz, see SOURCES.md).
        stand_in_.route("/ws/2/artist/?" + artist_search_query(u"Calexico"_s),
                        test::StandInReply::json(
                            R"({"artists": [{"id": "5e372a49-5672-4fb8-ba14-18c90780c4f9", )"
                            R"("name": "Calexico", "score": 100}]})"));
        stand_in_.route(
            "/ws/2/recording/?" +
                recording_search_query(u"Calexico"_s, u"Alone Again Or"_s, CALEXICO_ID),
            test::StandInReply::fixture(u"hqub_recording_calexico-alone-again-or_2025.json"_s));
    }

    // Runs one worker on its own thread; `on_start` may keep the worker to stop it.
    WorkerOutcome
    run_worker(const std::function<void(LibraryOrganizerMusicBrainzWorker*)>& on_start = {}) {
        WorkerOutcome outcome;
        // The receiver of the connections. It lives on the test's thread, so signals sent from the
        // worker's thread are queued and their lambdas run here inside loop.exec(); outcome is
        // thus filled by one thread.
        QObject page;
        auto* worker =
            new LibraryOrganizerMusicBrainzWorker(database_manager(), 5, 1500, false, root_);
        QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::progress_changed, &page,
                         [&](const MusicBrainzAnalysisProgress& progress) {
                             outcome.progress.push_back(progress);
                         });
        QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::finished_successfully, &page,
                         [&](const QList<AnalysisPreviewRow>& rows) {
                             outcome.rows = rows;
                             outcome.signal_order << u"finished_successfully"_s;
                         });
        QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::failed, &page,
                         [&](const QString& text) {
                             outcome.failure = text;
                             outcome.signal_order << u"failed"_s;
                         });
        QObject::connect(worker, &LibraryOrganizerMusicBrainzWorker::finished, &page,
                         [&] { outcome.signal_order << u"finished"_s; });
        QEventLoop loop;
        // Ends the wait after 120 seconds if the worker never finishes; the outcome then lacks its
        // signals and the checks fail instead of the test hanging.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        // Must come before the thread starts: the stop test needs the pointer in place when the
        // first request arrives.
        if (on_start)
            on_start(worker);
        start_worker_thread(&page, worker, [&] {
            // The clock is valid only after a test has started it, so other runs keep the -1.
            if (stop_clock_.isValid())
                outcome.ms_from_stop_to_end = stop_clock_.elapsed();
            loop.quit();
        });
        loop.exec();
        return outcome;
    }

    qint64 stored_rows() {
        return database_manager().session_scope([](Session& session) {
            return session.scalar(u"SELECT COUNT(*) FROM library_organizer_analysis_preview_rows"_s)
                .toLongLong();
        });
    }

    test::TestEnvironment environment_;
    test::MusicBrainzStandIn stand_in_;
    QString root_;
    QElapsedTimer stop_clock_;
};

TEST_F(LibraryOrganizerWorkerTest, RowsComeBackInOrderAndTheStoredBatchSettlesTheFiles) {
    index({u"01.mid"_s, u"Calexico - Alone Again Or.mid"_s});
    route_calexico();
    const WorkerOutcome first = run_worker();
    // Compares the full list, so a second end signal or a wrong order fails. It also guarantees
    // that rows holds a value before it is dereferenced below.
    ASSERT_EQ(first.signal_order, (QStringList{u"finished_successfully"_s, u"finished"_s}))
        << first.failure.toStdString();
    ASSERT_EQ(first.rows->size(), 2);
    const AnalysisPreviewRow& calexico = first.rows->at(0);
    EXPECT_EQ(calexico.filename, u"Calexico - Alone Again Or.mid"_s);
    EXPECT_EQ(calexico.resolver_status, QString(AUTO_SAFE));
    EXPECT_EQ(calexico.selected_artist, u"Calexico"_s);
    EXPECT_EQ(calexico.selected_title, u"Alone Again Or"_s);
    EXPECT_EQ(calexico.matched_artist_name, u"Calexico"_s);
    EXPECT_EQ(calexico.confidence_score, 1.0);
    EXPECT_EQ(calexico.file_path, root_ + u"/Calexico - Alone Again Or.mid"_s);
    // "01.mid" gives no artist and title to look up. It still gets a row, marked as skipped, so
    // that storing the batch settles this file too.
    EXPECT_EQ(first.rows->at(1).selected_direction, QString(NO_CANDIDATE));
    EXPECT_EQ(first.rows->at(1).resolver_status, QString(SKIPPED));
    ASSERT_FALSE(first.progress.empty());
    EXPECT_EQ(first.progress.front().phase, u"started"_s);
    EXPECT_EQ(first.progress.front().candidate_pool, 2);

    AnalysisPreviewStore store(database_manager());
    // The test stores the rows itself; the worker just hands them over through its signal.
    const AnalysisPreviewBatch batch =
        store.save_analysis_preview_rows({first.rows->begin(), first.rows->end()});
    EXPECT_EQ(batch.auto_safe_count, 1);
    EXPECT_EQ(batch.skipped_count, 1);

    // The stored rows leave nothing to analyse, and nothing is asked again.
    stand_in_.clear_requests();
    const WorkerOutcome second = run_worker();
    ASSERT_TRUE(second.rows) << second.failure.toStdString();
    EXPECT_TRUE(second.rows->isEmpty());
    EXPECT_TRUE(stand_in_.requests().empty());
}

TEST_F(LibraryOrganizerWorkerTest, AStopWhileWaitingForTheServiceEndsTheRunWithoutRows) {
    index({u"Calexico - Alone Again Or.mid"_s, u"Gloomy Pines - Blue Harbour.mid"_s});
    std::atomic<LibraryOrganizerMusicBrainzWorker*> running{nullptr};
    std::atomic<bool> stopped{false};
    stand_in_.set_responder([&](const test::StandInRequest& request) {
        // exchange returns the old value, so just the first request starts the clock and asks for
        // the stop. The responder may run on a thread other than the worker's, hence the atomics.
        if (!stopped.exchange(true)) {
            // The worker now waits for this answer; the next request must wait the spacing.
            stop_clock_.start();
            running.load()->request_stop();
        }
        // The first request is still answered, with an empty result, so the worker is released
        // from its wait and can notice the stop.
        return test::StandInReply::json(test::empty_search_answer(request.path));
    });
    const WorkerOutcome outcome =
        run_worker([&](LibraryOrganizerMusicBrainzWorker* worker) { running = worker; });

    EXPECT_EQ(outcome.signal_order, (QStringList{u"failed"_s, u"finished"_s}));
    EXPECT_TRUE(outcome.failure.startsWith(u"InterruptedError: "_s))
        << outcome.failure.toStdString();
    ASSERT_TRUE(stopped);
    // At most the spacing of the request already under way, never the rest of the run.
    EXPECT_GE(outcome.ms_from_stop_to_end, 0);
    EXPECT_LT(outcome.ms_from_stop_to_end, 4000);
    // A stopped run leaves no partial result in the preview table.
    EXPECT_EQ(stored_rows(), 0);
}

TEST_F(LibraryOrganizerWorkerTest, AFailedRunReportsItsErrorAndThenFinishes) {
    index({u"Calexico - Alone Again Or.mid"_s});
    // Dropped after indexing, so the files are there and the failure comes from the worker's own
    // query. It must surface before the first lookup, as the empty request list shows.
    database_manager().session_scope(
        [](Session& session) { session.run(u"DROP TABLE library_organizer_actions"_s); });
    const WorkerOutcome outcome = run_worker();
    EXPECT_EQ(outcome.signal_order, (QStringList{u"failed"_s, u"finished"_s}));
    EXPECT_TRUE(outcome.failure.startsWith(u"OperationalError: no such table"_s))
        << outcome.failure.toStdString();
    EXPECT_TRUE(stand_in_.requests().empty());
}

TEST_F(LibraryOrganizerWorkerTest, ProgressPassesAtMostOncePerSecondButStartedAlways) {
    // No thread and no event loop here: emit_progress is called directly, and the spy records the
    // signals at once.
    LibraryOrganizerMusicBrainzWorker worker(database_manager(), 5, 1500, false, root_);
    QSignalSpy spy(&worker, &LibraryOrganizerMusicBrainzWorker::progress_changed);
    auto send = [&](const char* phase) { worker.emit_progress({.phase = QString(phase)}); };
    send("parsing"); // the first map passes
    send("lookup");
    send("started");
    send("row_completed");
    // 1050 ms is just over the interval of one second. "lookup" and "row_completed" came too soon
    // and were dropped, "started" passed regardless, "finished" passes after the wait, and the
    // "parsing" right behind it is dropped again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    send("finished");
    send("parsing");
    QStringList passed;
    for (const QList<QVariant>& arguments : spy)
        passed << arguments.at(0).value<MusicBrainzAnalysisProgress>().phase;
    EXPECT_EQ(passed, (QStringList{u"parsing"_s, u"started"_s, u"finished"_s}));
}

} // namespace
} // namespace vq
