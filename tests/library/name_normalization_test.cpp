/*
 * Checks how stored paths of copied files are turned into safe names and how the planned renames
 * are previewed, listed as text and exported. The fixture writes real files below a work folder
 * and inserts matching action rows. The preview and the planner are then run on the same rows, and
 * their results are passed to the formatters or written by the exporter as text, TSV and JSON.
 * Preview, plan and export must leave the copies and their rows as they were. The database must be
 * set up and the source file indexed before a copy is inserted. The clock and platform overrides
 * outlive a single call, so they are put back where they are used.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/library/name_normalization_export.h"
#include "app/library/name_normalization_plan.h"
#include "app/library/name_normalization_preview.h"
#include "app/library/name_normalization_report.h"
#include "app/library/name_normalization_targets.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/fat12_test_support.h"
#include "support/core/organizer_fixture.h"
#include "support/core/scoped_environment.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Turns a thrown exception into its text, so a test can compare type and message in one string. A
// call that returns normally yields "<no error>", which makes the comparison fail instead of
// passing unnoticed. An exception not derived from std::exception goes through to the test
// framework.
template <typename Call> QString failure_of(Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    return "<no error>";
}

// Copied actions written as the executor leaves them, each in a job of its own, all for one
// indexed source file.
class NameNormalizationTest : public ::testing::Test {
protected:
    // The order matters: the database must be initialized before the scan, and the scan must have
    // indexed the file before its id can be looked up. Every row made by copy() refers to this id,
    // which is why the tests expect the same source path for nearly all items.
    void SetUp() override {
        db_.initialize_database();
        const QString sources = env_.work() + "/sources";
        test::write_file(sources + "/Artist - Song.mid", "MThd source");
        ScanIngestService(db_).ingest_directory(sources);
        file_id_ = test::indexed_file(db_, sources + "/Artist - Song.mid").value("id").toString();
    }

    QString root() const { return env_.work() + "/organized"; }
    QString at(const QString& relative) const { return root() + "/" + relative; }

    // A COPIED action with the target; the target is written to disk unless `on_disk` is false.
    QString copy(const QString& target_path, bool on_disk = true, QVariantMap overrides = {}) {
        // With `on_disk` false only the row exists, which is how the tests make a copy whose file
        // has gone or whose target path is blank.
        if (on_disk)
            test::write_file(target_path, "MThd copy");
        // The target is put in after the caller's overrides, so the argument wins over an entry of
        // the same name. The root is filled in only when the caller gave none, which lets a test
        // store another root or the same one spelled with a trailing separator.
        overrides.insert("target_path", target_path);
        if (!overrides.contains("organized_root"))
            overrides.insert("organized_root", root());
        return test::insert_organizer_action(db_, test::insert_organizer_job(db_), file_id_,
                                             overrides);
    }

    // Every file below the work folder and every action row: what a read-only report must keep.
    QStringList snapshot() {
        // The list holds paths and column values, so a renamed or added file and a changed, added
        // or removed row all make two snapshots differ.
        QStringList state;
        QDirIterator it(env_.work(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            state << it.next();
        const SqlRows rows = db_.session_scope([](Session& s) {
            return s.execute("SELECT * FROM library_organizer_actions ORDER BY id");
        });
        for (const SqlRow& row : rows)
            for (const QVariant& value : row.values())
                state << value.toString();
        // QDirIterator promises no order, so the list is sorted to make two snapshots comparable.
        state.sort();
        return state;
    }

    // Members are initialized in the order of declaration, so the test environment is in place
    // before database_manager() is called for the reference below. It is also destroyed after the
    // other members.
    test::TestEnvironment env_{true};
    DatabaseManager& db_ = database_manager();
    QString file_id_;
};

// One expected plan item without its source path, which is the same for all rows of the table and
// is added when the items are compared.
struct Expected {
    QString action_id, status, old_path, normalized, planned, reason;
};

} // namespace

TEST(NameNormalizationTargetPath, MakesEachComponentSafeByItsRole) {
    const QString root = "/lib";
    // The role decides the result for the same characters. In the root "x?.mid" is cleaned as one
    // name, so the question mark becomes a blank that stays before the dot: "x .mid". Below a
    // folder the stem "x?" is cleaned alone, its trailing blank goes, and the suffix is put back:
    // "x.mid". A component with nothing usable left gets a fallback name that depends on its
    // place: artist folder, file or folder in between.
    const std::pair<QString, QString> cases[] = {
        // A file directly in the root is one whole name.
        {"/lib/x?.mid", "/lib/x .mid"},
        {"/lib/\uFB01le.mid", "/lib/file.mid"},
        // Below an artist folder only the stem is made safe; the suffix keeps its case.
        {"/lib/A/x?.mid", "/lib/A/x.mid"},
        {"/lib/*?*/Song.mid", "/lib/Unknown Artist/Song.mid"},
        {"/lib/A/*?*.MID", "/lib/A/Unknown Title.MID"},
        {"/lib/A  B/C:D/..../E\u2014F.kar", "/lib/A B/C D/Unknown/E-F.kar"},
        {"/lib/A/Song.Live.mid", "/lib/A/Song.Live.mid"},
        // No suffix when the last dot is the first or the last character.
        {"/lib/A/.mid", "/lib/A/mid"},
        {"/lib/A/Song.", "/lib/A/Song"},
        {"/lib", "/lib"},
    };
    for (const auto& [target, normalized] : cases)
        EXPECT_EQ(normalize_existing_target_path(root, target), normalized) << target.toStdString();
    // "/library" starts with the same letters as "/lib" but is another folder, so the root has to
    // match whole path components and not just the beginning of the text.
    EXPECT_EQ(failure_of([&] { normalize_existing_target_path(root, "/library/A/x.mid"); }),
              "ValueError: '/library/A/x.mid' is not below the Organized Library root '/lib'");
}

