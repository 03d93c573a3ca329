/*
 * Checks that a source counts as already copied for as long as one of its recorded copies still
 * verifies on disk. The fixture indexes one source file; the tests then add action rows and target
 * files for it and ask CopyGuard about them. verify_target_copy is also called directly, which
 * tests its answers without database rows. A row alone proves nothing here: the guard's answer has
 * to follow the state of the target file at the moment of the call.
 */
#include "app/database/database_manager.h"
#include "app/organizer/copy_guard.h"
#include "app/source/hash_service.h"
#include "app/source/scan_ingest_service.h"
#include "support/core/organizer_fixture.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// 17 bytes long, a number the size cases below rely on; another text here needs other sizes there
// and in the expected size message.
const QByteArray CONTENT = "MThd copy content";

class CopyGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is fixed: the tables must exist before the scan can index the file, and the
        // scan must have run before indexed_file can find the row that supplies id and file_path.
        database_manager().initialize_database();
        const QString root = environment_.work() + u"/source"_s;
        test::write_file(root + u"/Artist - Song.mid"_s, CONTENT);
        ScanIngestService(database_manager()).ingest_directory(root);
        source_ = test::indexed_file(database_manager(), root + u"/Artist - Song.mid"_s);
        job_ = test::insert_organizer_job(database_manager());
    }

    QString file_id() const { return source_.value(u"id"_s).toString(); }
    QString source_path() const { return source_.value(u"file_path"_s).toString(); }
    // Targets lie beside the scanned source folder, not in it, so a second scan does not index
    // copies as new sources.
    QString target(const QString& name = u"Song.mid"_s) const {
        return environment_.work() + u"/organized/Artist/"_s + name;
    }
    // Passes id and path together, so a match by either one is enough; tests that need just one of
    // them call the guard directly.
    bool guarded() { return guard_.has_verified_organized_copy(file_id(), source_path()); }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // guard_ asks for the database manager, and outlives it.
    test::TestEnvironment environment_{true};
    CopyGuard guard_{database_manager()};
    QVariantMap source_;
    QString job_;
};

TEST_F(CopyGuardTest, VerificationChecksInOrderAndTheFirstFailureDecides) {
    const QString file = test::write_file(target(), CONTENT);
    const QString digest = HashService::hash_file(file);
    // A directory whose name ends in .mid shows that the kind of entry decides, not the name.
    const QString folder = target(u"Folder.mid"_s);
    QDir().mkpath(folder);
    // An empty size skips the size check; an empty target_hash makes the source digest the
    // expected one.
    struct Case {
        QString source_hash, path;
        std::optional<qint64> size;
        std::optional<QString> target_hash;
        QLatin1StringView status;
        QString message;
    };
    const QString ok = u"Target copy exists and matches stored verification data."_s;
    const QString hash_mismatch = u"Target hash does not match expected hash."_s;
    // The order is: path given, path exists, regular file, size, digest. The size row carries the
    // right digest and the digest rows the right size of 17, so each can fail only at the check it
    // names. The upper-case digest must fail because digests are compared as exact text. In the
    // row with blanks around the path, the path is trimmed and the stored target digest wins over
    // a source digest that does not match.
    const Case cases[] = {
        {digest, u"  "_s, 17, digest, COPY_MISSING_TARGET_PATH,
         u"The organizer action has no target_path."_s},
        {digest, target(u"Gone.mid"_s), 17, digest, COPY_TARGET_MISSING,
         u"The target file no longer exists."_s},
        {digest,
         folder,
         {},
         {},
         COPY_TARGET_NOT_FILE,
         u"The target path exists but is not a file."_s},
        {digest, file, 16, digest, COPY_TARGET_SIZE_MISMATCH,
         u"Target size does not match stored copy result. Stored=16, actual=17."_s},
        {digest, file, 17, digest.toUpper(), COPY_TARGET_HASH_MISMATCH, hash_mismatch},
        // No stored target digest: the source digest of the plan is expected.
        {u"0"_s.repeated(64), file, 17, u"  "_s, COPY_TARGET_HASH_MISMATCH, hash_mismatch},
        {digest, file, 17, {}, COPY_VERIFIED, ok},
        {u"0"_s.repeated(64), u" "_s + file + u" "_s, {}, digest, COPY_VERIFIED, ok},
        // Nothing to compare with: existing as a regular file is enough.
        {QString(), file, {}, {}, COPY_VERIFIED, ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.path.toStdString());
        EXPECT_EQ(verify_target_copy(c.source_hash, c.path, c.size, c.target_hash),
                  (CopyVerification{QString(c.status), c.message}));
    }

    // A regular file whose content cannot be read: reported, never verified, never thrown.
    const CopyVerification unreadable =
        verify_target_copy(digest, u"/proc/self/mem"_s, std::nullopt, digest);
    // On Linux /proc/self/mem passes as a regular file, but reading from its start fails. No size
    // is given above, so the size check cannot decide before hashing is tried.
    EXPECT_EQ(unreadable.status, QString(COPY_TARGET_HASH_FAILED));
    EXPECT_TRUE(unreadable.message.startsWith(u"Could not hash target file: "_s))
        << unreadable.message.toStdString();
}

