#pragma once

#include "app/core/ini_config.h"
#include "app/database/sql.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

// The process-wide database access: location, per-thread connections, the unit of work.
namespace vq {

class Session;

// Whether making a DatabaseManager creates a missing database folder; a check leaves it missing.
enum class DatabaseFolder { Create, LeaveMissing };

class DatabaseManager {
public:
    // Loads the INI files below `project_root`/config, settles the data root and file name and
    // creates the database folder (unless asked not to); opens no connection yet.
    explicit DatabaseManager(const QString& project_root,
                             DatabaseFolder folder = DatabaseFolder::Create);
    ~DatabaseManager();

    // The unit of work: hands this thread's session to `block`; commits when it returns,
    // rolls back and rethrows when it throws. Never nest units.
    template <class F> auto session_scope(F&& block) -> std::invoke_result_t<F, Session&>;

    // A plain connection of this thread (schema creation, check and repair).
    Connection& connection();
    // A transaction on this thread's plain connection: commits at the end, rolls back on error.
    template <class F> auto engine_begin(F&& block) -> std::invoke_result_t<F, Connection&>;

    void initialize_database();

    // Empties the write-ahead log of this thread's connection into the database when no other
    // connection is using it (Connection::truncate_log), for writers that have just committed a
    // large transaction.
    bool truncate_write_ahead_log() noexcept;

    const QString& project_root() const { return project_root_; }
    const IniConfig& config() const { return config_; }
    const QString& app_root() const { return app_root_; }
    const QString& database_dir() const { return database_dir_; }
    const QString& database_filename() const { return database_filename_; }
    const QString& database_path() const { return database_path_; }

private:
    Session& open_session();
    void close_session() noexcept;

    QString project_root_;
    IniConfig config_;
    QString app_root_;
    QString database_dir_;
    QString database_filename_;
    QString database_path_;
    std::uint64_t instance_id_;
};

// A connection-bound context for one unit of work. The transaction begins (BEGIN IMMEDIATE)
// right before the first writing statement (INSERT, UPDATE, DELETE, REPLACE); reads before it
// run each by itself.
class Session {
public:
    explicit Session(Connection& connection) : connection_(connection) {}

    SqlRows execute(const QString& sql, const SqlParams& params = {});
    // A reading statement whose rows are handed to `visit` one at a time.
    void visit(const QString& sql, const SqlParams& params, const SqlRowVisitor& visit);
    std::optional<SqlRow> fetch_one(const QString& sql, const SqlParams& params = {});
    // The rows one at a time (Connection::for_each_row).
    void for_each_row(const QString& sql, const SqlParams& params,
                      const std::function<void(const SqlRow&)>& on_row);
    // The first column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const SqlParams& params = {});
    // Runs a writing or reading statement; returns the number of changed rows.
    int run(const QString& sql, const SqlParams& params = {});
    // Like run, binding `values` in parameter order (generated statements).
    int run_positional(const QString& sql, const QVariantList& values);
    // A statement to run many times with values bound one by one (bulk writers); a writing one
    // begins the transaction now, as its first run would.
    RepeatedStatement repeated(const QString& sql);
    bool in_transaction() const { return began_; }
    Connection& connection() { return connection_; }

    // Runs `block` under a savepoint of this unit's transaction (begun here when it has not been
    // yet): an error in the block undoes only the block's own writes and is rethrown. When the
    // error ended the whole transaction (as SQLite does on a full disk or an I/O error) after
    // earlier writes of the unit, those are gone too, and LostWritesError is raised instead.
    void savepoint(const std::function<void()>& block);
    // Commits what the unit wrote so far; the next writing statement begins a new transaction.
    void commit_so_far();

private:
    friend class DatabaseManager;
    void before_statement(const QString& sql);
    void finish(bool commit);

    Connection& connection_;
    bool began_ = false;
    bool active_ = false;
};

bool is_writing_statement(const QString& sql);

// The writes of a unit of work since its last commit were rolled back with its transaction; the
// message tells the error that ended it.
class LostWritesError final : public Error {
public:
    explicit LostWritesError(const QString& cause);
};

// The process-wide manager, created on first use from the program folder. Only the place where
// the application is assembled (and test fixtures) reach it; services take a DatabaseManager&.
DatabaseManager& database_manager();
// Tests install a manager of their own (or reset to none with nullptr).
void set_database_manager_for_tests(std::unique_ptr<DatabaseManager> manager);

// The environment and platform part of the data-root rule.
QString get_default_app_data_root();
QString get_project_root();

template <class F>
auto DatabaseManager::session_scope(F&& block) -> std::invoke_result_t<F, Session&> {
    Session& session = open_session();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Session&>>) {
            block(session);
            session.finish(true);
            close_session();
        } else {
            auto result = block(session);
            session.finish(true);
            close_session();
            return result;
        }
    } catch (...) {
        session.finish(false);
        close_session();
        throw;
    }
}

template <class F>
auto DatabaseManager::engine_begin(F&& block) -> std::invoke_result_t<F, Connection&> {
    Connection& conn = connection();
    conn.begin_immediate();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Connection&>>) {
            block(conn);
            conn.commit();
        } else {
            auto result = block(conn);
            conn.commit();
            return result;
        }
    } catch (...) {
        conn.rollback();
        throw;
    }
}

} // namespace vq
