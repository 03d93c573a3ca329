/*
 * Runs copy jobs from end to end against a real database and real files below a test environment's
 * work directory. Sources are written, ingested and given corrections; plan() turns those
 * corrections into a job with PLANNED actions, and execute_planned_copy_actions then publishes the
 * files below library(). The tests compare three views of the outcome: the returned counts, the
 * rows of the job and action tables, and the files on disk. Several tests change files, rows or
 * locks between planning and execution, so the order of the steps inside a test is part of what it
 * checks.
 */
#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/copy_guard.h"
#include "app/organizer/copy_job_queries.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/source/hash_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vq;

namespace {

// Members are initialised in the order of their declaration, so the environment stands before db_
// asks for the database manager. The tests share no sources or jobs, since googletest builds a new
// fixture object for each of them and SetUp runs again.
class CopyJobsTest : public ::testing::Test {
protected:
    void SetUp() override { db_.initialize_database(); }

    QString source(const QString& name) const { return env_.work() + "/source/" + name; }
    QString library() const { return env_.work() + "/library"; }

    // Writes and indexes the files, then saves a verified correction for each.
    void add_sources(const std::vector<std::tuple<QString, QString, QString>>& files) {
        // The name goes into the bytes, so two sources differ in content and therefore in hash.
        for (const auto& [name, artist, title] : files)
            vq::test::write_file(source(name), ("MThd " + name).toUtf8());
        ScanIngestService(db_).ingest_directory(env_.work() + "/source");
        ManualCorrectionsService corrections(db_);
        // ASSERT_TRUE inside a helper leaves the helper, not the test: after a refused correction
        // the test body goes on with fewer corrections and its planned counts will be off as well.
        for (const auto& [name, artist, title] : files)
            ASSERT_TRUE(
                corrections.save_manual_correction_for_path(source(name), artist, title).success);
    }
    // Each call makes a job of its own. max_files bounds how many actions are planned, while
    // max_scan_rows bounds the scan for candidates; the starvation test sets both to 5 to tell the
    // two apart.
    OrganizerPlanResult plan(int max_files = 25, int max_scan_rows = 5000) {
        ManualPlanRequest request;
        request.organized_root = library();
        request.max_files = max_files;
        request.max_scan_rows = max_scan_rows;
        return plan_library_organizer_job(db_, request);
    }
    // 300 sources of one artist, more than one group of copies, all planned in one job.
    OrganizerPlanResult plan_more_than_one_group(const char* name, const char* title) {
        // Both patterns need a %1, which the index fills. Without it in the title, the 300 files
        // would share one artist and title and so compete for one target. The limit has to be
        // passed too, because the default of 25 would leave 275 files out.
        std::vector<std::tuple<QString, QString, QString>> files;
        for (int i = 0; i < 300; ++i)
            files.emplace_back(QString::fromLatin1(name).arg(i), "Band",
                               QString::fromLatin1(title).arg(i));
        add_sources(files);
        return plan(300);
    }
    // The result of fetch_one is dereferenced without a check, so the id must belong to a job that
    // still exists.
    QVariantMap job(const QString& id) {
        return db_.session_scope([&](Session& s) {
            return s.fetch_one("SELECT * FROM library_organizer_jobs WHERE id = :id", {{"id", id}})
                ->to_map();
        });
    }
    QStringList statuses(const QString& job_id) {
        QStringList out;
        for (const OrganizerJobAction& action : get_job_actions(db_, job_id))
            out << action.status;
        return out;
    }
    // Hidden files are listed as well, so a leftover under a dot name would break an exact
    // comparison. With the library at "/w/library" (10 characters), mid(11) turns
    // "/w/library/Band/x.mid" into "Band/x.mid". The iterator promises no order, hence the sort.
    QStringList library_files() {
        QStringList files;
        QDirIterator it(library(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(library().size() + 1);
        files.sort();
        return files;
    }

    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
};

} // namespace

// Both sources get the same artist and title, so only the extension keeps their targets apart and
// neither needs a suffix.
TEST_F(CopyJobsTest, PlansExecutesAndProvesCopies) {
    add_sources({{"a.mid", "The Artist", "First"}, {"b.kar", "The Artist", "First"}});
    // A mode and a modification time that a newly written file would not have by itself: finding
    // both on the copy later shows that they were carried over from the source. They are set
    // before planning, so the source does not change between plan and run.
    ASSERT_EQ(::chmod(QFile::encodeName(source("a.mid")).constData(), 0640), 0);
    const struct utimbuf old_times { 1000000000, 1000000000 };
    ASSERT_EQ(::utime(QFile::encodeName(source("a.mid")).constData(), &old_times), 0);

    const OrganizerPlanResult planned = plan();
    EXPECT_EQ(planned.planned_count, 2);
    EXPECT_EQ(job(planned.job_id).value("status"), "PLANNED");
    const std::vector<OrganizerJobAction> actions = get_job_actions(db_, planned.job_id);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].target_path, library() + "/The Artist/The Artist - First.kar");
    EXPECT_EQ(actions[1].detection_source, "manual_user_verified");

