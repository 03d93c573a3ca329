/*
 * Runs the move of verified sources into the MIDI Archive, and the listing and deletion of
 * archived files, against real folders and a real database. A typical test creates sources with
 * copied(), changes the disk or the database to set up one situation, runs archive_all() and then
 * compares both the folders and the records, since a file and its record must tell the same story.
 * Situations that ordinary files cannot produce come from tmpfs mounts, a held database lock, a
 * hook after hashing, or a thread of name swaps. Such state must be read before it is undone and
 * undone before an assertion can leave the test.
 */
#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/organizer/archive_files.h"
#include "app/organizer/source_archive.h"
#include "app/source/hash_service.h"
#include "organizer/source_archive_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace vq;
using namespace vq::test;

TEST_F(SourceArchiveTest, VerifiedSourcesMoveKeepingTheirPlaceAndNumberedNames) {
    copied({{"Pop/A/song.mid", "Band", "Song"}, {"Pop/A/tune.mid", "Band", "Tune"}});
    vq::test::write_file(archive() + "/Pop/A/tune.mid", "already there");
    vq::test::write_file(archive() + "/Pop/A/tune (1).mid", "already there too");
    // Read before the run, because the move takes the source away and leaves nothing to compare
    // with.
    const QByteArray song = vq::test::read_file(source() + "/Pop/A/song.mid");

    ASSERT_EQ(get_verified_source_archive_candidates(db_).size(), 2u);
    const SourceArchiveResult result = archive_all(archive());
    EXPECT_EQ(result.archived_count, 2);
    EXPECT_EQ(result.total_candidates, 2);
    EXPECT_EQ(files_below(archive()), (QStringList{"Pop/A/song.mid", "Pop/A/tune (1).mid",
                                                   "Pop/A/tune (2).mid", "Pop/A/tune.mid"}));
    EXPECT_EQ(vq::test::read_file(archive() + "/Pop/A/song.mid"), song);
    EXPECT_TRUE(files_below(source()).isEmpty());
    EXPECT_EQ(records(), (QStringList{MOVED, MOVED}));
    // The outcome is kept in two places: the archive record checked above and the status of the
    // copy action itself. Both have to change for the source to count as archived.
    const int archived_actions = db_.session_scope([](Session& s) {
        return s
            .scalar("SELECT count(*) FROM library_organizer_actions WHERE status = "
                    "'SOURCE_ARCHIVED'")
            .toInt();
    });
    EXPECT_EQ(archived_actions, 2);
    const auto found =
        find_archived_source_action_for_source_path(db_, source() + "/Pop/A/song.mid");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->archive_path, archive() + "/Pop/A/song.mid");
    EXPECT_TRUE(get_verified_source_archive_candidates(db_).empty());
    // A blank path is answered with no match instead of an error.
    EXPECT_FALSE(find_archived_source_action_for_source_path(db_, "  "));
}

// Two copy actions can name the same source. The first one handled moves the file, so the second
// finds nothing at the path; that counts as skipped, not failed, and also ends its time as a
// candidate.
TEST_F(SourceArchiveTest, SecondCopyOfOneSourceFindsItGone) {
    copied({{"twice.mid", "Band", "Twice"}});
    // A second verified copy of the same source, in another job.
    const QVariantMap twice = test::indexed_file(db_, source() + "/twice.mid");
    // The second library copy gets the same bytes as the source, so it is a candidate in its own
    // right and the list grows to two.
    test::insert_verified_copy(db_, test::insert_organizer_job(db_), twice.value("id").toString(),
                               library() + "/other/Band - Twice.mid",
                               vq::test::read_file(source() + "/twice.mid"));
    ASSERT_EQ(get_verified_source_archive_candidates(db_).size(), 2u);

    const SourceArchiveResult result = archive_all(archive());
    EXPECT_EQ(result.archived_count, 1);
    EXPECT_EQ(result.skipped_count, 1);
    EXPECT_EQ(files_below(archive()), QStringList{"twice.mid"});
    EXPECT_EQ(records(),
              (QStringList{MOVED, "SKIPPED_SOURCE_MISSING: Source file no longer exists."}));
    EXPECT_TRUE(get_verified_source_archive_candidates(db_).empty());
}

