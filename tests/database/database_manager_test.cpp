/*
 * Checks where the database file is placed, how failures to open it are reported, and how sessions
 * behave under transactions, locks and a growing write-ahead log. The location tests write ini
 * files into a program folder and construct a manager on it, since the constructor resolves the
 * path and creates the folder. The session tests use the shared manager, with second connections
 * and threads to create contention. Several of them depend on when a connection closes, so scopes
 * and joins are part of what is tested.
 */
#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "support/core/fat12_test_support.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

using namespace vq;

namespace {

// Builds a program folder with the given ini files. A null array means that the file is not
// written, while an empty but non-null one would produce an empty file. The folder is the same on
// each call within one environment, so an ini file from an earlier call stays unless it is
// replaced or removed.
QString ini_program_folder(const vq::test::TestEnvironment& env, const QByteArray& global,
                           const QByteArray& local) {
    const QString program = env.work() + QStringLiteral("/program");
    QDir().mkpath(program + QStringLiteral("/config"));
    if (!global.isNull())
        vq::test::write_file(program + QStringLiteral("/config/global.ini"), global);
    if (!local.isNull())
        vq::test::write_file(program + QStringLiteral("/config/local.ini"), local);
    return program;
}

} // namespace

TEST(DatabaseLocation, IniRulesAndDefaults) {
    vq::test::TestEnvironment env;
    struct Case {
        const char* name;
        QByteArray global, local;
        QString expected_path;
    };
    const QString root = env.work() + QStringLiteral("/mounted");
    // The files are merged key by key: in the second case APP_ROOT comes from the local file and
    // DB_FILENAME from the global one. Key names match in any case and accept a colon, but section
    // names are case-sensitive. A blank file name falls back to the default.
    const Case cases[] = {
        {"no ini files", QByteArray(), QByteArray(), env.data_root() + "/database/vorlaquinte.db"},
        {"local APP_ROOT wins, global DB_FILENAME applies",
         "[MOUNTS]\nAPP_ROOT = /nowhere\n[DATABASE]\nDB_FILENAME = other.db\n",
         "[MOUNTS]\napp_root: " + root.toUtf8() + "\n", root + "/database/other.db"},
        {"lower-case section ignored", "[mounts]\nAPP_ROOT = /nowhere\n", QByteArray(),
         env.data_root() + "/database/vorlaquinte.db"},
        {"home expansion and blank file name",
         "; comment\n# comment\n[MOUNTS]\nAPP_ROOT = ~/vqdata\n[DATABASE]\nDB_FILENAME =    \n",
         QByteArray(), env.home() + "/vqdata/database/vorlaquinte.db"},
    };
    for (const Case& c : cases) {
        DatabaseManager manager(ini_program_folder(env, c.global, c.local));
        EXPECT_EQ(manager.database_path(), c.expected_path) << c.name;
        EXPECT_TRUE(QDir(manager.database_dir()).exists()) << c.name;
        // Without this, a case that passes no local file would still read the one left by the case
        // before.
        QDir(env.work() + "/program/config").removeRecursively();
    }
}

TEST(DatabaseLocation, UnparsableIniFails) {
    vq::test::TestEnvironment env;
    // A key ahead of the first section header makes the file unparsable, and the constructor
    // throws rather than falling back to defaults.
    const QString program =
        ini_program_folder(env, "APP_ROOT = before any section\n", QByteArray());
    EXPECT_THROW(DatabaseManager manager(program), vq::Error);
}