    QStringList hooked;
    // The hook throws for both copies. The run still counts two copies and ends as EXECUTED, so an
    // exception from the hook neither undoes a copy nor stops the ones after it.
    const CopyExecutionOutcome run =
        execute_planned_copy_actions(db_, planned.job_id, [&](const QString& id) {
            hooked << id;
            throw std::runtime_error("x");
        });
    EXPECT_EQ(run.copied_count, 2);
    EXPECT_EQ(run.status, "EXECUTED");
    EXPECT_EQ(hooked.size(), 2);
    EXPECT_EQ(library_files(), (QStringList{"The Artist/The Artist - First.kar",
                                            "The Artist/The Artist - First.mid"}));
    const QString copy = library() + "/The Artist/The Artist - First.mid";
    EXPECT_EQ(HashService::hash_file(copy), HashService::hash_file(source("a.mid")));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtime, 1000000000);
    EXPECT_EQ(statuses(planned.job_id), (QStringList{"COPIED", "COPIED"}));

    // Again: nothing left to do; a new plan finds the verified copies.
    const CopyExecutionOutcome again = execute_planned_copy_actions(db_, planned.job_id);
    EXPECT_EQ(again.status, "NO_ACTIONS_EXECUTED");
    // The job row now carries the numbers of the second run; the two copies of the first run are
    // not added to executed_count. The actions are COPIED by then, so they are not counted as
    // skipped either.
    const QVariantMap after = job(planned.job_id);
    EXPECT_EQ(after.value("executed_count"), 0);
    EXPECT_EQ(after.value("skipped_count"), 0);
    // Both corrections are still there, but each has a verified copy, so they are counted as
    // skipped and the new job has nothing to run.
    const OrganizerPlanResult replanned = plan();
    EXPECT_EQ(replanned.planned_count, 0);
    EXPECT_EQ(replanned.skipped_count, 2);
    EXPECT_EQ(job(replanned.job_id).value("status"), "NO_CANDIDATES");
    EXPECT_TRUE(job(replanned.job_id)
                    .value("summary_json")
                    .toString()
                    .contains("\"skip_reasons\": {\"already_copied_verified\": 2}"));
}