TEST_F(NameNormalizationTest, PreviewAndPlanSortCopiesAndResolveCollisionsConservatively) {
    // Ids are kept for the copies that must appear in a result list. The copies whose id is
    // dropped here already have a safe name and show up only in the counts, though they still hold
    // their names against the others.
    const QString two_blanks = copy(at("Artist/Song  Title.mid"));
    copy(at("Artist/Song Title.mid"));
    copy(at("Artist/STRASSE.mid"));
    const QString strasse = copy(at("Artist/Stra\u00DFe?.mid"));
    // Stored with a trailing separator: the same root.
    const QString star = copy(at("Artist/x*.mid"), true, {{"organized_root", root() + "/"}});
    const QString question = copy(at("Artist/x?.mid"));
    test::write_file(at("Artist/x - normalized 1.mid"), "not a copy");
    const QString wide = copy(at("Other/\uFF37ide.mid"));
    test::write_file(at("Other/Wide.mid"), "not a copy");
    const QString ligature = copy(at("Other/\uFB01ne.mid"));
    copy(at("Keep/FILE.mid"));
    const QString held = copy(at("Keep/\uFB01le.mid"));
    const QString gone = copy(at("Gone/Gone.mid"), false);
    const QString blank = copy("  ", false);
    const QString outside = copy(env_.work() + "/organized-old/A/x.mid");
    // Not part of the input: another status, another mode, another root.
    const QString skip = at("Artist/Skip?.mid");
    copy(skip, true, {{"status", "SOURCE_ARCHIVED"}});
    copy(skip, true, {{"status", "PLANNED"}});
    copy(skip, true, {{"action_mode", "MOVE"}});
    copy(skip, true, {{"organized_root", root() + "-old"}});
    // Taken after all copies are set up and compared at the end, so it covers the preview and the
    // plan together.
    const QStringList before = snapshot();

    // Given with a trailing separator, the root still matches the stored one.
    const OrganizedLibraryNamePreviewResult preview =
        preview_organized_library_name_normalization(db_, root() + "/");
    // The counts split the rows without overlap: 13 copies are 10 existing targets, 2 missing ones
    // and 1 outside the root. The 10 existing ones are 3 unchanged, 1 rename and 6 collisions. The
    // file outside the root is on disk too, but is not counted as existing.
    EXPECT_EQ(preview.total_copied_actions, 13);
    EXPECT_EQ(preview.existing_targets, 10);
    EXPECT_EQ(preview.unchanged_count, 3);
    EXPECT_EQ(preview.rename_candidate_count, 1);
    EXPECT_EQ(preview.collision_count, 6);
    EXPECT_EQ(preview.missing_target_count, 2);
    EXPECT_EQ(preview.outside_root_count, 1);
    const QString shared(REASON_COLLISION_SHARED);
    // The items come in the order of their stored paths, not of their insertion: the ligature copy
    // was inserted after the wide one but is listed before it. The preview marks every copy that
    // shares a safe name, so both "x*.mid" and "x?.mid" are collisions here.
    const std::vector<OrganizedLibraryNamePreviewItem> preview_items{
        {two_blanks, "COLLISION", at("Artist/Song  Title.mid"), at("Artist/Song Title.mid"),
         shared},
        {strasse, "COLLISION", at("Artist/Stra\u00DFe?.mid"), at("Artist/Stra\u00DFe.mid"), shared},
        {star, "COLLISION", at("Artist/x*.mid"), at("Artist/x.mid"), shared},
        {question, "COLLISION", at("Artist/x?.mid"), at("Artist/x.mid"), shared},
        {held, "COLLISION", at("Keep/\uFB01le.mid"), at("Keep/file.mid"), shared},
        {ligature, "WOULD_RENAME", at("Other/\uFB01ne.mid"), at("Other/fine.mid"),
         QString(REASON_PREVIEW_WOULD_RENAME)},
        {wide, "COLLISION", at("Other/\uFF37ide.mid"), at("Other/Wide.mid"),
         QString(REASON_COLLISION_ON_DISK)},
    };
    EXPECT_EQ(preview.examples, preview_items);
    // The blank target sorts before the absolute path, although it was inserted later. Its two
    // blanks are reported as an empty path, with a status of its own that tells it from a file
    // that is not there.
    const std::vector<OrganizedLibraryTargetIssueItem> missing{
        {blank, "MISSING_TARGET_PATH", "", env_.work() + "/sources/Artist - Song.mid",
         QString(REASON_MISSING_TARGET_PATH)},
        {gone, "MISSING_TARGET_FILE", at("Gone/Gone.mid"),
         env_.work() + "/sources/Artist - Song.mid", QString(REASON_MISSING_TARGET_FILE)},
    };
    EXPECT_EQ(preview.missing_target_examples, missing);
    ASSERT_EQ(preview.outside_root_examples.size(), 1u);
    // The folder "organized-old" only begins like the root "organized", so its copy must be
    // reported as outside.
    EXPECT_EQ(preview.outside_root_examples[0].action_id, outside);
    EXPECT_EQ(preview.outside_root_examples[0].reason, QString(REASON_OUTSIDE_ROOT));

    // The plan starts from the same 7 candidates as the preview but gives out names one after
    // another, so a collision can end as a direct rename. It counts 2 direct and 5 with a suffix,
    // against 1 rename and 6 collisions in the preview; the difference is "x*.mid", which gets
    // "x.mid" because it comes first.
    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, root());
    EXPECT_EQ(plan.total_copied_actions, 13);
    EXPECT_EQ(plan.existing_targets, 10);
    EXPECT_EQ(plan.unchanged_count, 3);
    EXPECT_EQ(plan.direct_rename_count, 2);
    EXPECT_EQ(plan.suffix_rename_count, 5);
    EXPECT_EQ(plan.blocked_count, 0);
    EXPECT_EQ(plan.missing_target_examples, missing);
    const QString direct(REASON_PLAN_DIRECT), suffix(REASON_PLAN_SUFFIX);
    const Expected expected[] = {
        // The name is held by the unchanged copy, under case folding too (ß equals ss).
        {two_blanks, "WOULD_RENAME_WITH_SUFFIX", at("Artist/Song  Title.mid"),
         at("Artist/Song Title.mid"), at("Artist/Song Title - normalized 1.mid"), suffix},
        {strasse, "WOULD_RENAME_WITH_SUFFIX", at("Artist/Stra\u00DFe?.mid"),
         at("Artist/Stra\u00DFe.mid"), at("Artist/Stra\u00DFe - normalized 1.mid"), suffix},
        // The first of two copies with one safe name takes it; number 1 is taken on disk.
        {star, "WOULD_RENAME", at("Artist/x*.mid"), at("Artist/x.mid"), at("Artist/x.mid"), direct},
        {question, "WOULD_RENAME_WITH_SUFFIX", at("Artist/x?.mid"), at("Artist/x.mid"),
         at("Artist/x - normalized 2.mid"), suffix},
        // Its own name under folding, but an unchanged copy listed before it keeps that name.
        {held, "WOULD_RENAME_WITH_SUFFIX", at("Keep/\uFB01le.mid"), at("Keep/file.mid"),
         at("Keep/file - normalized 1.mid"), suffix},
        // Its safe name folds to its own name: free for itself.
        {ligature, "WOULD_RENAME", at("Other/\uFB01ne.mid"), at("Other/fine.mid"),
         at("Other/fine.mid"), direct},
        {wide, "WOULD_RENAME_WITH_SUFFIX", at("Other/\uFF37ide.mid"), at("Other/Wide.mid"),
         at("Other/Wide - normalized 1.mid"), suffix},
    };
    ASSERT_EQ(plan.examples.size(), std::size(expected));
    // Compared by position, so the order in which names are given out is checked as well. Another
    // order would hand "x.mid" to the other copy.
    for (size_t i = 0; i < plan.examples.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(plan.examples[i], (OrganizedLibraryRenamePlanItem{
                                        e.action_id, e.status, e.old_path, e.normalized, e.planned,
                                        env_.work() + "/sources/Artist - Song.mid", e.reason}))
            << e.old_path.toStdString();
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(NameNormalizationTest, OnWindowsTheRootIsMatchedWithoutRegardToLetterCase) {
    // The row names the usual root, but its target lies in a folder spelled in capitals. Outside
    // the Windows scope that is another folder, so the copy counts as outside the root.
    const QString id = copy(env_.work() + "/ORGANIZED/A/x?.mid");
    EXPECT_EQ(preview_organized_library_name_normalization(db_, root()).outside_root_count, 1);
    // The override lasts until the end of the test, so the preview above has to run before it.
    const test::PlatformScope windows(Platform::Windows);
    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, root());
    EXPECT_EQ(plan.outside_root_count, 0);
    ASSERT_EQ(plan.examples.size(), 1u);
    EXPECT_EQ(plan.examples[0].action_id, id);
    // The normalized path begins with the root as it was given, not with the capitals of the
    // stored target.
    EXPECT_EQ(plan.examples[0].normalized_path, at("A/x.mid"));
}

