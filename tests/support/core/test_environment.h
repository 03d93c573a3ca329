#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "qt_print.h"

namespace vq::test {

// A private world for one test: a temporary data root (VORLAQUINTE_APP_DATA_ROOT), configuration
// folder (VORLAQUINTE_USER_CONFIG_DIR) and home folder, and the built program folder. With
// `with_database`, a fresh DatabaseManager is installed as the process-wide one.
class TestEnvironment {
public:
    explicit TestEnvironment(bool with_database = false);
    ~TestEnvironment();

    QString root() const { return dir_.path(); }
    QString data_root() const { return root() + QStringLiteral("/data-root"); }
    QString config_dir() const { return root() + QStringLiteral("/config-dir"); }
    QString home() const { return root() + QStringLiteral("/home"); }
    // A folder for the test's own files.
    QString work() const { return root() + QStringLiteral("/work"); }

    // Points the program folder at an empty temporary one (below work()) and returns it.
    QString make_program_folder();
    // Installs a fresh DatabaseManager over the data root (schema not yet created).
    void install_database();

private:
    QTemporaryDir dir_;
    QByteArray saved_data_root_, saved_config_dir_, saved_home_;
};

// Writes bytes to a file, creating parent folders; returns the path.
QString write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);
// Runs a program with arguments; returns exit code and fills stdout/stderr when given.
int run_program(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                QByteArray* err = nullptr, int timeout_ms = 60000);

} // namespace vq::test
