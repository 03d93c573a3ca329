/*
 * Plays a song with the installed FluidSynth into a PulseAudio server that each test starts for
 * itself, and checks the synthesizer's process as well as the player's answers. Tests are skipped
 * when the program, the SoundFont or the server is missing. They cover pausing and stopping, the
 * change to a second audio driver, SoundFonts that do not load, and the synthesizer's end when its
 * application is killed. For the last, the test program starts itself again as a separate process
 * and kills it.
 */
#include "app/core/text_rules.h"
#include "app/playback/midi_player_service.h"
#include "support/core/player_fixture.h"
#include "support/core/pulse_audio_server.h"
#include "support/core/qt_print.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace vq {
namespace {

using namespace test;

const QString TIMGM6MB = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
const QString FLUIDR3_GM = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// The real synthesizer and SoundFont playing into a private PulseAudio null sink.
class RealSynthesizer : public PlayerTest {
protected:
    // A skip here keeps the test body from running, but TearDown() still runs, so it has to cope
    // with pointers that were never set.
    void SetUp() override {
        PlayerTest::SetUp();
        if (QStandardPaths::findExecutable("fluidsynth").isEmpty())
            GTEST_SKIP() << "fluidsynth is not installed";
        if (!QFile::exists(TIMGM6MB))
            GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        pulse_ = std::make_unique<test::PulseAudioServer>(env_.work());
        if (!pulse_->error().isEmpty())
            GTEST_SKIP() << "no PulseAudio server: " << ss(pulse_->error());
        use_soundfont(TIMGM6MB);
    }
    void TearDown() override {
        PlayerTest::TearDown(); // the synthesizer ends before its server
        // The variable set last is undone first, and the server goes after it.
        broken_server_.reset();
        pulse_.reset();
    }

    // The pulseaudio driver finds no server; ALSA's default device leads to the real one.
    void break_pulseaudio_driver_only() {
        // One arg() call fills both places, as it replaces every occurrence of %1. The file names
        // the server's address itself, so the ALSA route does not depend on the variable broken
        // below.
        write_file(env_.home() + "/.asoundrc",
                   QStringLiteral("pcm.!default { type pulse server \"%1\" }\n"
                                  "ctl.!default { type pulse server \"%1\" }\n")
                       .arg(pulse_->server_address())
                       .toUtf8());
        // Must be in place before play(), because the synthesizer takes its environment from this
        // process when it starts.
        broken_server_ = std::make_unique<ScopedEnv>("PULSE_SERVER", "unix:/nonexistent/native");
    }

    std::unique_ptr<test::PulseAudioServer> pulse_;
    std::unique_ptr<ScopedEnv> broken_server_;
};

TEST_F(RealSynthesizer, PlayPauseResumeAndStop) {
    const MidiPlayerResult played = player_->play(song_);
    ASSERT_TRUE(played.success) << ss(played.diagnostic_message.value_or(""));
    EXPECT_EQ(played.diagnostic_message,
              "Managed FluidSynth started with audio driver: pulseaudio");
    EXPECT_EQ(played.soundfont, TIMGM6MB);
    // The process id outlives the player's own handle, so the state can be checked directly, even
    // after the stop.
    const qint64 pid = player_->process()->processId();
    ASSERT_TRUE(wait_for_state(pid, false));

    MidiPlayerResult result = player_->pause();
    EXPECT_EQ(result.message, "Playback paused.");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.file_path, song_);
    EXPECT_EQ(result.backend, "managed_fluidsynth");
    EXPECT_EQ(result.soundfont, TIMGM6MB);
    EXPECT_TRUE(player_->is_paused());
    EXPECT_TRUE(wait_for_state(pid, true));
    EXPECT_TRUE(player_->is_process_running()); // a paused file still counts as playing

    // pause() is a toggle: called on a paused song it resumes the same process.
    result = player_->pause();
    EXPECT_EQ(result.message, "Playback resumed.");
    EXPECT_FALSE(player_->is_paused());
    EXPECT_TRUE(wait_for_state(pid, false));

    // Stopping starts from the paused state here, where the process is suspended. It must still
    // end, and the player must forget that it was paused.
    ASSERT_EQ(player_->pause().message, "Playback paused.");
    ASSERT_TRUE(wait_for_state(pid, true));
    result = player_->stop();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Playback stopped.");
    EXPECT_EQ(result.backend, "managed_fluidsynth");
    EXPECT_TRUE(process_gone(pid));
    EXPECT_FALSE(player_->is_paused());
    EXPECT_EQ(player_->process(), nullptr);
}

TEST_F(RealSynthesizer, FirstDriverFailingAtOnceFallsBackToTheNext) {
    // PulseAudio is tried first and fails, so the driver named in the diagnostic shows which
    // attempt counted as the start.
    break_pulseaudio_driver_only();
    const MidiPlayerResult result = player_->play(song_);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    EXPECT_EQ(result.diagnostic_message, "Managed FluidSynth started with audio driver: alsa");
    EXPECT_TRUE(player_->is_process_running());
}

TEST_F(RealSynthesizer, LargeSoundFontDriverFailureIsNotMistakenForAStart) {
    if (!QFile::exists(FLUIDR3_GM))
        GTEST_SKIP() << "fluid-soundfont-gm is not installed";
    // Replaces the smaller SoundFont chosen in SetUp(). If the failing pulseaudio attempt were
    // taken for a start, the diagnostic would name that driver and not alsa.
    use_soundfont(FLUIDR3_GM);
    break_pulseaudio_driver_only();
    const MidiPlayerResult result = player_->play(song_);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    EXPECT_EQ(result.diagnostic_message, "Managed FluidSynth started with audio driver: alsa");
}

