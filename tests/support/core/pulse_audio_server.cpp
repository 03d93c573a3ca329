/*
 * Runs pulseaudio as a child process for the life of the object and points the sound variables of
 * this process at it. The constructor saves the environment, prepares a private folder, starts the
 * server and waits until its socket accepts a connection. Failures do not throw: they leave a text
 * in `error_`, which a caller has to check before playing. The destructor ends the server, then
 * puts the environment back.
 */
#include "pulse_audio_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace vq::test {

namespace {
void restore_env(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

PulseAudioServer::PulseAudioServer(const QString& folder)
    : runtime_dir_(folder + QStringLiteral("/pulse-runtime")) {
    // Saved before the first early return, because the destructor restores all three even when no
    // server was started.
    saved_xdg_runtime_dir_ = qgetenv("XDG_RUNTIME_DIR");
    saved_pulse_runtime_path_ = qgetenv("PULSE_RUNTIME_PATH");
    saved_pulse_server_ = qgetenv("PULSE_SERVER");

    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("pulseaudio is not installed");
        return;
    }
    QDir().mkpath(runtime_dir_);
    // The server refuses a runtime folder that others can enter.
    QFile::setPermissions(runtime_dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime_dir_.toUtf8());
    qputenv("PULSE_RUNTIME_PATH", runtime_dir_.toUtf8());
    qputenv("PULSE_SERVER", server_address().toUtf8());

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Staying in the foreground keeps the server a direct child that `process_` can watch and end.
    // With -n the default start-up script is skipped, so just the two modules named here are
    // loaded. The log goes to stderr, which the merged channels hand to the error text below.
    process_->start(program,
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--system=no"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("-n"), QStringLiteral("--load=module-null-sink"),
                     QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                         socket_path(),
                     QStringLiteral("--log-target=stderr")});
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("pulseaudio could not be started: ") + process_->errorString();
        return;
    }
    if (!wait_until_ready(10000)) {
        error_ = QStringLiteral("pulseaudio did not come up: ") +
                 QString::fromLocal8Bit(process_->readAll()).trimmed();
    }
}

bool PulseAudioServer::wait_until_ready(int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        // Without an event loop, state() alone would not notice that the server has exited;
        // waitForFinished(0) makes QProcess look, without blocking.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0))
            return false;
        QLocalSocket socket;
        socket.connectToServer(socket_path());
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

PulseAudioServer::~PulseAudioServer() {
    // Also reached when the server started but never became ready. It gets 5 seconds to end by
    // itself before it is killed.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    restore_env("XDG_RUNTIME_DIR", saved_xdg_runtime_dir_);
    restore_env("PULSE_RUNTIME_PATH", saved_pulse_runtime_path_);
    restore_env("PULSE_SERVER", saved_pulse_server_);
}

} // namespace vq::test
