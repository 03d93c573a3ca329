/*
 * Wraps SQLite in connections that cache prepared statements by SQL text, convert values between
 * SQLite and QVariant, and turn result codes into exceptions. A query or execute call finds or
 * prepares its statement, binds the values, steps it, and leaves it reset through StatementUse.
 * RepeatedStatement borrows a cached statement and keeps it bound over many runs, so it must end
 * before its connection does. Text is mostly bound without a copy, so the lifetime of its bytes
 * matters throughout.
 */
#include "app/database/sql.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"

#include <QFile>
#include <atomic>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vq {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;
std::atomic<int> busy_timeout_ms{BUSY_TIMEOUT_MS};

// Applied in this order to every new connection.
const char* const CONNECTION_PRAGMAS[] = {
    "PRAGMA foreign_keys=ON",   "PRAGMA journal_mode=WAL",   "PRAGMA synchronous=NORMAL",
    "PRAGMA temp_store=MEMORY", "PRAGMA cache_size=-131072", "PRAGMA mmap_size=268435456",
};

// Less room than SQLite needs for its shared-memory file (32 KiB) and a first log frame.
constexpr unsigned long long FULL_DISK_FREE_BYTES = 64 * 1024;

bool folder_disk_is_full(const QString& folder) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The superuser may also fill the blocks reserved for it.
    const auto free_blocks = geteuid() == 0 ? info.f_bfree : info.f_bavail;
    // Block counts are in units of f_frsize. With 4096-byte units, 15 free blocks give 61440 and
    // count as full; 16 give 65536, which is not below the limit.
    return static_cast<unsigned long long>(free_blocks) * info.f_frsize < FULL_DISK_FREE_BYTES;
}

// SQLite reports a full disk while it creates its shared-memory or log file as a plain I/O error;
// say what it is.
[[noreturn]] void raise_sqlite_error(int code, const QString& message,
                                     const QString& database_path) {
    // The low byte is the primary code; the bits above it only refine it. 4874, an I/O error on
    // the shared-memory file, gives 4874 & 0xFF = 10, SQLITE_IOERR.
    if ((code & 0xFF) == SQLITE_IOERR) {
        const QString folder = path_parent(database_path);
        if (folder_disk_is_full(folder))
            raise_error("OSError", QStringLiteral("The disk is full: no space is left for the "
                                                  "database in '%1' (%2)")
                                       .arg(folder, message));
    }
    throw SqliteError(code, message);
}

QVariant column_value(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
    default:
        return QVariant();
    }
}

// Resets a cached statement when the caller is done with it, even on error, and only then
// lets go of the bytes its parameters point into.
struct StatementUse {
    sqlite3_stmt* stmt;
    std::vector<QByteArray>& bound_bytes;
    // sqlite3_reset leaves bindings in place, so without the clear a cached statement would keep
    // pointers to freed bytes. Its result is ignored: it only repeats the error of the last step,
    // which has been raised already.
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        bound_bytes.clear();
    }
};

} // namespace

void set_connection_busy_timeout_ms(int milliseconds) {
    busy_timeout_ms.store(milliseconds);
}

int connection_busy_timeout_ms() {
    return busy_timeout_ms.load();
}

SqliteError::SqliteError(int result_code, const QString& message)
    : Error(sqlite_error_kind(result_code), message), result_code_(result_code) {}

bool is_database_locked(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (!sqlite)
        return false;
    const int primary = sqlite->result_code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Only constraint failures are IntegrityError. Codes outside the list, such as SQLITE_CORRUPT
// (11), become DatabaseError.
const char* sqlite_error_kind(int code) {
    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT:
        return "IntegrityError";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
        return "OperationalError";
    default:
        return "DatabaseError";
    }
}

// Of several result columns with the same name this finds the first, while to_map keeps the last
// because later inserts overwrite. Give such columns distinct aliases.
QVariant SqlRow::operator[](const QString& column) const {
    const qsizetype i = columns_->indexOf(column);
    if (i < 0)
        raise_error("KeyError", QStringLiteral("no column '%1' in result row").arg(column));
    return values_.at(i);
}

QVariant SqlRow::value(const QString& column, const QVariant& fallback) const {
    const qsizetype i = columns_->indexOf(column);
    return i < 0 ? fallback : values_.at(i);
}

QVariantMap SqlRow::to_map() const {
    QVariantMap map;
    for (qsizetype i = 0; i < columns_->size(); ++i)
        map.insert(columns_->at(i), values_.at(i));
    return map;
}