// The fixed seed gives the same bytes on each run and each call, so a failure can be repeated.
QByteArray bytes_from_seed(qsizetype size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(20261226);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// FluidSynth keeps running when a SoundFont does not load, silent or with a default SoundFont of
// the system: such a play is a failure that points to the setting, and no synthesizer stays.
TEST_F(RealSynthesizer, SoundFontThatDoesNotLoadFailsAndLeavesNoSynthesizer) {
    // The program is looked up before PATH is replaced; afterwards only the folder with this link
    // would be searched.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable("fluidsynth"), bin() + "/fluidsynth"));
    ScopedEnv path("PATH", bin().toUtf8()); // the synthesizer, and no aplaymidi to fall back to
    const QByteArray real = read_file(TIMGM6MB);
    QByteArray header_over_garbage = soundfont_stand_in() + bytes_from_seed(64 << 10);
    // A SoundFont is a RIFF file, whose little-endian size at offset 4 is the file's length less
    // 8. Setting it right keeps the file from looking truncated, so that the failure comes from
    // FluidSynth's own loading.
    qToLittleEndian<quint32>(header_over_garbage.size() - 8, header_over_garbage.data() + 4);
    // The first three diagnostics describe the file itself. The last names the audio driver, as
    // FluidSynth was started with it and could not load the file.
    const struct {
        const char* name;
        QByteArray bytes;
        QString diagnostic_start;
    } cases[] = {
        {"random bytes", bytes_from_seed(64 << 10), "The SoundFont cannot be used: it is not a "},
        {"empty file", {}, "The SoundFont cannot be used: it is not a "},
        {"truncated SoundFont", real.left(real.size() / 2),
         "The SoundFont cannot be used: it is truncated"},
        {"SoundFont header over garbage", header_over_garbage,
         "FluidSynth could not load the SoundFont: pulseaudio: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString soundfont = write_file(env_.work() + "/fonts/" + c.name + ".sf2", c.bytes);
        use_soundfont(soundfont);
        const MidiPlayerResult result = player_->play(song_);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "MIDI playback is not ready yet. Choose a SoundFont file in "
                                  "Settings, then try playback again.");
        const QString diagnostic = result.diagnostic_message.value_or("");
        EXPECT_TRUE(diagnostic.startsWith(c.diagnostic_start)) << ss(diagnostic);
        // The diagnostic begins with the SoundFont's problem and ends with the reason the fallback
        // did not help, so neither hides the other.
        EXPECT_TRUE(diagnostic.endsWith("aplaymidi is not installed or not available in PATH."))
            << ss(diagnostic);
        EXPECT_EQ(player_->process(), nullptr);
        EXPECT_EQ(player_->current_soundfont(), std::nullopt);
        // The player's own state is not enough: a silent synthesizer could still run as a child of
        // this process.
        EXPECT_TRUE(running_children("fluidsynth").isEmpty());
    }
}

// Runs only as the application that SynthesizerEndsWhenTheApplicationIsKilled kills: plays the
// song of the environment, says which synthesizer plays it, and waits for its end.
TEST(KilledApplication, DISABLED_PlaysUntilKilled) {
    const QString song = qEnvironmentVariable("VQ_KILLED_APPLICATION_SONG");
    // Fails at once if someone runs the disabled test by hand without the variable.
    ASSERT_FALSE(song.isEmpty());
    MidiPlayerService player;
    const MidiPlayerResult result = player.play(song);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    std::printf("synthesizer pid: %lld\n", static_cast<long long>(player.process()->processId()));
    // Output to a pipe is buffered, and a killed process does not flush it. Without this the
    // starting test would wait in vain for the process id.
    std::fflush(stdout);
    QThread::sleep(60);
}

TEST_F(RealSynthesizer, SynthesizerEndsWhenTheApplicationIsKilled) {
    QProcess application;
    // Starts from the current environment, so the new process finds the same sound server and
    // settings as this one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VQ_KILLED_APPLICATION_SONG", song_);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same test program, limited to the one test that is otherwise disabled.
    application.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=KilledApplication.DISABLED_PlaysUntilKilled"});
    qint64 synthesizer = 0;
    const QDeadlineTimer deadline(60000);
    while (synthesizer == 0 && !deadline.hasExpired() && application.waitForReadyRead(1000)) {
        // Only complete lines are read, so a process id cannot be cut in two. Lines of the test
        // framework are passed over, and 17 is the length of the prefix "synthesizer pid: ".
        while (application.canReadLine()) {
            const QByteArray line = application.readLine().trimmed();
            if (line.startsWith("synthesizer pid: "))
                synthesizer = line.mid(17).toLongLong();
        }
    }
    ASSERT_GT(synthesizer, 0) << application.readAll().toStdString();
    // The synthesizer must be alive before the kill, or its absence afterwards would prove
    // nothing.
    ASSERT_NE(process_state(synthesizer), 0);

    // SIGKILL cannot be caught, so no destructor or handler of the application runs. The
    // synthesizer's end has to come about without the application's help.
    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGKILL), 0);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_TRUE(wait_until_ended(synthesizer)) << "the synthesizer plays on after its application";
}

} // namespace
} // namespace vq