TEST_F(NameNormalizationTest, PlanBlocksOnlyTheCandidateThatCannotBePlanned) {
    // Each of these ligatures decomposes into eighteen letters: the safe name is far longer than
    // a file system allows.
    const QString long_name = copy(at("A/" + QString(10, QChar(0xFDFA)) + ".mid"));
    test::write_file(at("A/x.mid"), "not a copy");
    // Together with "x.mid" itself this takes every name the planner may try, so it has to give up
    // on this copy. The test depends on 9999 being the last number tried; if the planner went
    // further, this loop would have to follow.
    for (int n = 1; n <= 9999; ++n)
        test::write_file(at("A/x - normalized %1.mid").arg(n), "");
    const QString no_suffix = copy(at("A/x?.mid"));
    // Sorted after both failing copies, so its direct rename shows that the plan goes on after a
    // blocked item.
    const QString later = copy(at("Z/z?.mid"));

    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, root());
    EXPECT_EQ(plan.blocked_count, 2);
    EXPECT_EQ(plan.direct_rename_count, 1);
    ASSERT_EQ(plan.examples.size(), 3u);
    // The question mark sorts after the "x" of its name, but "x" itself comes well before the
    // ligature, so this copy is listed first although it was inserted second.
    EXPECT_EQ(plan.examples[0].action_id, no_suffix);
    EXPECT_EQ(plan.examples[0].status, "BLOCKED");
    // A blocked item carries its normalized path as the planned one. It is not a name that is free
    // to use, so the status has to be read before the path.
    EXPECT_EQ(plan.examples[0].planned_path, at("A/x.mid"));
    EXPECT_EQ(plan.examples[0].reason,
              "Could not build a safe target path: RuntimeError: No collision-safe suffix path "
              "found for: " +
                  at("A/x.mid"));
    const OrganizedLibraryRenamePlanItem& too_long = plan.examples[1];
    EXPECT_EQ(too_long.action_id, long_name);
    EXPECT_EQ(too_long.status, "BLOCKED");
    EXPECT_EQ(too_long.planned_path, too_long.normalized_path);
    EXPECT_EQ(too_long.reason, "Could not build a safe target path: OSError: [Errno 36] File "
                               "name too long: '" +
                                   too_long.normalized_path + "'");
    EXPECT_EQ(plan.examples[2].action_id, later);
    EXPECT_EQ(plan.examples[2].planned_path, at("Z/z.mid"));

    // The preview does not catch file-system failures: the tab shows them.
    EXPECT_TRUE(failure_of([&] {
                    preview_organized_library_name_normalization(db_, root());
                }).startsWith("OSError: [Errno 36] File name too long"));
}