TEST(DatabaseLocation, UncreatableFolderFailsWithItsOwnError) {
    vq::test::TestEnvironment env;
    const QString blocker = vq::test::write_file(env.work() + "/blocker", "a file");
    // Here the root is a proper folder and the obstacle is one level down, where the database
    // folder would go.
    vq::test::write_file(env.work() + "/root/database", "a file named like the folder");
    struct Case {
        QString app_root;
        const char* kind;
    };
    // The three cases put a plain file at the root itself, above the root, and at the database
    // folder's own place. All must give the same kind of error.
    const Case cases[] = {
        {blocker, "NotADirectoryError"},
        {blocker + "/deeper", "NotADirectoryError"},
        {env.work() + "/root", "NotADirectoryError"},
    };
    for (const Case& c : cases) {
        const QString program =
            ini_program_folder(env, "[MOUNTS]\nAPP_ROOT = " + c.app_root.toUtf8() + "\n", {});
        try {
            DatabaseManager manager(program);
            ADD_FAILURE() << c.app_root.toStdString();
        } catch (const vq::Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.app_root.toStdString();
        }
    }
}

TEST(DatabaseLocation, FullDiskIsReportedAsSuch) {
    vq::test::TestEnvironment env;
    const QString mount_point = env.work() + QStringLiteral("/small");
    QDir().mkpath(mount_point);
    const vq::test::SmallTmpfs small(mount_point, QStringLiteral("4m"));
    if (!small.mounted())
        GTEST_SKIP() << "no small tmpfs here (mounting needs root)";
    const QString program =
        ini_program_folder(env, "[MOUNTS]\nAPP_ROOT = " + mount_point.toUtf8() + "\n", {});
    {
        // Closing the only connection removes the log and shared-memory files again.
        DatabaseManager manager(program);
        // The database must exist before the disk fills up, so that the later failure comes from
        // opening an existing one and the last step can check that its content survived.
        manager.initialize_database();
    }
    const QString filler_path = mount_point + QStringLiteral("/filler");
    {
        QFile filler(filler_path);
        // Unbuffered, so each write reaches the file system at once and a full disk shows as a
        // short or failed write. That is what ends the loop below.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
    }

    {
        DatabaseManager manager(program);
        try {
            manager.initialize_database();
            FAIL() << "no error";
        } catch (const vq::Error& e) {
            EXPECT_EQ(e.kind(), "OSError");
            EXPECT_TRUE(e.message().startsWith("The disk is full")) << e.message().toStdString();
            // The message has to name the folder, so the user can tell which disk is full.
            EXPECT_TRUE(e.message().contains("'" + mount_point + "/database'"))
                << e.message().toStdString();
        }
    }

    // With room again the same database opens, intact.
    ASSERT_TRUE(QFile::remove(filler_path));
    DatabaseManager manager(program);
    EXPECT_NO_THROW(manager.initialize_database());
    // SQLite answers with the single row "ok" when it finds no damage.
    EXPECT_EQ(manager.connection().query_one("PRAGMA integrity_check")->at(0).toString(), "ok");
}

TEST(SessionScope, PragmasAndUnitOfWork) {
    vq::test::TestEnvironment env(true);
    DatabaseManager& db = database_manager();
    Connection& conn = db.connection();
    EXPECT_EQ(conn.query_one("PRAGMA journal_mode")->at(0).toString(), "wal");
    EXPECT_EQ(conn.query_one("PRAGMA foreign_keys")->at(0).toInt(), 1);
    EXPECT_EQ(conn.query_one("PRAGMA synchronous")->at(0).toInt(), 1);
    // A negative cache size is in KiB, so -131072 asks for 128 MiB. A positive value would count
    // pages.
    EXPECT_EQ(conn.query_one("PRAGMA cache_size")->at(0).toInt(), -131072);
    conn.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");

    // A unit that only reads never begins a transaction.
    db.session_scope([](Session& s) {
        s.execute("SELECT count(*) FROM t");
        EXPECT_FALSE(s.in_transaction());
        EXPECT_FALSE(s.connection().in_transaction());
    });

    // A failing block leaves nothing and rethrows the block's own error.
    try {
        // The insert opens the transaction and the throw must undo it. The count of 0 afterwards
        // shows the rollback, and the kind and message show that the error was not wrapped.
        db.session_scope([](Session& s) {
            s.run("INSERT INTO t (name) VALUES (:name)", {{"name", "kept?"}});
            EXPECT_TRUE(s.in_transaction());
            throw vq::Error("ValueError", QStringLiteral("from the block"));
        });
        FAIL() << "no error";
    } catch (const vq::Error& e) {
        EXPECT_EQ(e.kind(), "ValueError");
        EXPECT_EQ(e.message(), "from the block");
    }
    EXPECT_EQ(
        db.session_scope([](Session& s) { return s.scalar("SELECT count(*) FROM t").toInt(); }), 0);

    // This block returns normally and so commits. The name is read back in a new session, which
    // also shows that non-ASCII text survives the round trip.
    db.session_scope([](Session& s) {
        s.run("INSERT INTO t (name) VALUES (:name)", {{"name", "Straße"}});
    });
    EXPECT_EQ(
        db.session_scope([](Session& s) { return s.scalar("SELECT name FROM t").toString(); }),
        "Straße");
    // Scopes do not nest: opening one inside another on the same thread throws.
    EXPECT_THROW(db.session_scope([&](Session&) { db.session_scope([](Session&) {}); }), vq::Error);
}