Connection::Connection(const QString& path) : path_(path) {
    const QByteArray file = path.toUtf8();
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking, so two threads must not use one connection
    // at the same time.
    const int rc =
        sqlite3_open_v2(file.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It holds the message, so the
        // text is copied before the handle is closed.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                                    : QStringLiteral("unable to open database file");
        sqlite3_close_v2(db_);
        db_ = nullptr;
        raise_sqlite_error(rc, message, path_);
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busy_timeout_ms.load());
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here.
    try {
        for (const char* pragma : CONNECTION_PRAGMAS)
            exec_script(QString::fromLatin1(pragma));
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    if (!db_)
        return;
    // SQLite removes the log when the process's last connection closes; a connection closing
    // beside others (a worker thread's, or the first at exit) must not leave a large one behind.
    truncate_log();
    // Cached statements are finalized before the close, else sqlite3_close_v2 would keep the
    // connection alive until they are.
    for (const PreparedStatement& prepared : std::as_const(statements_))
        sqlite3_finalize(prepared.stmt);
    sqlite3_close_v2(db_);
}

// Reads the connection's latest message, so call it before another SQLite call on this connection
// replaces that.
void Connection::fail(int code) const {
    raise_sqlite_error(code, QString::fromUtf8(sqlite3_errmsg(db_)), path_);
}

void Connection::exec_script(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString reason =
            message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(message);
        raise_sqlite_error(rc, reason, path_);
    }
}

// The exact text is the key and nothing is evicted, so values belong in parameters: text with
// values spliced in would add a statement for each value. Only the first statement of the text is
// compiled; the rest is ignored. A failed prepare throws before the insert and leaves no entry.
Connection::PreparedStatement& Connection::prepare_cached(const QString& sql) {
    if (auto it = statements_.find(sql); it != statements_.end())
        return *it;
    const QByteArray text = sql.toUtf8();
    PreparedStatement prepared;
    const int rc = sqlite3_prepare_v3(db_, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared.stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!prepared.stmt)
        raise_error("ProgrammingError", QStringLiteral("empty SQL statement"));
    const int count = sqlite3_bind_parameter_count(prepared.stmt);
    for (int i = 1; i <= count; ++i) {
        // "?" parameters have no name; they can only be bound positionally.
        const char* raw_name = sqlite3_bind_parameter_name(prepared.stmt, i);
        // The + 1 skips the prefix character: :id is stored as id, the key callers use in
        // SqlParams.
        prepared.parameter_names.append(raw_name ? QString::fromUtf8(raw_name + 1) : QString());
    }
    return *statements_.insert(sql, prepared);
}

// Each parameter needs an entry in params, even if its value is null; entries the statement does
// not use are ignored.
void Connection::bind(const PreparedStatement& prepared, const SqlParams& params) {
    for (int i = 0; i < prepared.parameter_names.size(); ++i) {
        const QString& name = prepared.parameter_names[i];
        if (name.isEmpty())
            raise_error("ProgrammingError",
                        QStringLiteral("unnamed SQL parameters need positional values"));
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            raise_error("ProgrammingError", QStringLiteral("missing SQL parameter '%1'").arg(name));
        bind_value(prepared.stmt, i + 1, it.value());
    }
}

void Connection::bind_value(sqlite3_stmt* stmt, int i, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, i);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, i, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, i, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // The vector may move its QByteArray objects as it grows, but their heap data stays
            // put, so pointers already bound remain valid.
            const QByteArray& bytes = bound_bytes_.emplace_back(value.toByteArray());
            rc = sqlite3_bind_blob64(stmt, i, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC);
            break;
        }
        // Strings and types not listed above go in as text. constData() is never null, so an empty
        // string is stored as empty text, not NULL.
        default: {
            // Kept alive until the statement is reset, so SQLite need not copy it.
            const QByteArray& text = bound_bytes_.emplace_back(value.toString().toUtf8());
            rc = sqlite3_bind_text64(stmt, i, text.constData(),
                                     static_cast<sqlite3_uint64>(text.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

// Rows, if a statement yields any, are skipped. The count is that of the connection's latest
// INSERT, UPDATE or DELETE, so it says nothing about other statements.
int Connection::step_to_end(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return sqlite3_changes(db_);
}

void Connection::for_each_row(const QString& sql, const SqlParams& params,
                              const std::function<void(const SqlRow&)>& on_row) {
    const PreparedStatement& prepared = prepare_cached(sql);
    sqlite3_stmt* stmt = prepared.stmt;
    // Created before bind, so a missing parameter halfway also resets the statement and frees the
    // bytes bound so far.
    StatementUse use{stmt, bound_bytes_};
    bind(prepared, params);
    const int columns = sqlite3_column_count(stmt);
    auto names = std::make_shared<QStringList>();
    for (int i = 0; i < columns; ++i)
        names->append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc);
        QVariantList values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values.append(column_value(stmt, i));
        on_row(SqlRow(names, std::move(values)));
    }
}

SqlRows Connection::query(const QString& sql, const SqlParams& params) {
    SqlRows rows;
    for_each_row(sql, params, [&rows](const SqlRow& row) { rows.push_back(row); });
    return rows;
}

void Connection::visit(const QString& sql, const SqlParams& params, const SqlRowVisitor& visit) {
    const PreparedStatement& prepared = prepare_cached(sql);
    sqlite3_stmt* stmt = prepared.stmt;
    StatementUse use{stmt, bound_bytes_};
    bind(prepared, params);
    // The view wraps only the statement, so one object serves each row. What it shows is gone
    // after the next step; a visitor must copy what it wants to keep.
    const SqlRowView row(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc);
        visit(row);
    }
}

