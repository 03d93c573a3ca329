/*
 * Re-runs selected tests of this program in a child process without root rights. An environment
 * variable marks the child, and the parent judges it by exit code and gtest output.
 */
#include "normal_user_child.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vq::test {

namespace {

const char* CHILD_MARK = "VQ_NORMAL_USER_CHILD";

} // namespace

std::optional<QStringList> normal_user_command(QString* why_not) {
    if (::geteuid() != 0)
        return QStringList();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *why_not = QStringLiteral("setpriv is missing, so no unprivileged user can be had");
        return std::nullopt;
    }
    const QStringList as_nobody{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    QProcess probe;
    // Probes as nobody whether the program file can be reached and executed, since a build folder
    // closed to others would make the child fail to start. mid(1) drops setpriv itself, which
    // start() takes separately.
    probe.start(setpriv, as_nobody.mid(1) + QStringList{"/usr/bin/test", "-x",
                                                        QCoreApplication::applicationFilePath()});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        *why_not = QStringLiteral("nobody may not run this test program where it lies");
        return std::nullopt;
    }
    return as_nobody;
}

bool is_normal_user_child() {
    return qEnvironmentVariableIsSet(CHILD_MARK);
}

bool run_child_tests_as_normal_user(const QString& gtest_filter, QString* why_not) {
    const std::optional<QStringList> command = normal_user_command(why_not);
    if (!command)
        return false;
    QStringList arguments = *command;
    arguments << QCoreApplication::applicationFilePath()
              << QStringLiteral("--gtest_filter=") + gtest_filter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHILD_MARK, QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // For a process that is not root the prefix is empty, so the first element is the test program
    // itself.
    child.start(arguments.takeFirst(), arguments);
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromUtf8(child.readAll());
    // Exit code 0 is not enough: gtest also returns it when the filter matches nothing or the
    // tests skip themselves, so the output is searched too.
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit &&
                        child.exitCode() == 0 && output.contains(QStringLiteral("[  PASSED  ] ")) &&
                        !output.contains(QStringLiteral("[  PASSED  ] 0 tests")) &&
                        !output.contains(QStringLiteral("[  SKIPPED ]"));
    EXPECT_TRUE(passed) << "child tests " << gtest_filter.toStdString() << ":\n"
                        << output.toStdString();
    // True means that a child was tried; a failed one is reported through the expectation above.
    return true;
}

} // namespace vq::test