// Planning stores the hash of the source, and execution checks source and target again. One file
// is edited, one is removed and one finds its target taken, so three planned actions give three
// skips with three different messages.
TEST_F(CopyJobsTest, ExecutionSkipsWhatChangedSincePlanning) {
    add_sources({{"changed.mid", "Band", "Changed"},
                 {"gone.mid", "Band", "Gone"},
                 {"occupied.mid", "Band", "Occupied"}});
    const OrganizerPlanResult planned = plan();
    ASSERT_EQ(planned.planned_count, 3);
    vq::test::write_file(source("changed.mid"), "edited after planning");
    QFile::remove(source("gone.mid"));
    // The bytes differ from those of the source, so this file cannot pass for a copy that an
    // earlier run left behind.
    vq::test::write_file(library() + "/Band/Band - Occupied.mid", "the user's own");

    const CopyExecutionOutcome run = execute_planned_copy_actions(db_, planned.job_id);
    EXPECT_EQ(run.skipped_count, 3);
    EXPECT_EQ(run.status, "NO_ACTIONS_EXECUTED");
    // Just the user's own file is there: the two other skips left neither a copy nor a partial
    // file.
    EXPECT_EQ(library_files(), QStringList{"Band/Band - Occupied.mid"});
    EXPECT_EQ(vq::test::read_file(library() + "/Band/Band - Occupied.mid"), "the user's own");
    // The database holds one job, so no filter is needed. Sorting by target path gives Changed,
    // Gone, Occupied, the order of the three checks below.
    const SqlRows rows = db_.session_scope([&](Session& s) {
        return s.execute(
            "SELECT error_message FROM library_organizer_actions ORDER BY target_path");
    });
    EXPECT_EQ(rows[0].at(0), "Source hash changed since planning. Copy skipped.");
    EXPECT_EQ(rows[1].at(0), "Source file no longer exists.");
    EXPECT_EQ(rows[2].at(0),
              "Target file already exists at execution time. No overwrite performed.");
    EXPECT_EQ(job(planned.job_id).value("skipped_count"), 3);
}