TEST_F(CopyGuardTest, ACopyChangedByHandStopsCountingAtOnce) {
    using Damage = std::function<void(const QString&)>;
    // The first change keeps the length at 17 bytes, so only the digest can expose it; the cut to
    // 4 bytes already shows in the size. The other two leave no regular file at the path.
    const std::pair<const char*, Damage> damages[] = {
        {"changed, same size", [](const QString& p) { test::write_file(p, "MThd copy CONTENT"); }},
        {"shrunk", [](const QString& p) { QFile(p).resize(4); }},
        {"deleted", [](const QString& p) { QFile::remove(p); }},
        {"replaced by a folder",
         [](const QString& p) {
             // mkpath cannot create a folder where a file of that name stands, so the file has to
             // go first.
             QFile::remove(p);
             QDir().mkpath(p);
         }},
    };
    int number = 0;
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // A new path and job in each round leave the earlier spoilt copies in place. guarded() can
        // then turn true only through the copy just inserted, and turns false again only if no
        // older one counts.
        const QString path = target(u"Song %1.mid"_s.arg(++number));
        const QString job = test::insert_organizer_job(database_manager());
        test::insert_verified_copy(database_manager(), job, file_id(), path, CONTENT);
        EXPECT_TRUE(guarded());
        damage(path);
        EXPECT_FALSE(guarded());
    }
    // An older copy that still verifies counts though the newer ones were spoilt.
    test::insert_verified_copy(database_manager(), job_, file_id(), target(), CONTENT,
                               {{u"executed_at"_s, u"2001-01-01T00:00:00+00:00"_s}});
    // The 2001 date makes this the oldest record, so the guard has to look past four newer ones
    // that fail.
    EXPECT_TRUE(guarded());
    // Spoilt copies are returned as well, each with its verification result: four damaged ones and
    // the old one make 5.
    const auto records = guard_.get_successful_copy_records_for_source(file_id(), {});
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back().target_path, target());
    EXPECT_TRUE(records.back().is_verified());
    // The condition leaves out the last, verified record; unlike size() - 1 it cannot wrap around
    // on an empty list.
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        EXPECT_FALSE(records[i].is_verified()) << records[i].verification_status.toStdString();
}

