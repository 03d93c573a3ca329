#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Permission cases need a user whom file modes bind, and CI runs as root: such a case runs as a
// child test of the same test program, started as the user nobody when this process is root.
namespace vq::test {

// The command prefix that starts a program as an unprivileged user: empty when this process is
// not root, setpriv as nobody otherwise. Nothing (and the reason in `why_not`) when that user
// could not run this test program.
std::optional<QStringList> normal_user_command(QString* why_not);

// Whether this process is such a child; child tests skip themselves otherwise.
bool is_normal_user_child();

// Runs the child tests of this program that match `gtest_filter` as an unprivileged user and
// reports a gtest failure with the child's output unless they ran and passed. Returns false (and
// the reason in `why_not`) when no such child can be started, so that the caller can skip.
bool run_child_tests_as_normal_user(const QString& gtest_filter, QString* why_not);

} // namespace vq::test