// Size alone cannot reveal this change, so the run has to compare content. The changed source
// stays where it is and the archive stays empty.
TEST_F(SourceArchiveTest, SourceChangedSinceItsCopyIsNeverMoved) {
    copied({{"kept.mid", "Band", "Kept"}});
    // Same size, other bytes: the copy still verifies, the source does not.
    vq::test::write_file(source() + "/kept.mid", "MThd kept.miX");
    const SourceArchiveResult result = archive_all(archive());
    EXPECT_EQ(result.failed_count, 1);
    EXPECT_EQ(records(), QStringList{"FAILED: Source file changed after its verified copy was "
                                     "made. Nothing was moved."});
    EXPECT_EQ(vq::test::read_file(source() + "/kept.mid"), "MThd kept.miX");
    EXPECT_TRUE(files_below(archive()).isEmpty());
}

// Three sources with a limit of 2 need two runs, 2 and then 1. If sources archived earlier used up
// the limit, the second run would pick the first two again and archive 0.
TEST_F(SourceArchiveTest, LimitCountsOnlyWhatCanStillBeArchived) {
    copied({{"1.mid", "Band", "One"}, {"2.mid", "Band", "Two"}, {"3.mid", "Band", "Three"}});
    EXPECT_EQ(archive_all(archive(), 2).archived_count, 2);
    EXPECT_EQ(archive_all(archive(), 2).archived_count, 1);
}

TEST_F(SourceArchiveTest, ArchiveFolderOverlappingSourceOrLibraryIsRefused) {
    copied({{"a.mid", "Band", "Alpha"}});
    // The roots are the source itself, a folder inside it, the work folder around the test
    // folders, and a folder inside the library. Overlap is refused in either direction, whether
    // the archive would lie inside or outside the other folder.
    for (const QString& root : {source(), source() + "/archive", env_.work(), library() + "/x"}) {
        EXPECT_TRUE(
            error_of([&] { archive_all(root); }).startsWith("ValueError: The MIDI Archive "))
            << root.toStdString();
        // Listing applies the same check, with the folders to compare against handed in by the
        // caller.
        EXPECT_TRUE(
            error_of([&] { list_midi_archive_files(root, folders()); }).startsWith("ValueError"));
    }
    // Two spaces count as empty and get a message of their own, before overlap comes into
    // question.
    EXPECT_EQ(error_of([&] { archive_all("  "); }), "ValueError: archive_root must not be empty.");
    // The refusal comes before the first record and the first move, so neither the table nor the
    // source folder shows a trace of it.
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(files_below(source()), QStringList{"a.mid"});
}

// A record that cannot be written takes the file back: no source leaves without its record.
TEST_F(SourceArchiveTest, FailedRecordMovesTheFileBack) {
    copied({{"locked.mid", "Band", "Locked"}});
    Connection writer(db_.database_path());
    // An immediate transaction on a second connection holds SQLite's write lock. The run can still
    // read its candidates, but its own writes fail with an OperationalError, which reaches the
    // caller instead of becoming a FAILED record.
    writer.begin_immediate();
    EXPECT_TRUE(error_of([&] { archive_all(archive()); }).startsWith("OperationalError"));
    writer.rollback();
    EXPECT_EQ(files_below(source()), QStringList{"locked.mid"});
    EXPECT_TRUE(files_below(archive()).isEmpty());
}