TEST_F(NameNormalizationTest, ReportsListCountsIssuesAndItems) {
    const QString renamed = copy(at("Artist/Song  Title.mid"));
    copy(at("Artist/Song Title.mid"));
    const QString blank = copy(" ", false, {{"source_path", ""}});
    // There is no such file, yet the copy counts as outside the root and not as missing: the root
    // is checked first. The 4 copies are therefore 1 normalized, 1 collision, 1 missing and 1
    // outside.
    const QString outside = copy("/elsewhere/A/x.mid", false);
    const QString source = env_.work() + "/sources/Artist - Song.mid";
    const QString rule80 = QString(80, '-');

    const QString preview = format_name_normalization_preview_report(
        preview_organized_library_name_normalization(db_, root()));
    // The whole text is compared, so section order, blank lines and the missing line end after the
    // last item are all part of what is checked. Rename examples in the preview show only the old
    // and new path, without an action id.
    EXPECT_EQ(
        preview,
        "Organized Library name normalization and target verification preview\n" +
            QString(80, '=') +
            "\nCopied database actions: 4\nExisting target files: 2\n"
            "Already normalized: 1\nWould rename: 0\nMissing target files: 1\n"
            "Outside configured root: 1\nCollisions needing automatic suffix handling: 1\n\n"
            "Missing target file examples\n" +
            rule80 + "\n[MISSING_TARGET_PATH] " + REASON_MISSING_TARGET_PATH +
            "\nTARGET: (empty target path)\nSOURCE: (unknown source path)\nACTION: " + blank +
            "\n\nOutside configured root examples\n" + rule80 + "\n[OUTSIDE_ROOT] " +
            REASON_OUTSIDE_ROOT + "\nTARGET: /elsewhere/A/x.mid\nSOURCE: " + source +
            "\nACTION: " + outside + "\n\nAutomatic collision-safe apply required\n" + rule80 +
            "\nSome normalized paths would currently collide. A later Apply step must "
            "automatically assign safe suffixes before renaming. No user file action is "
            "needed from this preview.\n\nRename examples\n" +
            rule80 + "\n[COLLISION] " + REASON_COLLISION_SHARED +
            "\nOLD: " + at("Artist/Song  Title.mid") + "\nNEW: " + at("Artist/Song Title.mid"));

    const QString plan = format_name_normalization_apply_plan_report(
        plan_organized_library_name_normalization_apply(db_, root()));
    // The copy shown as a collision in the preview is a planned suffix rename here, so the plan
    // report has a third path, PLANNED, next to the normalized one, and no section on collisions.
    EXPECT_EQ(plan,
              "Organized Library collision-safe apply plan\n" + QString(80, '=') +
                  "\nREAD-ONLY PLAN: no files were renamed and no database rows were changed.\n\n"
                  "Copied database actions: 4\nExisting target files: 2\nAlready normalized: 1\n"
                  "Direct renames planned: 0\nSuffix renames planned: 1\n"
                  "Missing target files: 1\nOutside configured root: 1\n"
                  "Blocked rename plans: 0\n\nMissing target file examples\n" +
                  rule80 + "\n[MISSING_TARGET_PATH] " + REASON_MISSING_TARGET_PATH +
                  "\nTARGET: (empty target path)\nSOURCE: (unknown source path)\nACTION: " + blank +
                  "\n\nOutside configured root examples\n" + rule80 + "\n[OUTSIDE_ROOT] " +
                  REASON_OUTSIDE_ROOT + "\nTARGET: /elsewhere/A/x.mid\nSOURCE: " + source +
                  "\nACTION: " + outside + "\n\nPlanned rename examples\n" + rule80 +
                  "\n[WOULD_RENAME_WITH_SUFFIX] " + REASON_PLAN_SUFFIX + "\nOLD: " +
                  at("Artist/Song  Title.mid") + "\nNORMALIZED: " + at("Artist/Song Title.mid") +
                  "\nPLANNED: " + at("Artist/Song Title - normalized 1.mid") +
                  "\nSOURCE: " + source + "\nACTION: " + renamed + "\n\nNext safe step\n" + rule80 +
                  "\nA later Apply action can use this plan to rename files and update database "
                  "target paths. That Apply action is not part of this read-only planner.");
}

