#pragma once

#include "app/core/json_text.h"
#include "app/playback/midi_player_service.h"
#include "support/core/test_environment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Shared ground for the player's tests: a private world with a MIDI file, a folder for
// stand-in programs, the settings that name the SoundFont, and process probes.
namespace vq::test {

// A format-0 file of 120 half-second notes: about a minute of music.
QByteArray minute_of_notes();
// The 12-byte header of an empty SoundFont: enough for the player's checks, and for stand-ins.
QByteArray soundfont_stand_in();
// Writes an executable script (mode 0755).
QString write_script(const QString& path, const QString& body);

// Kernel state letter of a process ('T' while stopped), or 0 when it is gone.
char process_state(qint64 pid);
bool process_gone(qint64 pid);
// Children of this process named `name` that have not ended (zombies left out).
QList<qint64> running_children(const QByteArray& name);
// Polls (bounded, generously) until the process has ended: gone, or a zombie nobody reaps.
bool wait_until_ended(qint64 pid);
// Polls (bounded) until the process is stopped, or running again.
bool wait_for_state(qint64 pid, bool stopped);

// Sets an environment variable for its own lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString bin() const { return env_.work() + "/bin"; }
    QString log_path() const { return env_.work() + "/calls.log"; }

    void write_settings(const Json& settings);
    void use_soundfont(const QString& path);
    // A stand-in synthesizer that logs its arguments and plays (sleeps) until it is ended.
    QString fake_fluidsynth(const QString& path);
    QStringList logged_calls() const;

    TestEnvironment env_;
    std::unique_ptr<MidiPlayerService> player_ = std::make_unique<MidiPlayerService>();
    QString song_;
};

} // namespace vq::test
