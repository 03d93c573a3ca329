/*
 * Checks the two planners that make copy jobs from MusicBrainz results: one takes AUTO_SAFE
 * preview rows handed to it, the other reads approvals from the database. Sources are ingested
 * first because actions refer to indexed file ids; the planners then write a job with actions, and
 * execute_planned_copy_actions copies the files. The tests compare counts, skip reasons in the
 * job's summary and the stored action rows. Much of the setup places older actions in the same
 * tables, since those decide whether a file or a target is still free.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/approved_review_copy_planner.h"
#include "app/organizer/auto_safe_copy_planner.h"
#include "app/organizer/copy_executor.h"
#include "app/source/hash_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Passed to the planners unexpanded, while library() builds the absolute form, so each comparison
// of target paths also checks that the tilde was expanded.
const QString ROOT_TEXT = "~/library";

class MusicBrainzCopyPlannersTest : public ::testing::Test {
protected:
    void SetUp() override { db_.initialize_database(); }

    QString source(const QString& name) const { return env_.work() + "/source/" + name; }
    QString library(const QString& relative = {}) const {
        return env_.home() + "/library" + (relative.isEmpty() ? "" : "/" + relative);
    }

    // Writes the sources (each with its own bytes) and indexes them with the real ingest;
    // returns their file ids in the same order.
    QStringList ingest(const QStringList& names) {
        for (const QString& name : names)
            vq::test::write_file(source(name), ("MThd " + name).toUtf8());
        ScanIngestService(database_manager()).ingest_directory(env_.work() + "/source");
        QStringList ids;
        // Looked up one by one after the ingest, so ids[i] belongs to names[i] whatever order the
        // ingest took.
        for (const QString& name : names)
            ids << vq::test::indexed_file(db_, source(name)).value("id").toString();
        return ids;
    }

    QVariantMap job(const QString& id) {
        return db_.session_scope([&](Session& s) {
            return s.fetch_one("SELECT * FROM library_organizer_jobs WHERE id = :id", {{"id", id}})
                ->to_map();
        });
    }
    // Parsed, so a comparison does not depend on the spacing or key order of the stored text.
    Json summary(const QString& job_id) {
        return parse_json(job(job_id).value("summary_json").toString().toUtf8());
    }
    // Ordered by rowid, which follows insertion here, so the position of an action shows when it
    // was planned.
    std::vector<QVariantMap> actions(const QString& job_id) {
        const SqlRows rows = db_.session_scope([&](Session& s) {
            return s.execute("SELECT * FROM library_organizer_actions WHERE job_id = :job "
                             "ORDER BY rowid",
                             {{"job", job_id}});
        });
        std::vector<QVariantMap> maps;
        for (const SqlRow& row : rows)
            maps.push_back(row.to_map());
        return maps;
    }

    // One approval as the review approval store writes it.
    void approve(const QString& file_id, const QString& path, const QString& artist,
                 const QString& title, const QString& updated_at,
                 const QString& approval_source = "musicbrainz_review",
                 const QVariant& confidence = {}) {
        db_.session_scope([&](Session& s) {
            // An empty file id is stored as NULL, as is a confidence that was not given. The
            // approval's id is built from the path, which lets a test predict the notes of the
            // action made from it. One time fills both created_at and updated_at.
            s.run("INSERT INTO library_organizer_review_approvals (id, source_file_id, "
                  "source_path, original_filename, approved_artist, approved_title, "
                  "selected_direction, matched_artist_name, musicbrainz_match_status, "
                  "confidence_score, resolver_reason, approval_status, approval_source, notes, "
                  "created_at, updated_at) VALUES (:id, :file_id, :path, :filename, :artist, "
                  ":title, 'ARTIST_TITLE', NULL, 'POSSIBLE', :confidence, NULL, 'APPROVED', "
                  ":source, 'checked', :at, :at)",
                  {{"id", "approval-" + path},
                   {"file_id", file_id.isEmpty() ? QVariant() : QVariant(file_id)},
                   {"path", path},
                   {"filename", path.section('/', -1)},
                   {"artist", artist},
                   {"title", title},
                   {"confidence", confidence},
                   {"source", approval_source},
                   {"at", updated_at}});
        });
    }
    // The time n seconds after midnight: 149 becomes 00:02:29. The parts are padded to two digits,
    // so sorting the text also sorts by time; n must stay below 86400 for a valid hour.
    static QString second(int n) {
        return QString("2026-03-01T%1:%2:%3+00:00")
            .arg(n / 3600, 2, 10, QChar('0'))
            .arg(n / 60 % 60, 2, 10, QChar('0'))
            .arg(n % 60, 2, 10, QChar('0'));
    }

    vq::test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
};

// The matched artist and the confidence are Json rather than text and number so that a test can
// pass null for them.
Json safe_row(const QString& file_id, const QString& path, const Json& matched_artist,
              const QString& selected_artist, const QString& title, const Json& confidence,
              const QString& status = "AUTO_SAFE") {
    return {{"file_id", ss(file_id)},
            {"resolver_status", ss(status)},
            {"selected_direction", "ARTIST_TITLE"},
            {"filename", ss(path.section('/', -1))},
            {"selected_artist", ss(selected_artist)},
            {"selected_title", ss(title)},
            {"matched_artist_name", matched_artist},
            {"musicbrainz_match_status", "EXACT"},
            {"confidence_score", confidence},
            {"resolver_reason", ""},
            {"file_path", ss(path)},
            {"analyzer_version", "musicbrainz_resolver_v6"},
            {"parser_version", "filename_parser_v8"}};
}

} // namespace

TEST_F(MusicBrainzCopyPlannersTest, SafeRowsArePlannedIntoFreeTargetsAndExecute) {
    const QStringList ids =
        ingest({"song.MID", "nameless.mid", "untitled.mid", "held.mid", "copied.kar", "late.mid"});
    // Written after the ingest, so it is on disk but not indexed.
    vq::test::write_file(source("notes.txt"), "text");
    // An older job still holds the band's target; a skipped action holds nothing.
    const QString older = vq::test::insert_organizer_job(db_);
    // This one action blocks two things: held.mid, because its file is already planned, and the
    // path "The Band - Song.MID", which song.MID would otherwise get.
    vq::test::insert_organizer_action(
        db_, older, ids[3],
        {{"status", "PLANNED"}, {"target_path", library("The Band/The Band - Song.MID")}});
    vq::test::insert_organizer_action(
        db_, older, ids[3],
        {{"job_id", vq::test::insert_organizer_job(db_)},
         {"status", "SKIPPED"},
         {"target_path", library("Unknown Artist/Unknown Artist - Nameless.mid")}});
    vq::test::insert_verified_copy(db_, older, ids[4], env_.work() + "/elsewhere/copied.kar",
                                   vq::test::read_file(source("copied.kar")));

    // Ten rows with a limit of 8. The NEEDS_REVIEW row takes no place in it, so the eight run from
    // "song.MID" to "notes.txt" and "late.mid" falls outside. Two of them are planned; the other
    // six lack a title, lack a file id, are held, are copied, are gone, or have the wrong
    // extension: 2 + 6 = 8.
    const std::vector<Json> rows{
        safe_row(ids[0], source("song.MID"), "The Band", "the band", "Song", 0.0),
        safe_row(ids[1], source("nameless.mid"), nullptr, " ", "Nameless", nullptr),
        safe_row(ids[2], source("untitled.mid"), "Someone", "", " ", 0.9),
        safe_row(ids[0], source("song.MID"), "The Band", "", "Song", 1.0, "NEEDS_REVIEW"),
        safe_row(" ", source("song.MID"), "The Band", "", "Song", 1.0),
        safe_row(ids[3], source("held.mid"), "Held", "", "Held", 1.0),
        safe_row(ids[4], source("copied.kar"), "Copied", "", "Copied", 1.0),
        safe_row("no-such-file", source("gone.mid"), "Gone", "", "Gone", 1.0),
        safe_row("text-file", source("notes.txt"), "Notes", "", "Notes", 1.0),
        safe_row(ids[5], source("late.mid"), "Late", "", "Late", 1.0),
    };
    const OrganizerPlanResult planned =
        create_musicbrainz_auto_safe_copy_job(db_, rows, ROOT_TEXT, 8);
    EXPECT_EQ(planned.planned_count, 2);
    EXPECT_EQ(planned.skipped_count, 6);
    EXPECT_EQ(planned.failed_count, 0);
    EXPECT_EQ(planned.organized_root, library());

    const QVariantMap stored_job = job(planned.job_id);
    EXPECT_EQ(stored_job.value("status"), "PLANNED");
    EXPECT_TRUE(stored_job.value("started_at").isNull());
    EXPECT_EQ(stored_job.value("dry_run"), 0);
    EXPECT_EQ(stored_job.value("organized_root"), library());
    // Here the stored text itself is compared, so the order of keys and the spacing count. The
    // late row appears under no skip reason, as it was not looked at.
    EXPECT_EQ(json_stored(summary(planned.job_id)),
              "{\"failed_count\": 0, \"max_files\": 8, \"mode\": \"COPY\", \"organized_root\": \"" +
                  ss(library()) +
                  "\", \"planned_count\": 2, \"requested_open_auto_safe_rows\": 8, "
                  "\"resolver_mode\": \"musicbrainz_auto_safe_all_open\", \"skip_reasons\": "
                  "{\"duplicate_existing_auto_safe_action\": 2, \"missing_artist_or_title\": 1, "
                  "\"missing_file_id\": 1, \"source_missing\": 1, \"unsupported_extension\": 1}, "
                  "\"skipped_count\": 6}");

    const std::vector<QVariantMap> made = actions(planned.job_id);
    ASSERT_EQ(made.size(), 2u);
    // The matched artist name is preferred to the selected "the band". The suffix goes before the
    // extension, which keeps its upper case.
    EXPECT_EQ(made[0].value("target_path"), library("The Band/The Band - Song (1).MID"));
    EXPECT_EQ(made[0].value("collision_strategy"), "SUFFIX");
    EXPECT_EQ(made[0].value("collision_original_target_path"),
              library("The Band/The Band - Song.MID"));
    EXPECT_EQ(made[0].value("source_extension"), ".MID");
    EXPECT_EQ(made[0].value("source_hash"), HashService::hash_file(source("song.MID")));
    EXPECT_EQ(made[0].value("source_size_bytes"), QFile(source("song.MID")).size());
    // The row came with a confidence of 0.0, and the action is stored with 1.0.
    EXPECT_EQ(made[0].value("confidence_score"), 1.0);
    EXPECT_EQ(made[0].value("confidence_reason"), "MusicBrainz AUTO_SAFE preview row.");
    EXPECT_EQ(made[0].value("detection_source"), "musicbrainz_auto_safe");
    EXPECT_EQ(made[0].value("notes"),
              "{\"canonical_artist\": \"The Band\", \"copy_planning_scope\": "
              "\"all_open_auto_safe\", \"matched_artist_name\": \"The Band\", "
              "\"musicbrainz_match_status\": \"EXACT\", \"selected_artist\": \"the band\", "
              "\"selected_direction\": \"ARTIST_TITLE\"}");
    // Neither a matched nor a selected artist is left once the blank is trimmed, so the
    // placeholder name is used. A blank title has no such stand-by and makes the planner skip the
    // row. The older action for this path is SKIPPED and so does not force a suffix.
    EXPECT_EQ(made[1].value("target_path"),
              library("Unknown Artist/Unknown Artist - Nameless.mid"));
    EXPECT_EQ(made[1].value("collision_strategy"), "NONE");
    EXPECT_EQ(made[1].value("detected_artist"), "Unknown Artist");

    const CopyExecutionOutcome run = execute_planned_copy_actions(db_, planned.job_id);
    // Both planned targets are free at execution, since the older job has not been run.
    EXPECT_EQ(run.copied_count, 2);
    EXPECT_EQ(HashService::hash_file(library("The Band/The Band - Song (1).MID")),
              HashService::hash_file(source("song.MID")));
}

// Copied approvals stay APPROVED; planning reads past them instead of stopping at one window.
TEST_F(MusicBrainzCopyPlannersTest, ApprovalPlannerReadsPastApprovalsAlreadyCopied) {
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names << QString("song%1.mid").arg(i, 3, 10, QChar('0'));
    const QStringList ids = ingest(names);
    // Song i is approved at second i, so a higher number means a newer approval.
    for (int i = 0; i < 150; ++i)
        approve(ids[i], source(names[i]), "Artist", "Song " + QString::number(i), second(i));

    // Newest first: songs 149 down to 30 are planned and then copied.
    const OrganizerPlanResult first = create_approved_review_copy_job(db_, ROOT_TEXT, 120);
    ASSERT_EQ(first.planned_count, 120);
    ASSERT_EQ(execute_planned_copy_actions(db_, first.job_id).copied_count, 120);

    // The 120 newest approvals are passed over as duplicates before the first open one is reached.
    // A limit of 10 then gives songs 29 down to 20, which shows that skipped approvals do not use
    // up the limit.
    const OrganizerPlanResult next = create_approved_review_copy_job(db_, ROOT_TEXT, 10);
    EXPECT_EQ(next.planned_count, 10);
    EXPECT_EQ(next.skipped_count, 120);
    EXPECT_EQ(summary(next.job_id)["skip_reasons"],
              Json({{"duplicate_existing_approved_review_action", 120}}));
    const std::vector<QVariantMap> made = actions(next.job_id);
    ASSERT_EQ(made.size(), 10u);
    EXPECT_EQ(made.front().value("detected_title"), "Song 29");
    EXPECT_EQ(made.back().value("detected_title"), "Song 20");
}

TEST_F(MusicBrainzCopyPlannersTest, ApprovalSourceIsFilteredBeforeTheWindow) {
    // c.mid is the newest of the three, so a limit of 1 must choose it.
    const QStringList ids = ingest({"a.mid", "b.mid", "c.mid"});
    for (int i = 0; i < 3; ++i)
        approve(ids[i], source(QString(QChar('a' + i)) + ".mid"), "Artist", QString(QChar('A' + i)),
                second(i));
    // A hundred newer approvals of another source, whose files are gone.
    for (int i = 0; i < 100; ++i)
        approve({}, source(QString("other%1.mid").arg(i)), "Other", "Other", second(100 + i),
                "elsewhere");

    // Without an argument for the source, the planner reads just the musicbrainz_review approvals.
    // A skipped count of 0 shows that the hundred newer ones were not even read; filtering them
    // later would have counted them or filled the window.
    const OrganizerPlanResult ours = create_approved_review_copy_job(db_, ROOT_TEXT, 1);
    EXPECT_EQ(ours.planned_count, 1);
    EXPECT_EQ(ours.skipped_count, 0);
    EXPECT_EQ(actions(ours.job_id).at(0).value("source_path"), source("c.mid"));

    // With nullopt for the source, all 103 approvals are open to the planner: 100 have no file id,
    // c.mid was planned by the job above, and a.mid and b.mid are planned. The limit of 5 is not
    // reached, so the reading goes on to the last approval.
    const OrganizerPlanResult any =
        create_approved_review_copy_job(db_, ROOT_TEXT, 5, std::nullopt);
    EXPECT_EQ(any.planned_count, 2);
    EXPECT_EQ(summary(any.job_id)["skip_reasons"],
              Json({{"duplicate_existing_approved_review_action", 1},
                    {"validation:missing_source_file_id", 100}}));
    EXPECT_EQ(summary(any.job_id)["approval_source"], nullptr);
}

TEST_F(MusicBrainzCopyPlannersTest, ApprovalsAreRefusedOrPlannedBesideOtherPlanners) {
    // Each approval below meets a different condition, in the order of its time: two are planned,
    // five skipped and one fails, which adds up to the eight approvals.
    const QStringList ids =
        ingest({"safe.mid", "archived.mid", "noartist.mid", "gone.mid", "Ok.KAR"});
    vq::test::write_file(source("readme.txt"), "text");
    vq::test::write_file(source("unindexed.mid"), "MThd unindexed");
    // The safe-row planner already planned one file; another was copied and then archived.
    const OrganizerPlanResult safe = create_musicbrainz_auto_safe_copy_job(
        db_, {safe_row(ids[0], source("safe.mid"), "Artist", "", "Safe", 1.0)}, ROOT_TEXT, 1);
    ASSERT_EQ(safe.planned_count, 1);
    const QString older = vq::test::insert_organizer_job(db_);
    // SOURCE_ARCHIVED still counts as a copy. The source is removed afterwards, once its bytes
    // have been read, and the approval is reported as a duplicate and not as source_missing, so
    // the copy is checked before the file on disk.
    vq::test::insert_verified_copy(db_, older, ids[1], library("Artist/Artist - Archived.mid"),
                                   vq::test::read_file(source("archived.mid")),
                                   {{"status", "SOURCE_ARCHIVED"}});
    ASSERT_TRUE(QFile::remove(source("archived.mid")));
    ASSERT_TRUE(QFile::remove(source("gone.mid")));

    approve(ids[0], source("safe.mid"), "Artist", "Safe", second(9), "musicbrainz_review", 0.5);
    approve(ids[1], source("archived.mid"), "Artist", "Archived", second(8));
    approve({}, source("noid.mid"), "Artist", "No id", second(7));
    approve(ids[3], source("gone.mid"), "Artist", "Gone", second(6));
    approve(ids[2], source("noartist.mid"), " ", "Title", second(5));
    // This id is not indexed either, but the extension is refused first, so the row never gets as
    // far as an insert.
    approve("text", source("readme.txt"), "Artist", "Readme", second(4));
    // The file exists and has a valid extension, so nothing stops it before the insert, where the
    // foreign key refuses the unknown file id. It counts as failed, not as skipped.
    approve("not-indexed", source("unindexed.mid"), "Artist", "Unindexed", second(3));
    // Blanks around the path, the artist and the title show which values are trimmed before they
    // are used.
    approve(ids[4], " " + source("Ok.KAR") + " ", "Artist ", " Ok", second(2));

    // The limit is refused before a job is written: the table still holds just the safe-row job
    // and the older one.
    EXPECT_THROW(create_approved_review_copy_job(db_, ROOT_TEXT, 0), Error);
    EXPECT_EQ(db_.session_scope([](Session& s) {
        return s.scalar("SELECT count(*) FROM library_organizer_jobs").toInt();
    }),
              2);

    const OrganizerPlanResult planned = create_approved_review_copy_job(db_, ROOT_TEXT, 10);
    EXPECT_EQ(planned.planned_count, 2);
    EXPECT_EQ(planned.skipped_count, 5);
    EXPECT_EQ(planned.failed_count, 1);
    // An unexpected error is counted under a key with its kind and its message, while expected
    // refusals have fixed names.
    EXPECT_EQ(summary(planned.job_id)["skip_reasons"],
              Json({{"duplicate_existing_approved_review_action", 1},
                    {"error:IntegrityError:FOREIGN KEY constraint failed", 1},
                    {"source_missing", 1},
                    {"validation:missing_artist_or_title", 1},
                    {"validation:missing_source_file_id", 1},
                    {"validation:unsupported_extension", 1}}));

    const std::vector<QVariantMap> made = actions(planned.job_id);
    ASSERT_EQ(made.size(), 2u);
    // Planned again beside the safe-row action, into a target of its own.
    EXPECT_EQ(made[0].value("file_id"), ids[0]);
    // An action of the safe-row planner is no duplicate for this planner, but its target is taken,
    // so the second action gets a suffix.
    EXPECT_EQ(made[0].value("target_path"), library("Artist/Artist - Safe (1).mid"));
    EXPECT_EQ(made[0].value("confidence_score"), 0.5);
    EXPECT_EQ(made[0].value("confidence_reason"), "User approved a MusicBrainz review row.");
    EXPECT_EQ(made[0].value("notes"),
              "{\"approval_id\": \"approval-" + source("safe.mid") +
                  "\", \"approval_source\": \"musicbrainz_review\", \"approval_status\": "
                  "\"APPROVED\", \"matched_artist_name\": null, \"musicbrainz_match_status\": "
                  "\"POSSIBLE\", \"notes\": \"checked\", \"selected_direction\": "
                  "\"ARTIST_TITLE\"}");
    EXPECT_EQ(made[1].value("source_path"), source("Ok.KAR"));
    // The path is stored trimmed, but the file name keeps the trailing blank of the approval. The
    // target is built from trimmed values and has none.
    EXPECT_EQ(made[1].value("source_filename"), "Ok.KAR ");
    EXPECT_EQ(made[1].value("target_path"), library("Artist/Artist - Ok.KAR"));
    // The approval had no confidence, and the action gets 1.0; the 0.5 given for "safe.mid" was
    // kept.
    EXPECT_EQ(made[1].value("confidence_score"), 1.0);

    // Both jobs can run because their targets differ: safe.mid ends up in the library twice, once
    // under the plain name and once with the suffix.
    const CopyExecutionOutcome run = execute_planned_copy_actions(db_, safe.job_id);
    EXPECT_EQ(run.copied_count, 1);
    EXPECT_EQ(execute_planned_copy_actions(db_, planned.job_id).copied_count, 2);
}

TEST_F(MusicBrainzCopyPlannersTest, UnexpectedApprovalErrorsCanEndPlanning) {
    ingest({"a.mid"});
    approve("not-indexed", source("a.mid"), "Artist", "A", second(1));
    // The last argument makes the planner pass on an error it would otherwise count as failed. The
    // cause is the same as in the test above: a file id that is not indexed.
    EXPECT_THROW(create_approved_review_copy_job(db_, ROOT_TEXT, 5, std::nullopt, true), Error);
    // The job was written before the error and is left at PLANNING, so an ended planning run can
    // be told from a finished one.
    const QVariant status = db_.session_scope(
        [](Session& s) { return s.scalar("SELECT status FROM library_organizer_jobs"); });
    EXPECT_EQ(status, "PLANNING");
}
