/*
 * Checks that a runtime table can be restored on demand, and that asking for a complete one takes
 * no write lock. The first test drops a table and has ensure_runtime_table bring it back with its
 * indexes; the second holds the write lock on another connection and compares that call with a
 * real write.
 */
#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq {
namespace {

// Counts the table and its declared indexes. Indexes that SQLite makes for keys have NULL sql and
// are left out, so one table with three indexes gives 4.
qint64 schema_objects(const QString& table) {
    return database_manager()
        .connection()
        .query_one(
            u"SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = :table AND sql IS NOT NULL"_s,
            {{u"table"_s, table}})
        ->at(0)
        .toLongLong();
}

TEST(RuntimeTableSchema, MissingTableReturnsWithItsIndexes) {
    test::TestEnvironment environment(true);
    database_manager().initialize_database();
    const QStringList statements = runtime_table_statements(u"playback_queue_items"_s);
    ASSERT_EQ(statements.size(), 4);
    EXPECT_TRUE(statements[0].startsWith(u"CREATE TABLE IF NOT EXISTS playback_queue_items"_s));
    // The partial unique index, the status index and the path index.
    EXPECT_EQ(schema_objects(u"playback_queue_items"_s), 4);

    // Dropping a table drops its indexes too, so the count of 4 below shows that both were
    // rebuilt.
    database_manager().connection().exec_script(u"DROP TABLE playback_queue_items"_s);
    ensure_runtime_table(database_manager(), u"playback_queue_items"_s);
    EXPECT_EQ(schema_objects(u"playback_queue_items"_s), 4);
    EXPECT_THROW(ensure_runtime_table(database_manager(), u"no_such_table"_s), Error);
}

// A complete table is only read, so another connection's write lock does not hold it up; the
// write that follows fails as a locked database.
TEST(RuntimeTableSchema, CompleteTableNeedsNoWriteLock) {
    test::TestEnvironment environment(true);
    database_manager().initialize_database();
    Connection writer(database_manager().database_path());
    writer.begin_immediate();
    ensure_runtime_table(database_manager(), u"playback_queue_items"_s);
    try {
        database_manager().session_scope(
            [](Session& session) { session.run(u"DELETE FROM playback_queue_items"_s); });
        // Does not leave the test, so the rollback below still runs.
        ADD_FAILURE() << "the write did not meet the lock";
    } catch (const std::exception& error) {
        EXPECT_TRUE(is_database_locked(error));
        EXPECT_EQ(error_kind(error), "OperationalError");
    }
    writer.rollback();
    // Kind and message alone do not make an error count as a lock.
    EXPECT_FALSE(is_database_locked(Error("OperationalError", u"database is locked"_s)));
}

} // namespace
} // namespace vq
