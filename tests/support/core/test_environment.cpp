/*
 * Gives a test its own folders by redirecting environment variables and the process-wide program
 * folder and database manager, and puts them back at the end. All paths lie below one temporary
 * folder that goes away with the object. Because this state belongs to the whole process, two
 * environments must not overlap unless they are nested. The free functions do the file and process
 * work that fixtures share.
 */
#include "test_environment.h"

#include "app/database/database_manager.h"
#include "app/core/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace vq::test {

TestEnvironment::TestEnvironment(bool with_database) {
    saved_data_root_ = qgetenv("VORLAQUINTE_APP_DATA_ROOT");
    saved_config_dir_ = qgetenv("VORLAQUINTE_USER_CONFIG_DIR");
    saved_home_ = qgetenv("HOME");
    QDir().mkpath(data_root());
    QDir().mkpath(config_dir());
    QDir().mkpath(home());
    QDir().mkpath(work());
    // The variables are set before the database manager is created, so that it finds the private
    // folders and not the user's.
    qputenv("VORLAQUINTE_APP_DATA_ROOT", data_root().toUtf8());
    qputenv("VORLAQUINTE_USER_CONFIG_DIR", config_dir().toUtf8());
    qputenv("HOME", home().toUtf8());
    set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    if (with_database)
        install_database();
}

TestEnvironment::~TestEnvironment() {
    // The manager goes first, while its folder still exists: `dir_` is a member, so it is removed
    // only after this body has run.
    set_database_manager_for_tests(nullptr);
    set_program_folder(QStringLiteral(VQ_PROGRAM_DIR));
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("VORLAQUINTE_APP_DATA_ROOT", saved_data_root_);
    restore("VORLAQUINTE_USER_CONFIG_DIR", saved_config_dir_);
    restore("HOME", saved_home_);
}

QString TestEnvironment::make_program_folder() {
    const QString folder = work() + QStringLiteral("/program");
    QDir().mkpath(folder);
    set_program_folder(folder);
    return folder;
}

void TestEnvironment::install_database() {
    set_database_manager_for_tests(
        std::make_unique<DatabaseManager>(QStringLiteral(VQ_PROGRAM_DIR)));
}

QString write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The failure is recorded but does not stop the test, and the path is returned all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(bytes);
    return path;
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Negative results are the runner's own: -1 when the program did not start, -2 when it ran past
// the timeout and was killed, -3 when it crashed. `out` and `err` are left untouched for -1 and
// -2.
int run_program(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
                int timeout_ms) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    // Closes the program's stdin, so one that reads it sees the end of input instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        return -2;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

} // namespace vq::test