// Of the six corrections, the artist "Various" and the title "2004" are not resolved and 6.mid has
// lost its file, which leaves Three, Four and Five. An unlimited plan therefore gives 3 planned
// and 3 skipped.
TEST_F(CopyJobsTest, PlanningSkipsRulesLimitsAndExpandsHome) {
    add_sources({{"1.mid", "Various", "Song"},
                 {"2.mid", "Band", "2004"},
                 {"3.mid", "Band", "Three"},
                 {"4.mid", "Band", "Four"},
                 {"5.mid", "Band", "Five"},
                 {"6.mid", "Band", "Six"}});
    QFile::remove(source("6.mid"));
    ManualPlanRequest request;
    // The tilde must be expanded before the root is stored: result and target paths are compared
    // with the absolute home of the environment.
    request.organized_root = QStringLiteral("~/Music");
    request.max_files = 2;
    const OrganizerPlanResult limited = plan_library_organizer_job(db_, request);
    EXPECT_EQ(limited.planned_count, 2);
    EXPECT_EQ(limited.organized_root, env_.home() + "/Music");
    for (const OrganizerJobAction& action : get_job_actions(db_, limited.job_id))
        EXPECT_TRUE(action.target_path.startsWith(env_.home() + "/Music/Band/"));
    // The return value counts the actions removed, here two from one job.
    EXPECT_EQ(clear_planned_organizer_records(db_, limited.job_id), 2);

    const OrganizerPlanResult all = plan();
    EXPECT_EQ(all.planned_count, 3);
    EXPECT_EQ(all.skipped_count, 3);
    const QString summary = job(all.job_id).value("summary_json").toString();
    EXPECT_TRUE(summary.contains("\"skip_reasons\": {\"not_resolved\": 2, \"source_missing\": 1}"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("\"resolver_mode\": \"manual_user_verified_only\""));

    request.max_files = 0;
    EXPECT_THROW(plan_library_organizer_job(db_, request), std::exception);
    // Back to a valid limit, so that the unknown mode is the only thing left to refuse.
    request.max_files = 1;
    request.mode = "link";
    EXPECT_THROW(plan_library_organizer_job(db_, request), std::exception);
}

// Corrections stay ACTIVE after their copy: once the newest ones are copied, older ones must
// still be reached within the scan window.
TEST_F(CopyJobsTest, CopiedCorrectionsNeverStarveOlderOnes) {
    std::vector<std::tuple<QString, QString, QString>> files;
    for (int i = 0; i < 8; ++i)
        files.emplace_back(QStringLiteral("f%1.mid").arg(i), "Band",
                           QStringLiteral("Song %1").arg(i));
    add_sources(files);
    // Eight corrections against a limit and a scan window of five. Once five are copied, a second
    // scan that spent its window on them would plan nothing; it must get past them to the other 8
    // - 5 = 3.
    const OrganizerPlanResult first = plan(5, 5);
    ASSERT_EQ(first.planned_count, 5);
    // Copying matters here, not just planning: the second plan passes over files because they have
    // a verified copy.
    execute_planned_copy_actions(db_, first.job_id);
    const OrganizerPlanResult second = plan(5, 5);
    EXPECT_EQ(second.planned_count, 3);
}

TEST_F(CopyJobsTest, AStopEndsPlanningWithTheJobFinishedAsFarAsItGot) {
    // The walk runs no item once the stop is asked for.
    std::stop_source stop;
    int planned_items = 0;
    walk_planning_steps(db_, stop.get_token(), [&](Session&, PlanningSteps& steps) {
        for (int i = 0; i < 5; ++i) {
            // The stop comes before the fourth call of run, so the items for i = 0, 1 and 2 have
            // run and those for 3 and 4 are passed over: planned_items ends at 3.
            if (i == 3)
                stop.request_stop();
            steps.run([&] { ++planned_items; }, [](const std::exception&) {});
        }
        EXPECT_TRUE(steps.stopped());
    });
    EXPECT_EQ(planned_items, 3);

    // A planner stopped before its first item still ends its job instead of leaving it planning.
    add_sources({{"a.mid", "The Artist", "First"}});
    ManualPlanRequest request;
    request.organized_root = library();
    // A stop_source cannot be reset, so this token is stopped from the start. Planning then
    // returns normally with an empty job rather than throwing, although one file was ready to be
    // planned.
    const OrganizerPlanResult planned = plan_library_organizer_job(db_, request, stop.get_token());
    EXPECT_EQ(planned.planned_count, 0);
    EXPECT_EQ(job(planned.job_id).value("status"), "NO_CANDIDATES");
    EXPECT_TRUE(statuses(planned.job_id).isEmpty());
}

// Two sources with different bytes but the same artist, title and extension lead to one target
// path. This planner gives that path to both jobs, so the clash is settled at execution: the first
// job copies, and the second skips without overwriting or choosing another name.
TEST_F(CopyJobsTest, TwoJobsWithOneTargetCopyOnce) {
    add_sources({{"x.mid", "Same", "Name"}});
    vq::test::write_file(source("y.mid"), "other bytes");
    // y.mid was written after add_sources had ingested the directory, so the directory is ingested
    // a second time before its correction is saved.
    ScanIngestService(db_).ingest_directory(env_.work() + "/source");
    ManualCorrectionsService(db_).save_manual_correction_for_path(source("y.mid"), "Same", "Name");
    const OrganizerPlanResult a = plan(1);
    const OrganizerPlanResult b = plan(1);
    ASSERT_EQ(get_job_actions(db_, a.job_id)[0].target_path,
              get_job_actions(db_, b.job_id)[0].target_path);
    EXPECT_EQ(execute_planned_copy_actions(db_, a.job_id).copied_count, 1);
    EXPECT_EQ(execute_planned_copy_actions(db_, b.job_id).skipped_count, 1);
    EXPECT_EQ(library_files(), QStringList{"Same/Same - Name.mid"});
}

TEST_F(CopyJobsTest, ClearingKeepsJobsThatStillOwnActions) {
    // Planned before there are any sources, so this job owns no action at all.
    const OrganizerPlanResult empty = plan();
    add_sources({{"p.mid", "Band", "Pa"}, {"q.mid", "Band", "Qu"}, {"r.mid", "Band", "Ro"}});
    const OrganizerPlanResult executed = plan(1);
    execute_planned_copy_actions(db_, executed.job_id);
    // An interrupted execution: one action copied, one still planned, the job still PLANNED.
    const OrganizerPlanResult interrupted = plan(2);
    ASSERT_EQ(interrupted.planned_count, 2);
    db_.session_scope([&](Session& s) {
        // LIMIT 1 without an order picks either of the two actions; the checks below hold for both
        // choices.
        s.run("UPDATE library_organizer_actions SET status = 'COPIED' WHERE id = (SELECT id FROM "
              "library_organizer_actions WHERE job_id = :id LIMIT 1)",
              {{"id", interrupted.job_id}});
    });

    // Removes the one action still PLANNED and the job that has no actions. The executed and the
    // interrupted job each keep a COPIED action and must stay, since deleting them would lose the
    // record of a copy.
    EXPECT_EQ(clear_planned_organizer_records(db_), 1);
    // Queries anew at each call, so the checks see the table as it is at that moment.
    const auto jobs = [&] {
        QStringList ids;
        for (const SqlRow& row : db_.session_scope(
                 [&](Session& s) { return s.execute("SELECT id FROM library_organizer_jobs"); }))
            ids << row.at(0).toString();
        return ids;
    };
    EXPECT_TRUE(jobs().contains(executed.job_id));
    EXPECT_TRUE(jobs().contains(interrupted.job_id));
    EXPECT_FALSE(jobs().contains(empty.job_id));
    EXPECT_EQ(statuses(interrupted.job_id), QStringList{"COPIED"});
    const auto latest = get_latest_library_organizer_job(db_);
    ASSERT_TRUE(latest);
    // The interrupted job was planned last. Its counts cover what clearing left behind: one
    // action, and that one copied.
    EXPECT_EQ(latest->id, interrupted.job_id);
    EXPECT_EQ(latest->action_count, 1);
    EXPECT_EQ(latest->copied_action_count, 1);
    // Clearing works on jobs and actions; the three corrections stay active, so the files can be
    // planned again.
    EXPECT_EQ(get_active_manual_correction_count(db_), 3);
}

// What a killed run leaves: copies published under their names whose actions are still PLANNED.
// The next run takes a file with the planned digest as the copy and records it, and copies
// nothing twice; a link to the source at the target is no copy.
TEST_F(CopyJobsTest, ACopyPublishedButNotRecordedIsRecordedByTheNextRun) {
    add_sources({{"kept.mid", "Band", "Kept"},
                 {"fresh.mid", "Band", "Fresh"},
                 {"linked.mid", "Band", "Linked"}});
    const OrganizerPlanResult planned = plan();
    ASSERT_EQ(planned.planned_count, 3);
    const QString kept = library() + "/Band/Band - Kept.mid";
    // Exactly the bytes of the source, so the file has the planned digest while its action is
    // still PLANNED.
    vq::test::write_file(kept, vq::test::read_file(source("kept.mid")));
    // lstat describes the path itself and does not follow a link. A copy written again under
    // another file and renamed into place would show a new inode number.
    const auto inode = [](const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    };
    const auto kept_inode = inode(kept);
    // symlink creates no directories, so it has to come after the write above, which put the
    // artist's directory in place. Read through the link, the content has the planned digest; a
    // check of the digest alone would take the link for a copy.
    ASSERT_EQ(::symlink(QFile::encodeName(source("linked.mid")).constData(),
                        QFile::encodeName(library() + "/Band/Band - Linked.mid").constData()),
              0);

    QStringList hooked;
    const CopyExecutionOutcome run =
        execute_planned_copy_actions(db_, planned.job_id, [&](const QString& id) { hooked << id; });
    // One copy made now and one found: both count as copied, and the hook runs for both.
    EXPECT_EQ(run.copied_count, 2);
    EXPECT_EQ(run.skipped_count, 1);
    EXPECT_EQ(hooked.size(), 2);
    // The link still appears in the list because QDir::Files includes links to files.
    EXPECT_EQ(library_files(), (QStringList{"Band/Band - Fresh.mid", "Band/Band - Kept.mid",
                                            "Band/Band - Linked.mid"}));
    EXPECT_EQ(inode(kept), kept_inode) << "the found copy stays as it is";
    const SqlRows rows = db_.session_scope([&](Session& s) {
        return s.execute("SELECT status, target_hash, target_size_bytes, source_hash, "
                         "source_size_bytes, error_message FROM library_organizer_actions "
                         "ORDER BY target_path");
    });
    ASSERT_EQ(rows.size(), 3u);
    // The rows are sorted by target path: Fresh, Kept, Linked. For Kept, columns 1 and 3 are the
    // two hashes and 2 and 4 the two sizes, so a found copy is recorded with the same proof as one
    // made by the run.
    EXPECT_EQ(rows[0].at(0), "COPIED");
    EXPECT_EQ(rows[1].at(0), "COPIED");
    EXPECT_EQ(rows[1].at(1), rows[1].at(3));
    EXPECT_EQ(rows[1].at(2), rows[1].at(4));
    EXPECT_EQ(rows[2].at(0), "SKIPPED");
    EXPECT_EQ(rows[2].at(5),
              "Target file already exists at execution time. No overwrite performed.");
    // The lookup gets no file id, so the recorded copy must be found through the source path.
    EXPECT_TRUE(CopyGuard(db_).has_verified_organized_copy(std::nullopt, source("kept.mid")));
}

TEST_F(CopyJobsTest, AStoppedRunRecordsTheCopiesUnderWayAndLeavesTheRestPlanned) {
    const OrganizerPlanResult planned = plan_more_than_one_group("song %1.mid", "Song %1");
    ASSERT_EQ(planned.planned_count, 300);

    std::stop_source stop;
    try {
        // The hook asks for the stop at the first copy it hears of. How many copies are under way
        // by then is not fixed, so the checks below relate the numbers to each other instead of
        // naming one.
        execute_planned_copy_actions(
            db_, planned.job_id, [&](const QString&) { stop.request_stop(); }, stop.get_token());
        // FAIL is reached when the run returns normally, which would mean that the stop was not
        // noticed.
        FAIL() << "the run should stop";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "InterruptedError");
    }
    const auto count_with = [&](const QString& status) {
        return db_.session_scope([&](Session& s) {
            return s
                .scalar("SELECT count(*) FROM library_organizer_actions WHERE job_id = :job AND "
                        "status = :status",
                        {{"job", planned.job_id}, {"status", status}})
                .toLongLong();
        });
    };
    const qint64 copied = count_with("COPIED");
    EXPECT_GT(copied, 0);
    // The two numbers must add up to 300: a stop puts no action into a third state such as
    // SKIPPED. Together with the file count below, this shows that each published file has its
    // record.
    EXPECT_EQ(copied + count_with("PLANNED"), 300);
    EXPECT_EQ(library_files().size(), copied);
    // The job stays PLANNED, which lets the same job id be run again. If the first run copied 100
    // files, the second copies the other 200.
    EXPECT_EQ(job(planned.job_id).value("status"), "PLANNED");

    const CopyExecutionOutcome rest = execute_planned_copy_actions(db_, planned.job_id);
    EXPECT_EQ(rest.copied_count, 300 - copied);
    EXPECT_EQ(rest.status, "EXECUTED");
    EXPECT_EQ(library_files().size(), 300);
}

