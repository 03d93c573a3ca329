#pragma once

#include "app/database/sql.h"

namespace vq {
class DatabaseManager;
}

namespace vq::test {

// Another connection holding the database's write lock (BEGIN EXCLUSIVE), as a running ingest
// does. While it is held, every connection of the process waits only `busy_timeout_ms` for it,
// so a write meets "database is locked" quickly; readers go on (the database runs in WAL mode).
class HeldWriteLock {
public:
    explicit HeldWriteLock(DatabaseManager& database, int busy_timeout_ms = 50);
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

private:
    Connection& own_connection_;
    int saved_timeout_ms_;
    Connection holder_;
};

// The error text a write that met the held lock ends with.
inline constexpr const char* LOCKED_ERROR_TEXT = "OperationalError: database is locked";

} // namespace vq::test
