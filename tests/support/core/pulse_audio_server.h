#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

namespace vq::test {

// A private PulseAudio server with a null sink, for playing real audio nowhere. It runs in a
// runtime folder below `folder`; while it lives, XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and
// PULSE_SERVER point this process and its children at it.
class PulseAudioServer {
public:
    explicit PulseAudioServer(const QString& folder);
    ~PulseAudioServer();

    // Empty when the server runs; otherwise why it does not.
    const QString& error() const { return error_; }
    QString socket_path() const { return runtime_dir_ + QStringLiteral("/native"); }
    // "unix:<socket>", the form PULSE_SERVER and ALSA's pulse plugin take.
    QString server_address() const { return QStringLiteral("unix:") + socket_path(); }

private:
    bool wait_until_ready(int timeout_ms);

    QString runtime_dir_;
    QString error_;
    std::unique_ptr<QProcess> process_;
    QByteArray saved_xdg_runtime_dir_, saved_pulse_runtime_path_, saved_pulse_server_;
};

} // namespace vq::test
