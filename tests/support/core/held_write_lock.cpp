/*
 * Holds a second connection's exclusive transaction open between constructor and destructor, with
 * lock waits shortened meanwhile.
 */
#include "held_write_lock.h"

#include "app/database/database_manager.h"

namespace vq::test {

namespace {

void set_busy_timeout(Connection& connection, int milliseconds) {
    connection.exec_script(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

} // namespace

HeldWriteLock::HeldWriteLock(DatabaseManager& database, int busy_timeout_ms)
    : own_connection_(database.connection()), saved_timeout_ms_(connection_busy_timeout_ms()),
      holder_(database.database_path()) {
    set_connection_busy_timeout_ms(busy_timeout_ms);
    set_busy_timeout(own_connection_, busy_timeout_ms);
    holder_.exec_script(QStringLiteral("BEGIN EXCLUSIVE"));
}

HeldWriteLock::~HeldWriteLock() {
    holder_.rollback();
    set_connection_busy_timeout_ms(saved_timeout_ms_);
    set_busy_timeout(own_connection_, saved_timeout_ms_);
}

} // namespace vq::test