TEST_F(NameNormalizationTest, ExampleListsStopAtTheLimitAndSayHowManyMore) {
    // None of the files is written, so all 45 rows are missing targets and both reports end
    // without a rename.
    for (int n = 0; n < 45; ++n)
        copy(at("Gone/%1.mid").arg(n, 2, 10, QChar('0')), false);
    const OrganizedLibraryNamePreviewResult preview =
        preview_organized_library_name_normalization(db_, root());
    EXPECT_EQ(preview.missing_target_count, 45);
    // The default limit cuts the list at 40 while the count stays at 45, and the report derives "5
    // more" from the two. With the limit of 3 given to the planner below, it says 42.
    EXPECT_EQ(preview.missing_target_examples.size(), 40u);
    EXPECT_TRUE(format_name_normalization_preview_report(preview).endsWith(
        "ACTION: " + preview.missing_target_examples.back().action_id +
        "\n\n... and 5 more not shown in this preview.\n\nNo rename examples to show."));
    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, root(), 3);
    EXPECT_TRUE(format_name_normalization_apply_plan_report(plan).endsWith(
        "\n\n... and 42 more not shown in this plan.\n\nNo rename operations would be planned."));

    const OrganizedLibraryRenamePlanExportResult exported =
        export_name_normalization_apply_plan(db_, root(), env_.work() + "/exports");
    const Json document = read_json_file(exported.json_path);
    // The export is not cut by the limit for display: all 45 items are in the JSON document, and
    // the text file has no line about further ones.
    EXPECT_EQ(document["missing_target_examples"].size(), 45u);
    EXPECT_EQ(document["summary"]["missing_target_files"], 45);
    EXPECT_FALSE(test::read_file(exported.txt_path).contains("more not shown"));
}