TEST_F(CopyGuardTest, OnlySuccessfulCopyActionsOfTheSourceCount) {
    struct Case {
        const char* name;
        QVariantMap overrides;
        bool counts;
    };
    // Each case after the first overrides a single column, so a changed answer can be laid to that
    // column.
    const Case cases[] = {
        {"copied", {}, true},
        {"source archived", {{u"status"_s, u"SOURCE_ARCHIVED"_s}}, true},
        {"planned", {{u"status"_s, u"PLANNED"_s}}, false},
        {"failed", {{u"status"_s, u"FAILED"_s}}, false},
        {"skipped", {{u"status"_s, u"SKIPPED"_s}}, false},
        {"move mode", {{u"action_mode"_s, u"MOVE"_s}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round uses the same target and content, so a row left over from "copied" would make
        // the later false cases come out true.
        database_manager().session_scope(
            [](Session& session) { session.run(u"DELETE FROM library_organizer_actions"_s); });
        const QString job = test::insert_organizer_job(database_manager());
        test::insert_verified_copy(database_manager(), job, file_id(), target(), CONTENT,
                                   c.overrides);
        EXPECT_EQ(guarded(), c.counts);
    }
}

TEST_F(CopyGuardTest, SourcesMatchByIdOrByTheExactPath) {
    // The action names another file id but this source's path.
    const QString root = environment_.work() + u"/source"_s;
    // The action needs a real file id that is not this source's, so that a match for this source
    // can come from the path alone.
    test::write_file(root + u"/Other.mid"_s, "other");
    ScanIngestService(database_manager()).ingest_directory(root);
    const QString other_id =
        test::indexed_file(database_manager(), root + u"/Other.mid"_s).value(u"id"_s).toString();
    test::insert_verified_copy(database_manager(), job_, other_id, target(), CONTENT,
                               {{u"source_path"_s, u"  "_s + source_path()}});
    // Stored paths are compared as stored; this one carries blanks.
    EXPECT_FALSE(guard_.has_verified_organized_copy({}, source_path()));
    database_manager().session_scope([&](Session& session) {
        session.run(u"UPDATE library_organizer_actions SET source_path = :path"_s,
                    {{u"path"_s, source_path()}});
    });
    // Id and path are alternatives: an id that matches nothing does not undo a path that does.
    EXPECT_TRUE(guard_.has_verified_organized_copy(u"unrelated-id"_s, source_path()));
    // Blanks are trimmed from the argument, though not from the stored value.
    EXPECT_TRUE(guard_.has_verified_organized_copy(std::nullopt, u" "_s + source_path()));
    EXPECT_FALSE(guard_.has_verified_organized_copy({}, source_path().toUpper()));
    EXPECT_TRUE(guard_.has_verified_organized_copy(other_id, {}));
    // Blank or absent values must not widen the search; with neither an id nor a path nothing is
    // found.
    EXPECT_FALSE(guard_.has_verified_organized_copy(u"  "_s, std::nullopt));
    EXPECT_TRUE(guard_.get_successful_copy_records_for_source({}, u""_s).empty());
}

TEST_F(CopyGuardTest, AllSuccessfulCopiesComeNewestFirstWithinTheLimit) {
    // Rows go in oldest first, the reverse of the expected order. Day 2 stores no target digest,
    // days 1 and 3 a blank one.
    for (int day = 1; day <= 3; ++day) {
        const QString job = test::insert_organizer_job(database_manager());
        test::insert_verified_copy(database_manager(), job, file_id(),
                                   target(u"Song %1.mid"_s.arg(day)), CONTENT,
                                   {{u"executed_at"_s, u"2024-05-0%1T12:00:00+00:00"_s.arg(day)},
                                    {u"target_hash"_s, day == 2 ? QVariant() : QVariant(u" "_s)},
                                    {u"status"_s, day == 3 ? u"SOURCE_ARCHIVED"_s : u"COPIED"_s}});
    }
    // A planned action must appear neither among the two limited records nor in the total of 3.
    test::insert_organizer_action(database_manager(), job_, file_id(),
                                  {{u"status"_s, u"PLANNED"_s}});
    const auto records = guard_.get_all_successful_copy_records(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target_path, target(u"Song 3.mid"_s));
    EXPECT_EQ(records[0].status, u"SOURCE_ARCHIVED"_s);
    EXPECT_EQ(records[0].executed_at, u"2024-05-03T12:00:00+00:00"_s);
    // The stored blank comes back as no value, the same as a digest that was not stored.
    EXPECT_EQ(records[0].target_hash, std::nullopt);
    EXPECT_EQ(records[0].target_size_bytes, CONTENT.size());
    EXPECT_EQ(records[0].action_mode, u"COPY"_s);
    EXPECT_EQ(records[0].source_hash, source_.value(u"file_hash"_s).toString());
    EXPECT_TRUE(records[0].is_verified()); // the source digest stands in
    EXPECT_EQ(records[1].target_path, target(u"Song 2.mid"_s));
    EXPECT_EQ(guard_.get_all_successful_copy_records().size(), 3u);
}

} // namespace
} // namespace vq
