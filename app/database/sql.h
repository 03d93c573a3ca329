#pragma once

#include "app/core/errors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A small RAII layer over the SQLite C API: connections, cached prepared statements,
// named parameters (":name" in SQL, "name" in the map) and rows read as maps.
namespace vq {

using SqlParams = QVariantMap;

// An SQLite failure: its kind from the result code (OperationalError, IntegrityError, ...) and
// the code itself, so that callers can tell a locked database from other failures.
class SqliteError final : public Error {
public:
    SqliteError(int result_code, const QString& message);
    int result_code() const noexcept { return result_code_; }

private:
    int result_code_;
};

// True for an SQLite failure because another connection holds the lock ("database is locked").
bool is_database_locked(const std::exception& error);

// How long a connection opened from now on waits for another connection's lock before its
// statement fails (5 s); tests that hold a lock on purpose shorten it.
void set_connection_busy_timeout_ms(int milliseconds);
int connection_busy_timeout_ms();

class SqlRow {
public:
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    // A null QVariant for SQL NULL; throws KeyError for an unknown column.
    QVariant operator[](const QString& column) const;
    QVariant value(const QString& column, const QVariant& fallback = {}) const;
    const QVariant& at(int index) const { return values_.at(index); }
    bool contains(const QString& column) const { return columns_->contains(column); }
    const QStringList& columns() const { return *columns_; }
    const QVariantList& values() const { return values_; }
    QVariantMap to_map() const;

private:
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};

using SqlRows = std::vector<SqlRow>;

// One result row as the statement holds it, for readers of many rows that keep few of them:
// nothing is copied, and the texts are valid only inside the visit.
class SqlRowView {
public:
    explicit SqlRowView(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // The column as UTF-8 text (empty for NULL).
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt* stmt_;
};
using SqlRowVisitor = std::function<void(const SqlRowView&)>;

class Connection;

// One cached statement run many times, its values bound one by one straight from their bytes,
// for writers of many alike rows. A value stays bound from run to run until it is bound again.
class RepeatedStatement {
public:
    RepeatedStatement(Connection& connection, const QString& sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    int parameter_count() const;
    // Parameters count from 1. The bytes are not copied: they must stay valid until the last run
    // that uses them has returned.
    void bind_text(int index, QByteArrayView utf8);
    template <class T>
    requires std::same_as<T, QByteArray>
    void bind_text(int index, T&& temporary) = delete;
    void bind_integer(int index, qint64 value);
    // A copy of the value (null, number or text) is bound.
    void bind_copy(int index, const QVariant& value);
    // Runs the statement to its end; returns the number of rows changed.
    int run();

private:
    void check(int result_code) const;

    Connection& connection_;
    sqlite3_stmt* stmt_;
};

// One open database connection with the fixed pragmas applied.
class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements without parameters or results.
    void exec_script(const QString& sql);
    SqlRows query(const QString& sql, const SqlParams& params = {});
    // Runs a reading statement and hands each row to `visit` as it is stepped.
    void visit(const QString& sql, const SqlParams& params, const SqlRowVisitor& visit);
    // Runs a statement and returns the number of rows it changed.
    int execute(const QString& sql, const SqlParams& params = {});
    // Binds `values` to the statement's parameters in the order they appear (for generated
    // statements whose parameter order is known); returns the number of rows changed.
    int execute_positional(const QString& sql, const QVariantList& values);
    std::optional<SqlRow> query_one(const QString& sql, const SqlParams& params = {});
    // Hands the rows to `on_row` one at a time as SQLite steps through them, so a large result
    // is never held at once. `on_row` must not run this same statement text again.
    void for_each_row(const QString& sql, const SqlParams& params,
                      const std::function<void(const SqlRow&)>& on_row);
    qint64 last_insert_rowid() const;
    bool in_transaction() const;

    void begin_immediate();
    void commit();
    void rollback() noexcept;
    // Copies the write-ahead log into the database and empties the log file, unless another
    // connection writes or reads from the log right now (then it waits for nothing and leaves the
    // log for a later checkpoint). True when the log was emptied.
    bool truncate_log() noexcept;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

private:
    friend class RepeatedStatement;
    struct PreparedStatement {
        sqlite3_stmt* stmt = nullptr;
        QStringList parameter_names; // without the leading ':'
    };

    PreparedStatement& prepare_cached(const QString& sql);
    void bind(const PreparedStatement& prepared, const SqlParams& params);
    void bind_value(sqlite3_stmt* stmt, int index, const QVariant& value);
    int step_to_end(sqlite3_stmt* stmt);
    [[noreturn]] void fail(int code) const;

    sqlite3* db_ = nullptr;
    QString path_;
    QHash<QString, PreparedStatement> statements_;
    // Texts and blobs bound to the statement in use (bound without a copy).
    std::vector<QByteArray> bound_bytes_;
};

// Error kind name for an SQLite result code: OperationalError, IntegrityError, DatabaseError.
const char* sqlite_error_kind(int code);

} // namespace vq