TEST_F(NameNormalizationTest, CopiesMadeByThePlannerAndExecutorFollowTheRule) {
    const QString sources = env_.work() + "/sources";
    for (const QString name : {"one.mid", "two.kar", "three.mid"})
        test::write_file(sources + "/" + name, ("MThd " + name).toUtf8());
    // Four files are indexed now, with the one from the fixture. Only the two corrected below are
    // copied by the first job, as the count of 2 shows.
    ScanIngestService(db_).ingest_directory(sources);
    ManualCorrectionsService corrections(db_);
    ASSERT_TRUE(
        corrections
            .save_manual_correction_for_path(sources + "/one.mid", "The Band", "It\u2019s  Late?")
            .success);
    ASSERT_TRUE(
        corrections.save_manual_correction_for_path(sources + "/two.kar", "AC/DC", "Thunder")
            .success);
    // Below the home folder, so that the same root can later be given as "~/Organized" while the
    // rows hold the full path.
    const QString library = env_.home() + "/Organized";
    ManualPlanRequest request;
    request.organized_root = library;
    const QString job = plan_library_organizer_job(db_, request).job_id;
    ASSERT_EQ(execute_planned_copy_actions(db_, job).copied_count, 2);
    // Planned but never executed: not a copy.
    ASSERT_TRUE(
        corrections.save_manual_correction_for_path(sources + "/three.mid", "Someone", "Else")
            .success);
    // The two files already copied are not planned again, so only the new correction counts. Its
    // row is planned but not copied and must stay out of the results below.
    ASSERT_EQ(plan_library_organizer_job(db_, request).planned_count, 1);

    const OrganizedLibraryNamePreviewResult preview =
        preview_organized_library_name_normalization(db_, "~/Organized");
    EXPECT_EQ(preview.total_copied_actions, 2);
    // Links the two sides: names built by the copy planner must come out of the normalization
    // unchanged. If the rules for safe names drift apart, fresh copies turn up here as renames.
    EXPECT_EQ(preview.unchanged_count, 2);
    EXPECT_TRUE(preview.examples.empty());

    // The slash in "AC/DC" became a blank in both folder and file name. The assertion fails if the
    // executor wrote the copy anywhere else, and removing it turns an unchanged copy into a
    // missing one.
    ASSERT_TRUE(QFile::remove(library + "/AC DC/AC DC - Thunder.kar"));
    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, "~/Organized/");
    EXPECT_EQ(plan.existing_targets, 1);
    EXPECT_EQ(plan.unchanged_count, 1);
    ASSERT_EQ(plan.missing_target_examples.size(), 1u);
    EXPECT_EQ(plan.missing_target_examples[0].target_path, library + "/AC DC/AC DC - Thunder.kar");
    EXPECT_EQ(plan.missing_target_examples[0].source_path, sources + "/two.kar");
}

