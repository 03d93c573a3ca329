#include "player_fixture.h"

#include "app/core/platform.h"
#include "app/core/text_rules.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace vq::test {

// The header sets 480 ticks (01 E0) to a quarter note, and the default tempo is 120 quarters a
// minute, so 480 ticks last half a second and 120 notes last 60 seconds. The delta time 83 60 is a
// variable-length number: 3 * 128 + 96 = 480.
QByteArray minute_of_notes() {
    QByteArray track;
    for (int i = 0; i < 120; ++i) {
        const char note = static_cast<char>(60 + i % 12);
        track.append(QByteArray("\x00\x90", 2) + note + '\x60');
        track.append(QByteArray("\x83\x60\x80", 3) + note + '\x00'); // 480 ticks later
    }
    track.append(QByteArray("\x00\xFF\x2F\x00", 4));
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    file += "MTrk";
    // The chunk length is big-endian: 120 notes of 9 bytes plus the 4-byte end event make 1084,
    // written as 00 00 04 3C.
    const quint32 size = static_cast<quint32>(track.size());
    for (int shift : {24, 16, 8, 0})
        file.append(static_cast<char>((size >> shift) & 0xFF));
    return file + track;
}

QByteArray soundfont_stand_in() {
    return QByteArray("RIFF\x04\x00\x00\x00sfbk", 12);
}

QString write_script(const QString& path, const QString& body) {
    write_file(path, body.toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    return path;
}

char process_state(qint64 pid) {
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat[close + 2];
}

// Signal 0 delivers nothing and only tests the pid. A zombie still exists for this test, and a
// refusal such as EPERM also proves existence, so just ESRCH counts as gone.
bool process_gone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The kernel cuts the name in stat to 15 bytes, so a longer `name` matches nothing. A process that
// ends during the walk reads as empty and is skipped.
QList<qint64> running_children(const QByteArray& name) {
    QList<qint64> children;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its ')'.
        const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open || stat.mid(open + 1, close - open - 1) != name)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == self)
            children.append(pid);
    }
    return children;
}

bool wait_until_ended(qint64 pid) {
    for (int i = 0; i < 1000; ++i) {
        const char state = process_state(pid);
        if (state == 0 || state == 'Z')
            return true;
        QThread::msleep(10);
    }
    return false;
}

// A vanished process matches neither wish, so waiting on one uses up all 200 polls, about 2
// seconds, and gives false.
bool wait_for_state(qint64 pid, bool stopped) {
    for (int i = 0; i < 200; ++i) {
        const char state = process_state(pid);
        if (state != 0 && (state == 'T') == stopped)
            return true;
        QThread::msleep(10);
    }
    return false;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), saved_(qgetenv(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (saved_.isNull())
        qunsetenv(name_);
    else
        qputenv(name_, saved_);
}

void PlayerTest::SetUp() {
    QDir().mkpath(bin());
    song_ = write_file(env_.work() + "/music/song.mid", minute_of_notes());
}

void PlayerTest::TearDown() {
    player_.reset();
    reset_platform_for_tests();
}

void PlayerTest::write_settings(const Json& settings) {
    write_file(env_.data_root() + "/settings/gui_settings.json",
               QByteArray::fromStdString(json_pretty(settings)));
}

void PlayerTest::use_soundfont(const QString& path) {
    write_settings({{"soundfont_path", ss(path)}});
}

// `exec` turns the shell into sleep under the same pid, so a signal to the started process reaches
// the sleeper itself.
QString PlayerTest::fake_fluidsynth(const QString& path) {
    return write_script(path, QStringLiteral("#!/bin/sh\n"
                                             "echo \"$*\" >> '%1'\n"
                                             "exec /bin/sleep 30\n")
                                  .arg(log_path()));
}

QStringList PlayerTest::logged_calls() const {
    return QString::fromUtf8(read_file(log_path())).split('\n', Qt::SkipEmptyParts);
}

} // namespace vq::test