TEST(SessionScope, WriteAgainstHeldLockFailsWithinBound) {
    vq::test::TestEnvironment env(true);
    DatabaseManager& db = database_manager();
    db.connection().exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    Connection holder(db.database_path());
    // An immediate transaction takes the write lock at once, without waiting for a first write.
    holder.begin_immediate();
    std::string kind;
    QElapsedTimer timer;
    timer.start();
    // The error is caught inside the thread because an exception leaving a thread function ends
    // the program. The join makes it safe to read the kind afterwards.
    std::thread writer([&] {
        try {
            db.session_scope([](Session& s) { s.run("INSERT INTO t DEFAULT VALUES"); });
        } catch (const vq::Error& e) {
            kind = e.kind();
        }
    });
    // Joined before the rollback, so the lock is held for the writer's whole wait. Releasing it
    // earlier would let the insert succeed.
    writer.join();
    holder.rollback();
    EXPECT_EQ(kind, "OperationalError");
    // The lower bound shows that the writer waits for the lock instead of failing at once, and the
    // upper bound that it gives up.
    EXPECT_GE(timer.elapsed(), 4000);
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST(WriteAheadLog, AConnectionClosingBesideAnotherLeavesNoLargeLog) {
    vq::test::TestEnvironment env(true);
    DatabaseManager& db = database_manager();
    // This thread's connection stays open, as the GUI thread's does while a worker ends.
    db.connection().exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB)");
    const QString log = db.database_path() + QStringLiteral("-wal");
    qint64 log_while_open = 0;
    std::thread worker([&] {
        db.session_scope([](Session& s) {
            // 4000 rows of 1000 random bytes make 4,000,000 bytes of data before any overhead,
            // hence the lower limit on the log size below.
            for (int i = 0; i < 4000; ++i)
                s.run("INSERT INTO t (data) VALUES (randomblob(1000))");
        });
        // Measured after the commit but before the thread ends, while its connection is still
        // open. The second measurement follows the join, once that connection has closed.
        log_while_open = QFileInfo(log).size();
    });
    worker.join();
    EXPECT_GT(log_while_open, 4'000'000);
    EXPECT_LT(QFileInfo(log).size(), 65536);
    EXPECT_EQ(db.connection().query_one("SELECT count(*) FROM t")->at(0).toInt(), 4000);

    // While another connection writes, closing does not wait for it.
    Connection holder(db.database_path());
    holder.begin_immediate();
    QElapsedTimer timer;
    timer.start();
    std::thread reader([&] { db.session_scope([](Session& s) { s.execute("SELECT 1"); }); });
    reader.join();
    // The limit lies well under the four seconds or more that a blocked write waits in the test
    // above, so a close that waited for the lock would exceed it.
    EXPECT_LT(timer.elapsed(), 2000);
    holder.rollback();
}
