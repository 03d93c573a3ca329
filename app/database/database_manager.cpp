/*
 * Settles where the database lies and runs units of work on one connection per thread. A manager
 * finds its connection and session in a thread-local map under its own id. A session starts
 * without a transaction: its first writing statement or savepoint begins one, and finish() commits
 * it or rolls it back.
 */
#include "app/database/database_manager.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"
#include "app/database/app_data_root.h"

#include <mutex>
#include <unordered_map>

namespace vq {

namespace {

const QString DEFAULT_DATABASE_FILENAME = QStringLiteral("vorlaquinte.db");

// Ids are never reused, so a new manager cannot pick up an entry that an earlier one left in some
// thread's map.
std::atomic<std::uint64_t> next_instance_id{1};

// The member order matters: the session refers to the connection and, declared last, is destroyed
// first.
struct ThreadDatabaseState {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;
};

// At process exit the main thread's thread-local objects are destroyed before the static manager
// is; this trivially destructible flag stays readable until the thread has ended.
thread_local bool thread_states_gone = false;

// One connection (and session) per thread and manager instance.
struct ThreadStates : std::unordered_map<std::uint64_t, ThreadDatabaseState> {
    // Runs before the map base is destroyed, so the flag is already set while the connections
    // close.
    ~ThreadStates() { thread_states_gone = true; }
};
thread_local ThreadStates thread_states;

std::mutex manager_mutex;
// Both callers hold manager_mutex while they use the slot.
std::unique_ptr<DatabaseManager>& manager_slot() {
    static std::unique_ptr<DatabaseManager> manager;
    return manager;
}

QString leading_word(const QString& sql) {
    qsizetype i = 0;
    // Skip white space and comments before the first keyword.
    for (;;) {
        while (i < sql.size() && is_strip_space(sql[i].unicode()))
            ++i;
        if (sql.mid(i, 2) == QStringLiteral("--")) {
            const qsizetype end = sql.indexOf(u'\n', i);
            // A comment without an end swallows the rest of the text.
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < sql.size() && sql[j].isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

} // namespace

bool is_writing_statement(const QString& sql) {
    const QString word = leading_word(sql);
    return word == QStringLiteral("INSERT") || word == QStringLiteral("UPDATE") ||
           word == QStringLiteral("DELETE") || word == QStringLiteral("REPLACE");
}

QString get_project_root() {
    return program_folder();
}

QString get_default_app_data_root() {
    return user_data_root(DataRootUse::Database);
}

DatabaseManager::DatabaseManager(const QString& project_root, DatabaseFolder folder)
    : project_root_(path_text_form(project_root)), instance_id_(next_instance_id++) {
    config_.merge_file(path_join(project_root_, QStringLiteral("config/global.ini")));
    config_.merge_file(path_join(project_root_, QStringLiteral("config/local.ini")));

    const QString mounted =
        strip(config_.value(QStringLiteral("MOUNTS"), QStringLiteral("APP_ROOT")));
    // A configured APP_ROOT wins over the environment and platform rule; one of white space alone
    // counts as not set.
    app_root_ =
        mounted.isEmpty() ? get_default_app_data_root() : absolute_path_text(expand_user(mounted));
    database_dir_ = path_join(app_root_, QStringLiteral("database"));
    database_filename_ =
        strip(config_.value(QStringLiteral("DATABASE"), QStringLiteral("DB_FILENAME")));
    if (database_filename_.isEmpty())
        database_filename_ = DEFAULT_DATABASE_FILENAME;
    database_path_ = path_join(database_dir_, database_filename_);
    if (folder == DatabaseFolder::Create)
        create_folders(database_dir_);
}

DatabaseManager::~DatabaseManager() {
    // Reaches only the map of the thread running the destructor; another thread's connection
    // closes when that thread ends.
    if (!thread_states_gone)
        thread_states.erase(instance_id_);
}

Connection& DatabaseManager::connection() {
    ThreadDatabaseState& state = thread_states[instance_id_];
    if (!state.connection)
        state.connection = std::make_unique<Connection>(database_path_);
    return *state.connection;
}

bool DatabaseManager::truncate_write_ahead_log() noexcept {
    // Uses find and not [], so a thread that has no connection gets false instead of opening one.
    auto it = thread_states.find(instance_id_);
    return it != thread_states.end() && it->second.connection &&
           it->second.connection->truncate_log();
}

Session& DatabaseManager::open_session() {
    Connection& conn = connection();
    ThreadDatabaseState& state = thread_states[instance_id_];
    // session_scope calls this outside its try block, so a refused inner unit leaves the outer
    // session active and its transaction untouched.
    if (state.session && state.session->active_)
        raise_error("RuntimeError", QStringLiteral("units of work are never nested"));
    // Replaces the session of the previous unit, so a reference to a session must not be kept
    // beyond its block.
    state.session = std::make_unique<Session>(conn);
    state.session->active_ = true;
    return *state.session;
}

void DatabaseManager::close_session() noexcept {
    auto it = thread_states.find(instance_id_);
    if (it != thread_states.end() && it->second.session)
        it->second.session->active_ = false;
}

void Session::before_statement(const QString& sql) {
    if (!began_ && is_writing_statement(sql)) {
        // IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here and not
        // halfway through the unit. If this throws, began_ stays false and there is nothing to
        // roll back.
        connection_.begin_immediate();
        began_ = true;
    }
}

SqlRows Session::execute(const QString& sql, const SqlParams& params) {
    before_statement(sql);
    return connection_.query(sql, params);
}

void Session::visit(const QString& sql, const SqlParams& params, const SqlRowVisitor& visit) {
    before_statement(sql);
    connection_.visit(sql, params, visit);
}

std::optional<SqlRow> Session::fetch_one(const QString& sql, const SqlParams& params) {
    before_statement(sql);
    return connection_.query_one(sql, params);
}

void Session::for_each_row(const QString& sql, const SqlParams& params,
                           const std::function<void(const SqlRow&)>& on_row) {
    before_statement(sql);
    connection_.for_each_row(sql, params, on_row);
}

QVariant Session::scalar(const QString& sql, const SqlParams& params) {
    const auto row = fetch_one(sql, params);
    return row && !row->values().isEmpty() ? row->at(0) : QVariant();
}

int Session::run(const QString& sql, const SqlParams& params) {
    before_statement(sql);
    return connection_.execute(sql, params);
}

int Session::run_positional(const QString& sql, const QVariantList& values) {
    before_statement(sql);
    return connection_.execute_positional(sql, values);
}

RepeatedStatement Session::repeated(const QString& sql) {
    before_statement(sql);
    return RepeatedStatement(connection_, sql);
}

void Session::savepoint(const std::function<void()>& block) {
    // Noted before the begin below, to tell later whether a lost transaction could hold more than
    // the block's own writes.
    const bool wrote_before = began_;
    if (!began_) {
        connection_.begin_immediate();
        began_ = true;
    }
    connection_.execute(QStringLiteral("SAVEPOINT unit_step"));
    try {
        block();
    } catch (...) {
        if (connection_.in_transaction()) {
            connection_.execute(QStringLiteral("ROLLBACK TO unit_step"));
            // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE removes it.
            connection_.execute(QStringLiteral("RELEASE unit_step"));
            throw;
        }
        // The transaction is already gone, so finish() must not try to end it, and the next write
        // has to begin a new one.
        began_ = false;
        if (!wrote_before)
            throw;
        QString cause = QStringLiteral("RuntimeError: unknown error");
        try {
            // Rethrown only to reach the error's text by its type; anything that is not a
            // std::exception keeps the general text.
            throw;
        } catch (const std::exception& error) {
            cause = error_text(error);
        } catch (...) {
        }
        throw LostWritesError(cause);
    }
    // Keeps the block's writes as part of the open transaction; they are not committed yet.
    connection_.execute(QStringLiteral("RELEASE unit_step"));
}

void Session::commit_so_far() {
    finish(true);
}

LostWritesError::LostWritesError(const QString& cause)
    : Error("DatabaseError",
            QStringLiteral("The transaction was rolled back, with the writes since its last "
                           "commit: %1")
                .arg(cause)) {}

void Session::finish(bool commit) {
    if (!began_)
        return;
    // Cleared before the commit: when that throws, session_scope calls finish(false), which then
    // returns at once instead of rolling back a second time.
    began_ = false;
    if (commit) {
        try {
            connection_.commit();
        } catch (...) {
            // A failed commit, such as one on a busy database, can leave the transaction open.
            connection_.rollback();
            throw;
        }
    } else {
        connection_.rollback();
    }
}

DatabaseManager& database_manager() {
    std::lock_guard lock(manager_mutex);
    auto& slot = manager_slot();
    if (!slot)
        slot = std::make_unique<DatabaseManager>(get_project_root());
    return *slot;
}

void set_database_manager_for_tests(std::unique_ptr<DatabaseManager> manager) {
    std::lock_guard lock(manager_mutex);
    // The previous manager is destroyed here, so references to it must no longer be in use.
    manager_slot() = std::move(manager);
}

} // namespace vq