QByteArrayView SqlRowView::utf8(int column) const {
    // The text is fetched before its length, since the conversion to UTF-8 can change the byte
    // count. NULL gives a null view, empty text a non-null one of size 0.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

qint64 SqlRowView::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::optional<SqlRow> Connection::query_one(const QString& sql, const SqlParams& params) {
    // Reads the full result before taking the first row; a query that can match many rows should
    // carry its own LIMIT.
    SqlRows rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

int Connection::execute(const QString& sql, const SqlParams& params) {
    const PreparedStatement& prepared = prepare_cached(sql);
    StatementUse use{prepared.stmt, bound_bytes_};
    bind(prepared, params);
    return step_to_end(prepared.stmt);
}

// Names are ignored and values go by parameter number, which is how the :name statement of
// RecordTable takes a plain list.
int Connection::execute_positional(const QString& sql, const QVariantList& values) {
    const PreparedStatement& prepared = prepare_cached(sql);
    if (values.size() != prepared.parameter_names.size())
        raise_error("ProgrammingError", QStringLiteral("%1 values for %2 SQL parameters")
                                            .arg(values.size())
                                            .arg(prepared.parameter_names.size()));
    StatementUse use{prepared.stmt, bound_bytes_};
    for (int i = 0; i < values.size(); ++i)
        bind_value(prepared.stmt, i + 1, values[i]);
    return step_to_end(prepared.stmt);
}

qint64 Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not at
// the first write in the middle of the work.
void Connection::begin_immediate() {
    exec_script(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit() {
    exec_script(QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept {
    // After some errors, such as a full disk, SQLite may have rolled back by itself, and a
    // ROLLBACK would then fail.
    if (in_transaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::truncate_log() noexcept {
    if (in_transaction())
        return false;
    // With no timeout a checkpoint blocked by another connection returns at once, and the method
    // gives false instead of waiting.
    sqlite3_busy_timeout(db_, 0);
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    return rc == SQLITE_OK;
}

// The statement comes from the cache, so no other call may use the same SQL text on this
// connection while this object lives: they would share bindings and position.
RepeatedStatement::RepeatedStatement(Connection& connection, const QString& sql)
    : connection_(connection), stmt_(connection.prepare_cached(sql).stmt) {}

RepeatedStatement::~RepeatedStatement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int RepeatedStatement::parameter_count() const {
    return sqlite3_bind_parameter_count(stmt_);
}

void RepeatedStatement::check(int result_code) const {
    if (result_code != SQLITE_OK)
        connection_.fail(result_code);
}

// Only the pointer is stored, so the bytes must live until run() returns. A view with null data
// binds NULL, so a NULL read through SqlRowView::utf8 passes on as NULL.
void RepeatedStatement::bind_text(int index, QByteArrayView utf8) {
    check(sqlite3_bind_text64(stmt_, index, utf8.data(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_STATIC, SQLITE_UTF8));
}

void RepeatedStatement::bind_integer(int index, qint64 value) {
    check(sqlite3_bind_int64(stmt_, index, value));
}

void RepeatedStatement::bind_copy(int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        check(sqlite3_bind_null(stmt_, index));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        bind_integer(index, value.toLongLong());
        return;
    case QMetaType::Double:
        check(sqlite3_bind_double(stmt_, index, value.toDouble()));
        return;
    default: {
        // SQLITE_TRANSIENT makes SQLite copy at once, because text ends with this function.
        const QByteArray text = value.toString().toUtf8();
        check(sqlite3_bind_text64(stmt_, index, text.constData(),
                                  static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
    }
}

int RepeatedStatement::run() {
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Reset only once the message has been read.
        try {
            connection_.fail(rc);
        } catch (...) {
            sqlite3_reset(stmt_);
            throw;
        }
    }
    // SQLite refuses to bind a statement that has not been reset after a run. Bindings survive the
    // reset, so only changed parameters need binding before the next run, provided the bytes of
    // the others are still valid.
    sqlite3_reset(stmt_);
    return sqlite3_changes(connection_.db_);
}

} // namespace vq