// The write lock held past the bounded wait when the first outcomes are to be recorded: every
// copy published for them is taken back, nothing further is copied, the actions stay PLANNED and
// the run ends with the database error.
TEST_F(CopyJobsTest, CopiesThatCannotBeRecordedAreRemoved) {
    const OrganizerPlanResult planned = plan_more_than_one_group("locked %1.mid", "Locked %1");
    ASSERT_EQ(planned.planned_count, 300);
    Connection writer(db_.database_path());
    // A second connection takes the write lock at once rather than at its first write. It has to
    // happen after planning, which writes to the same database.
    writer.begin_immediate();
    EXPECT_THROW(execute_planned_copy_actions(db_, planned.job_id), std::exception);
    EXPECT_EQ(library_files(), QStringList{});
    // The lock is held until the library has been checked, so the files were removed while the
    // database could not be written.
    writer.rollback();
    EXPECT_EQ(db_.session_scope([](Session& s) {
        return s.scalar("SELECT count(*) FROM library_organizer_actions WHERE status = 'PLANNED'");
    }),
              300);
}

// Planning writes in one transaction with a savepoint per file: a file whose insert fails is
// counted and undone alone; an error that ends the whole transaction ends planning instead of
// counting files as planned whose rows went with it.
TEST_F(CopyJobsTest, AFailedInsertIsCountedAloneAndALostTransactionEndsPlanning) {
    add_sources({{"refused.mid", "Band", "Refused"},
                 {"fine.mid", "Band", "Fine"},
                 {"also.mid", "Band", "Also Fine"}});
    db_.session_scope([](Session& s) {
        // RAISE(ABORT) undoes the failing statement and leaves the transaction open, which lets
        // planning go on with the next file.
        s.run("CREATE TRIGGER refuse_title BEFORE INSERT ON library_organizer_actions "
              "WHEN NEW.detected_title = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    const OrganizerPlanResult planned = plan();
    EXPECT_EQ(planned.planned_count, 2);
    EXPECT_EQ(planned.failed_count, 1);
    EXPECT_EQ(statuses(planned.job_id), (QStringList{"PLANNED", "PLANNED"}));
    EXPECT_TRUE(job(planned.job_id)
                    .value("summary_json")
                    .toString()
                    .contains("\"skip_reasons\": {\"error:IntegrityError\": 1}"));
    // Removes the first job with its two actions, so that the single job row and the action count
    // of 0 at the end speak for the second plan alone.
    ASSERT_EQ(clear_planned_organizer_records(db_, planned.job_id), 2);

    // The refused file comes last (oldest correction), after two files written in the same
    // transaction.
    db_.session_scope([](Session& s) {
        s.run("UPDATE manual_metadata_corrections SET updated_at = '2000-01-01T00:00:00+00:00' "
              "WHERE manual_title = 'Refused'");
        s.run("DROP TRIGGER refuse_title");
        // RAISE(ROLLBACK) ends the whole transaction together with its savepoints, so the two rows
        // inserted before the refused one are lost too. Planning that carried on would report
        // files whose actions no longer exist.
        s.run("CREATE TRIGGER lose_all BEFORE INSERT ON library_organizer_actions "
              "WHEN NEW.detected_title = 'Refused' BEGIN SELECT RAISE(ROLLBACK, 'gone'); END");
    });
    try {
        plan();
        FAIL() << "planning went on";
    } catch (const vq::Error& e) {
        EXPECT_EQ(e.kind(), "DatabaseError");
        EXPECT_TRUE(e.message().contains("IntegrityError: gone")) << e.message().toStdString();
    }
    const SqlRows jobs = db_.session_scope([](Session& s) {
        return s.execute("SELECT status, planned_count, (SELECT count(*) FROM "
                         "library_organizer_actions) FROM library_organizer_jobs");
    });
    ASSERT_EQ(jobs.size(), 1u);
    // The job row survived the rollback, so it was committed before the transaction that writes
    // the actions. It stays at PLANNING with a count of 0, which agrees with the empty action
    // table.
    EXPECT_EQ(jobs[0].at(0), "PLANNING");
    EXPECT_EQ(jobs[0].at(1), 0);
    EXPECT_EQ(jobs[0].at(2), 0);
}