TEST_F(NameNormalizationTest, ExportWritesTheWholePlanIntoANewFolderEachTime) {
    const QDateTime when(QDate(2024, 5, 1), QTime(14, 30, 0), QTimeZone::utc());
    // The clock is replaced for the whole process, so it has to be put back after the export. The
    // fixed moment is in UTC but the folder name uses local time, so the stamp is converted and
    // the test does not depend on the time zone.
    set_clock_for_tests([when] { return when; });
    const QString stamp = when.toLocalTime().toString("yyyyMMdd-HHmmss");
    const QString quoted = copy(at("Artist/say \"hi\".mid"));
    const QString tabbed = copy(at("Artist/tab\there.mid"));
    copy(at("Gone/Gone.mid"), false);
    const QString root_as_given = root() + "/";

    // The blanks around the folder are removed and "~" is expanded for the files on disk. The JSON
    // document keeps the trimmed but unexpanded "~/exports", and the organized root exactly as
    // given, with its trailing separator.
    const OrganizedLibraryRenamePlanExportResult exported =
        export_name_normalization_apply_plan(db_, root_as_given, "  ~/exports ");
    set_clock_for_tests(nullptr);
    const QString folder = env_.home() +
                           "/exports/organized_library_maintenance/organized-library-apply-plan-" +
                           stamp;
    EXPECT_EQ(exported.output_directory, folder);
    const QString base = folder + "/organized-library-apply-plan-" + stamp;
    EXPECT_EQ(exported.txt_path, base + ".txt");
    EXPECT_EQ(exported.tsv_path, base + ".tsv");
    EXPECT_EQ(exported.json_path, base + ".json");
    EXPECT_EQ(exported.planned_item_count, 2);
    EXPECT_EQ(exported.direct_rename_count, 2);
    EXPECT_EQ(exported.suffix_rename_count, 0);
    EXPECT_EQ(exported.blocked_count, 0);
    // Hidden entries are listed too, so a temporary file left behind would be noticed. The names
    // come sorted, hence json, tsv, txt.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({QFileInfo(base).fileName() + ".json", QFileInfo(base).fileName() + ".tsv",
                     QFileInfo(base).fileName() + ".txt"}));

    const OrganizedLibraryRenamePlanResult plan =
        plan_organized_library_name_normalization_apply(db_, root());
    // The plan is built again after the export and must give the same text, apart from the line
    // end added to the file.
    EXPECT_EQ(test::read_file(exported.txt_path),
              (format_name_normalization_apply_plan_report(plan) + "\n").toUtf8());

    const QStringList rows = QString::fromUtf8(test::read_file(exported.tsv_path)).split("\r\n");
    ASSERT_EQ(rows.size(), 4); // header, two items, and the empty rest after the last row end
    EXPECT_EQ(rows[0], "status\taction_id\told_path\tnormalized_path\tplanned_path\tsource_path\t"
                       "reason");
    const QString source = env_.work() + "/sources/Artist - Song.mid";
    // A field with double quotes is enclosed in quotes and its own quotes are doubled, so "say
    // "hi".mid" is written with ""hi"". Fields without them stay bare.
    EXPECT_EQ(rows[1].split('\t'),
              QStringList({"WOULD_RENAME", quoted, "\"" + at("Artist/say \"\"hi\"\".mid") + "\"",
                           at("Artist/say hi.mid"), at("Artist/say hi.mid"), source,
                           QString(REASON_PLAN_DIRECT)}));
    // A tab inside a path would add a column, so it is written as a blank. In this row the old and
    // the new path therefore look the same; the JSON document keeps the real tab.
    EXPECT_EQ(
        rows[2].split('\t'),
        QStringList({"WOULD_RENAME", tabbed, at("Artist/tab here.mid"), at("Artist/tab here.mid"),
                     at("Artist/tab here.mid"), source, QString(REASON_PLAN_DIRECT)}));
    EXPECT_TRUE(rows[3].isEmpty());

    const QByteArray json_bytes = test::read_file(exported.json_path);
    EXPECT_TRUE(json_bytes.endsWith("]\n}\n"));
    EXPECT_TRUE(json_bytes.contains("\n    \"outside_root_examples\": []\n"));
    const Json document = parse_json(json_bytes);
    QStringList keys;
    for (const auto& [key, value] : document.items())
        keys << QString::fromStdString(key);
    // The keys are compared in document order, which is not alphabetical, so the JSON type has to
    // keep the order of insertion.
    EXPECT_EQ(keys,
              QStringList({"schema", "generated_at", "organized_root", "output_root", "summary",
                           "planned_items", "missing_target_examples", "outside_root_examples"}));
    EXPECT_EQ(document["schema"], "kestrowyn_organized_library_apply_plan_v1");
    EXPECT_EQ(json_string(document["generated_at"]), stamp);
    EXPECT_EQ(json_string(document["organized_root"]), root_as_given);
    EXPECT_EQ(document["output_root"], "~/exports");
    EXPECT_EQ(document["summary"].dump(),
              R"({"total_copied_actions":3,"existing_targets":2,"already_normalized":0,)"
              R"("direct_renames_planned":2,"suffix_renames_planned":0,"missing_target_files":1,)"
              R"("outside_configured_root":0,"blocked_rename_plans":0})");
    ASSERT_EQ(document["planned_items"].size(), 2u);
    EXPECT_EQ(document["planned_items"][1].dump(),
              Json({{"action_id", tabbed.toStdString()},
                    {"status", "WOULD_RENAME"},
                    {"old_path", at("Artist/tab\there.mid").toStdString()},
                    {"normalized_path", at("Artist/tab here.mid").toStdString()},
                    {"planned_path", at("Artist/tab here.mid").toStdString()},
                    {"source_path", source.toStdString()},
                    {"reason", REASON_PLAN_DIRECT.data()}})
                  .dump());
    ASSERT_EQ(document["missing_target_examples"].size(), 1u);
    EXPECT_EQ(document["missing_target_examples"][0]["status"], "MISSING_TARGET_FILE");
    EXPECT_EQ(json_string(document["missing_target_examples"][0]["target_path"]),
              at("Gone/Gone.mid"));

    // The same second again: a folder of its own, the first export untouched.
    const QByteArray first_json = test::read_file(exported.json_path);
    set_clock_for_tests([when] { return when; });
    const OrganizedLibraryRenamePlanExportResult again =
        export_name_normalization_apply_plan(db_, root(), env_.home() + "/exports");
    set_clock_for_tests(nullptr);
    // The number goes to the folder alone: the files in it keep the base name without "-2".
    EXPECT_EQ(again.output_directory, folder + "-2");
    EXPECT_EQ(again.json_path, folder + "-2/organized-library-apply-plan-" + stamp + ".json");
    EXPECT_EQ(test::read_file(exported.json_path), first_json);
}