// A rename cannot cross file systems, so here the file has to be copied, checked and only then
// removed at the source. The result must look the same as after a plain rename: same place, same
// bytes, same record.
TEST_F(SourceArchiveTest, AcrossFileSystemsTheCopyIsProvenBeforeTheSourceGoes) {
    copied({{"Rock/far.mid", "Band", "Far"}});
    const QByteArray far = vq::test::read_file(source() + "/Rock/far.mid");
    QDir().mkpath(archive());
    // Mounted over the existing archive folder, which is why mkpath comes first. Without the right
    // to mount there is no second file system to test with, so the test is skipped.
    if (::mount("tmpfs", QFile::encodeName(archive()).constData(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const SourceArchiveResult result = archive_all(archive());
    // Names and bytes are read while the tmpfs is mounted. After the unmount the path shows the
    // empty folder beneath, and the checks would see no archived file.
    const QStringList archived = files_below(archive());
    const QByteArray bytes = vq::test::read_file(archive() + "/Rock/far.mid");
    ::umount2(QFile::encodeName(archive()).constData(), MNT_DETACH);
    EXPECT_EQ(result.archived_count, 1);
    EXPECT_EQ(archived, QStringList{"Rock/far.mid"});
    EXPECT_EQ(bytes, far);
    EXPECT_TRUE(files_below(source()).isEmpty());
    EXPECT_EQ(records(), QStringList{MOVED});
}

TEST_F(SourceArchiveTest, FullArchiveFileSystemLeavesTheSourceAndNoTemporaryFile) {
    // 400,000 bytes cannot fit in the 128k tmpfs (131,072 bytes), so the copy runs out of space
    // partway through.
    vq::test::write_file(source() + "/huge.mid", QByteArray(400000, 'h'));
    vq::test::copy_into_library(db_, source(), library(), {{"huge.mid", "Band", "Huge"}});
    QDir().mkpath(archive());
    if (::mount("tmpfs", QFile::encodeName(archive()).constData(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const SourceArchiveResult result = archive_all(archive());
    // Looks for leftovers as well as for the finished file: a partly written temporary copy would
    // show up in this list.
    const QStringList left = files_below(archive());
    ::umount2(QFile::encodeName(archive()).constData(), MNT_DETACH);
    EXPECT_EQ(result.failed_count, 1);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    EXPECT_EQ(vq::test::read_file(source() + "/huge.mid"), QByteArray(400000, 'h'));
    // Errno 28 is ENOSPC, no space left on the device. The record passes on the system's own
    // reason.
    EXPECT_TRUE(records().value(0).startsWith("FAILED: OSError: [Errno 28]"))
        << records().value(0).toStdString();
}

// Listing and deletion have to agree on what belongs to the archive. The link lies in the folder
// but is neither listed nor deletable, because its target is outside.
TEST_F(SourceArchiveTest, ListingAndDeletionStayInsideTheArchive) {
    const QString outside = vq::test::write_file(env_.work() + "/outside.mid", "keep me");
    vq::test::write_file(archive() + "/Pop/B.MID", "bbbb");
    vq::test::write_file(archive() + "/a.txt", "notes");
    vq::test::write_file(archive() + "/c.mid", "cc");
    ASSERT_EQ(QFile::link(outside, archive() + "/link.mid"), true);

    QStringList listed;
    for (const MidiArchiveFileRecord& file : list_midi_archive_files(archive(), folders()))
        listed << file.relative_path + "|" + file.extension + "|" + file.relative_folder + "|" +
                      QString::number(file.size_bytes);
    // The order ignores letter case: plain byte order would put Pop/B.MID first, as P sorts before
    // a. The extension is given in lower case, and the folder is empty for files at the top.
    EXPECT_EQ(listed, (QStringList{"a.txt|.txt||5", "c.mid|.mid||2", "Pop/B.MID|.mid|Pop|4"}));

    const ArchiveDeleteResult result = delete_selected_midi_archive_files(
        db_, archive(),
        {archive() + "/Pop/B.MID", archive() + "/link.mid", outside, archive() + "/../outside.mid",
         archive() + "/gone.mid", archive() + "/c.mid"},
        folders());
    // Of six requests, Pop/B.MID (4 bytes) and c.mid (2 bytes) are deleted, which gives 2 files
    // and 6 bytes. The link, the outside path, the path with ".." and the missing file make up the
    // 4 skipped.
    EXPECT_EQ(result.requested_count, 6);
    EXPECT_EQ(result.deleted_count, 2);
    EXPECT_EQ(result.skipped_count, 4);
    EXPECT_EQ(result.total_size_bytes, 6);
    EXPECT_EQ(vq::test::read_file(outside), "keep me");
    // Refusing the link means leaving the link itself in place too, not just its target.
    EXPECT_TRUE(QFileInfo(archive() + "/link.mid").isSymLink());
    EXPECT_EQ(files_below(archive()), (QStringList{"a.txt", "link.mid"}));
    QStringList statuses;
    for (const SqlRow& row : db_.session_scope([](Session& s) {
             return s.execute("SELECT status, relative_path, size_bytes FROM "
                              "library_organizer_archive_file_delete_actions ORDER BY rowid");
         }))
        statuses << row.at(0).toString() + " " + row.at(1).toString() + " " + row.at(2).toString();
    // Rows follow the order of the requests. A rejected path is recorded without relative path or
    // size, a missing file with its path but no size.
    EXPECT_EQ(statuses, (QStringList{"DELETED Pop/B.MID 4", "REJECTED_OUTSIDE_ARCHIVE  ",
                                     "REJECTED_OUTSIDE_ARCHIVE  ", "REJECTED_OUTSIDE_ARCHIVE  ",
                                     "SKIPPED_MISSING gone.mid ", "DELETED c.mid 2"}));
    // Unlike archive_all() with a blank root, listing an empty root gives an empty list and does
    // not throw.
    EXPECT_TRUE(list_midi_archive_files("", folders()).empty());
}

// A folder of the archive, or the archive folder itself, swapped for a link to an outside folder
// while a deletion runs: every request (2,000 tries) either deletes inside the archive or is
// refused; nothing outside goes.
TEST_F(SourceArchiveTest, DeletionNeverFollowsAFolderSwappedForALink) {
    const int count = 2000;
    const QString outside = env_.work() + "/outside";
    // A real folder and a link to the outside folder, whose names are exchanged during the
    // deletion.
    struct Swap {
        QString folder;
        QString link;
    };
    // The second link lies beside the archive, not in it, because a link inside would move along
    // with the folder it is to be swapped with.
    for (const Swap& swap :
         {Swap{archive() + "/sub", archive() + "/swap"}, Swap{archive(), env_.work() + "/swap"}}) {
        SCOPED_TRACE(swap.folder.toStdString());
        QDir(archive()).removeRecursively();
        QDir(outside).removeRecursively();
        // The count of DELETED rows at the end covers the whole table, so rows of the first round
        // would spoil the second.
        db_.session_scope(
            [](Session& s) { s.run("DELETE FROM library_organizer_archive_file_delete_actions"); });
        QStringList requested;
        for (int i = 0; i < count; ++i) {
            // Padded to four digits, so 7 gives f0007.mid. The same names exist inside and
            // outside, so a request that went through the link would find a file to delete there.
            const QString name = QStringLiteral("f%1.mid").arg(i, 4, 10, QChar(u'0'));
            vq::test::write_file(swap.folder + "/" + name, "inside");
            vq::test::write_file(outside + "/" + name, "outside");
            requested << swap.folder + "/" + name;
        }
        ASSERT_TRUE(QFile::link(outside, swap.link));
        ArchiveDeleteResult result;
        int swaps = 0;
        {
            // The inner block ends the swapper before the folders are counted. Counting while
            // names still change could take the outside folder for the archive.
            const NameSwapper swapper(swap.folder, swap.link);
            result = delete_selected_midi_archive_files(db_, archive(), requested, folders());
            swaps = swapper.swaps();
        }
        // Without at least one swap the deletion met no race, and the checks below would prove
        // nothing.
        EXPECT_GT(swaps, 0);
        ASSERT_TRUE(QFileInfo(swap.link).isSymLink());
        EXPECT_EQ(count - files_in(outside), 0)
            << "outside files removed in " << count << " tries, " << swaps << " swaps";
        // The reported number must match what is gone from the real folder. If 500 of the 2,000
        // files are left, deleted_count has to be 1,500, and the table must hold as many DELETED
        // rows.
        EXPECT_EQ(result.deleted_count, count - files_in(swap.folder));
        EXPECT_EQ(scalar_int(db_, "SELECT count(*) FROM "
                                  "library_organizer_archive_file_delete_actions WHERE status = "
                                  "'DELETED'"),
                  result.deleted_count);
    }
}

// An archive folder that is itself a link when a deletion starts is not followed: nothing is
// deleted, there or anywhere.
TEST_F(SourceArchiveTest, DeletionNeverFollowsAnArchiveFolderThatIsALink) {
    const QString elsewhere = env_.work() + "/elsewhere";
    vq::test::write_file(elsewhere + "/song.mid", "elsewhere");
    // The real folder has to go first, since a link cannot be created under a name that is in use.
    QDir(archive()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, archive()));
    const ArchiveDeleteResult result =
        delete_selected_midi_archive_files(db_, archive(), {archive() + "/song.mid"}, folders());
    EXPECT_EQ(result.deleted_count, 0);
    EXPECT_TRUE(QFile::exists(elsewhere + "/song.mid"));
}

// A folder of the archive that is a link elsewhere is never a way out of it: the source stays
// and the record says why; the other sources move as usual.
TEST_F(SourceArchiveTest, ArchiveFolderThatLinksOutsideIsRefused) {
    // One source for each kind of target folder: Band 00 is a link to the outside, Band 01 does
    // not exist yet, and Band 02 is a plain file. Only Band 01 can take its source, hence 1
    // archived and 2 failed.
    copied({{"Band 00/a.mid", "Band", "Alpha"},
            {"Band 01/b.mid", "Band", "Beta"},
            {"Band 02/c.mid", "Band", "Gamma"}});
    const QString outside = env_.work() + "/outside";
    QDir().mkpath(outside);
    QDir().mkpath(archive());
    ASSERT_TRUE(QFile::link(outside, archive() + "/Band 00"));
    // A plain file where a folder belongs leads nowhere: refused, and said so.
    vq::test::write_file(archive() + "/Band 02", "a file");

    const SourceArchiveResult result = archive_all(archive());
    EXPECT_EQ(result.archived_count, 1);
    EXPECT_EQ(result.failed_count, 2);
    EXPECT_EQ(files_in(outside), 0);
    EXPECT_EQ(files_below(source()), (QStringList{"Band 00/a.mid", "Band 02/c.mid"}));
    EXPECT_TRUE(records().contains("FAILED: NotADirectoryError: [Errno 20] Not a directory: '" +
                                   archive() + "/Band 02'"))
        << records().join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(archive() + "/Band 01/b.mid"));
    EXPECT_TRUE(records().contains("FAILED: The archive folder " + archive() +
                                   "/Band 00 leads outside the MIDI Archive through a link. The "
                                   "source was left in place."))
        << records().join("\n").toStdString();
}

// A source on a read-only file system cannot leave it: its archive copy is taken back, the
// record says FAILED with the system's reason, and it stays a candidate.
TEST_F(SourceArchiveTest, SourceThatCannotBeRemovedIsNotArchived) {
    // The tmpfs must be mounted before copied() writes the sources, or it would hide them. It also
    // puts source and archive on different file systems, so the archive copy exists before the
    // removal of the source fails.
    QDir().mkpath(source());
    if (::mount("tmpfs", QFile::encodeName(source()).constData(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    copied({{"Rock/stuck.mid", "Band", "Stuck"}});
    // The result is kept and asserted only after the unmount. An ASSERT here would leave the test
    // at once, with the tmpfs still mounted.
    const int remounted = ::mount("tmpfs", QFile::encodeName(source()).constData(), "tmpfs",
                                  MS_REMOUNT | MS_RDONLY, "size=128k");
    const SourceArchiveResult result = archive_all(archive());
    // Files and candidates are both read before the unmount, while the source path still shows the
    // stuck file.
    const QStringList sources = files_below(source());
    const size_t candidates = get_verified_source_archive_candidates(db_).size();
    ::umount2(QFile::encodeName(source()).constData(), MNT_DETACH);
    ASSERT_EQ(remounted, 0);
    EXPECT_EQ(result.archived_count, 0);
    EXPECT_EQ(result.failed_count, 1);
    EXPECT_EQ(sources, QStringList{"Rock/stuck.mid"});
    EXPECT_TRUE(files_below(archive()).isEmpty())
        << files_below(archive()).join(", ").toStdString();
    EXPECT_TRUE(records().value(0).startsWith("FAILED: The source file could not be removed"))
        << records().value(0).toStdString();
    EXPECT_TRUE(records().value(0).contains("Read-only file system"));
    EXPECT_EQ(candidates, 1u);
    EXPECT_EQ(scalar_int(db_, "SELECT count(*) FROM library_organizer_actions WHERE status = "
                              "'SOURCE_ARCHIVED'"),
              0);
}

// A run killed after recording where a source goes and before recording its outcome: the next
// run settles it from the disk, so every source is at its path or recorded at its archive path,
// and no second copy is made.
TEST_F(SourceArchiveTest, NextRunSettlesAMoveThatAKillLeftUnrecorded) {
    // The three places a kill can leave the file: only in the archive, in both folders, or only at
    // the source.
    enum class Left { Moved, CopiedBesideSource, NotMoved };
    for (const Left left : {Left::Moved, Left::CopiedBesideSource, Left::NotMoved}) {
        SCOPED_TRACE(int(left));
        start_afresh();
        copied({{"Pop/song.mid", "Band", "Song"}});
        const QString in_source = source() + "/Pop/song.mid";
        const QString in_archive = archive() + "/Pop/song.mid";
        ASSERT_EQ(archive_all(archive()).archived_count, 1);
        // What the kill left: the intent is the action's last record, the outcome is missing.
        db_.session_scope([](Session& s) {
            // The MOVING row is kept as the intent. Setting the action back to COPIED as well is
            // needed, or it would still say that its source had been archived.
            s.run("DELETE FROM library_organizer_source_archive_actions WHERE status <> 'MOVING'");
            s.run("UPDATE library_organizer_actions SET status = 'COPIED'");
        });
        if (left == Left::CopiedBesideSource) {
            ASSERT_TRUE(QFile::copy(in_archive, in_source));
        } else if (left == Left::NotMoved) {
            ASSERT_TRUE(QFile::rename(in_archive, in_source));
        }

        const SourceArchiveResult run = archive_all(archive());
        // With the file in both folders, a move that ignored the earlier copy would add song
        // (1).mid. A single song.mid shows that the old copy was dealt with first.
        EXPECT_EQ(files_below(archive()), QStringList{"Pop/song.mid"});
        EXPECT_TRUE(files_below(source()).isEmpty());
        const auto found = find_archived_source_action_for_source_path(db_, in_source);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->archive_path, in_archive);
        // A finished move only gets its missing record, so the run archives 0 itself. In the other
        // two cases the source is still at its path and is moved by this run, which counts 1.
        EXPECT_EQ(run.archived_count, left == Left::Moved ? 0 : 1);
        // Exactly one ARCHIVED row: settling the old intent and moving the source must not both
        // record a success.
        EXPECT_EQ(scalar_int(db_, "SELECT count(*) FROM library_organizer_source_archive_actions "
                                  "WHERE status = 'ARCHIVED'"),
                  1);
        EXPECT_EQ(scalar_int(db_, "SELECT count(*) FROM library_organizer_actions WHERE status = "
                                  "'SOURCE_ARCHIVED'"),
                  1);
    }
}

// The same while the archive run moves sources: an archive folder swapped for a link to an
// outside folder never receives a source through the link.
TEST_F(SourceArchiveTest, ArchivingNeverFollowsAFolderSwappedForALink) {
    // Two hundred separate moves into one folder give the swaps many chances to fall in the middle
    // of a move.
    std::vector<std::tuple<QString, QString, QString>> files;
    for (int i = 0; i < 200; ++i)
        files.emplace_back(QStringLiteral("Band/%1.mid").arg(i), "Band",
                           QStringLiteral("Song %1").arg(i));
    copied(files);
    const QString outside = env_.work() + "/outside";
    QDir().mkpath(outside);
    QDir().mkpath(archive() + "/Band");
    ASSERT_TRUE(QFile::link(outside, archive() + "/swap"));
    SourceArchiveResult result;
    int swaps = 0;
    {
        // The swapper lives only for the run, so the counts below see the folder and the link at
        // rest.
        const NameSwapper swapper(archive() + "/Band", archive() + "/swap");
        result = archive_all(archive());
        swaps = swapper.swaps();
    }
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(files_in(outside), 0) << "sources moved outside in 200 tries, " << swaps << " swaps";
    EXPECT_EQ(result.archived_count, files_in(archive() + "/Band"));
    // The two sums together account for the 200 files: what was not archived is still at the
    // source, and was counted as failed. With 150 archived, 50 must remain and 50 must have
    // failed.
    EXPECT_EQ(result.archived_count + files_in(source() + "/Band"), 200);
    EXPECT_EQ(result.archived_count + result.failed_count, 200);
}

// The file that moves is the file whose bytes were proven: a source swapped for another file
// after it was hashed, or a link in the source's place, is left where it is.
TEST_F(SourceArchiveTest, OnlyTheHashedRegularSourceMoves) {
    copied({{"swapped.mid", "Band", "Swapped"}, {"linked.mid", "Band", "Linked"}});
    const QString swapped = source() + "/swapped.mid";
    const QString linked = source() + "/linked.mid";
    const QString elsewhere = env_.work() + "/elsewhere.mid";
    // The link leads to the very bytes that were copied, so a comparison of content alone would
    // accept it. The refusal has to come from the kind of file.
    ASSERT_TRUE(QFile::rename(linked, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    bool replaced = false;
    // The hook runs when the hash service has read a file, which is the moment between proving the
    // bytes and moving them. The flag makes the swap happen once, even if the path is read again.
    HashService::set_after_read_hook_for_tests([&](const QString& path) {
        if (path == swapped && !replaced) {
            replaced = true;
            // Writing beside the source and renaming over it puts a different file at the path.
            // The file that was hashed is not altered, so a check on that file alone would not
            // notice.
            vq::test::write_file(swapped + ".new", "other bytes");
            ::rename(QFile::encodeName(swapped + ".new").constData(),
                     QFile::encodeName(swapped).constData());
        }
    });
    const SourceArchiveResult result = archive_all(archive());
    // The hook captures local variables by reference, so it must be cleared before they go out of
    // scope.
    HashService::set_after_read_hook_for_tests({});
    EXPECT_EQ(result.failed_count, 2);
    EXPECT_TRUE(files_below(archive()).isEmpty())
        << files_below(archive()).join(", ").toStdString();
    EXPECT_EQ(vq::test::read_file(swapped), "other bytes");
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere));
    QStringList expected{"FAILED: Source file changed after its verified copy was made. Nothing "
                         "was moved.",
                         "FAILED: The source file is a symbolic link, which is not archived. It "
                         "was left in place."};
    QStringList got = records();
    // Sorted, so the test does not depend on which of the two sources is handled first.
    got.sort();
    EXPECT_EQ(got, expected);
}

// A source removed by someone else while its copy crosses file systems: the proven copy stays
// archived instead of going with it.
TEST_F(SourceArchiveTest, SourceVanishingAcrossFileSystemsKeepsItsProvenCopy) {
    copied({{"Rock/gone.mid", "Band", "Gone"}});
    const QString in_source = source() + "/Rock/gone.mid";
    const QByteArray bytes = vq::test::read_file(in_source);
    QDir().mkpath(archive());
    if (::mount("tmpfs", QFile::encodeName(archive()).constData(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    // A path with ".vq-copy-" is the temporary copy being read back. Removing the source at that
    // point leaves the copy as the only place that still holds the bytes.
    HashService::set_after_read_hook_for_tests([&](const QString& path) {
        if (path.contains(".vq-copy-"))
            QFile::remove(in_source);
    });
    const SourceArchiveResult result = archive_all(archive());
    HashService::set_after_read_hook_for_tests({});
    const QStringList archived = files_below(archive());
    const QByteArray copy = vq::test::read_file(archive() + "/Rock/gone.mid");
    ::umount2(QFile::encodeName(archive()).constData(), MNT_DETACH);
    // Taking the copy back, as for a source that cannot be removed, would lose the file here. The
    // run therefore counts the move as done and records it like any other.
    EXPECT_EQ(result.archived_count, 1);
    EXPECT_EQ(archived, QStringList{"Rock/gone.mid"});
    EXPECT_EQ(copy, bytes);
    EXPECT_EQ(records(), QStringList{MOVED});
}