// On a full disk the export fails and takes back what it made, and only that: every folder that
// was there before stays, also an output root or an export folder of its own.
TEST_F(NameNormalizationTest, AnExportThatFailsOnAFullDiskLeavesNothingOfItsOwn) {
    const QString disk = env_.work() + "/full";
    const test::SmallTmpfs tmpfs(disk, "256k");
    if (!tmpfs.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // These folders are made before the disk is filled. They give the loop below its cases: an
    // output root with nothing in it, one that already holds an earlier export, and, with the last
    // entry, one whose parent does not exist either. The disk itself is the first case.
    QDir().mkpath(disk + "/root_only");
    QDir().mkpath(disk + "/earlier/organized_library_maintenance/organized-library-apply-plan-1");
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // QFile buffers its writes, so a full disk may show only when the buffer is flushed. The loop
    // ends at the first block that cannot be written or flushed.
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();
    const auto entries = [&] {
        QStringList found;
        QDirIterator it(disk, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    };
    const QStringList before = entries();
    for (const QString& output_root :
         {disk, disk + "/root_only", disk + "/earlier", disk + "/missing/below"}) {
        SCOPED_TRACE(output_root.toStdString());
        EXPECT_TRUE(failure_of([&] {
                        export_name_normalization_apply_plan(db_, root(), output_root);
                    }).startsWith("OSError: [Errno 28] No space left on device: "));
        // Checked after each output root, so a folder left by one failed export is reported under
        // its own trace and not under a later one.
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(NameNormalizationTest, WithoutCopiesEverythingIsEmptyButStillWritten) {
    // Blanks and tabs alone count as no folder at all, and the export refuses them with an error.
    EXPECT_EQ(failure_of([&] { export_name_normalization_apply_plan(db_, root(), " \t "); }),
              "ValueError: Maintenance export folder is empty.");

    // Both reports have these three lines in the same order; only the line after them tells the
    // preview from the plan.
    const QString zero_counts = "Copied database actions: 0\nExisting target files: 0\n"
                                "Already normalized: 0\n";
    const QString preview = format_name_normalization_preview_report(
        preview_organized_library_name_normalization(db_, root()));
    EXPECT_TRUE(preview.contains(zero_counts + "Would rename: 0\n"));
    EXPECT_TRUE(preview.endsWith("Collisions needing automatic suffix handling: 0\n\n"
                                 "No rename examples to show."));
    const QString plan = format_name_normalization_apply_plan_report(
        plan_organized_library_name_normalization_apply(db_, root()));
    EXPECT_TRUE(plan.contains(zero_counts + "Direct renames planned: 0\n"));
    EXPECT_TRUE(plan.endsWith("Blocked rename plans: 0\n\nNo rename operations would be planned."));

    const OrganizedLibraryRenamePlanExportResult exported =
        export_name_normalization_apply_plan(db_, root(), env_.work() + "/exports");
    EXPECT_EQ(exported.planned_item_count, 0);
    // With no items the TSV file is still written and consists of the header row with its line
    // end.
    EXPECT_EQ(
        test::read_file(exported.tsv_path),
        "status\taction_id\told_path\tnormalized_path\tplanned_path\tsource_path\treason\r\n");
    const QByteArray json = test::read_file(exported.json_path);
    // The lists are present and empty, not left out, so a reader of the document can rely on the
    // three keys.
    for (const char* list : {"planned_items", "missing_target_examples", "outside_root_examples"})
        EXPECT_TRUE(json.contains("\"" + QByteArray(list) + "\": []")) << list;
    EXPECT_EQ(read_json_file(exported.json_path)["summary"]["total_copied_actions"], 0);
}
