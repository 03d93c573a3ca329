#include "app/core/text_rules.h"
#include "app/playback/midi_player_service.h"
#include "support/core/player_fixture.h"
#include "support/core/pulse_audio_server.h"
#include "support/core/qt_print.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vq {
namespace {

using namespace test;

const QString TIMGM6MB = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
const QString FLUIDR3_GM = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// The real synthesizer and SoundFont playing into a private PulseAudio null sink.
class RealSynthesizer : public PlayerTest {
protected:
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
        broken_server_.reset();
        pulse_.reset();
    }

    // The pulseaudio driver finds no server; ALSA's default device leads to the real one.
    void break_pulseaudio_driver_only() {
        write_file(env_.home() + "/.asoundrc",
                   QStringLiteral("pcm.!default { type pulse server \"%1\" }\n"
                                  "ctl.!default { type pulse server \"%1\" }\n")
                       .arg(pulse_->server_address())
                       .toUtf8());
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

    result = player_->pause();
    EXPECT_EQ(result.message, "Playback resumed.");
    EXPECT_FALSE(player_->is_paused());
    EXPECT_TRUE(wait_for_state(pid, false));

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
    break_pulseaudio_driver_only();
    const MidiPlayerResult result = player_->play(song_);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    EXPECT_EQ(result.diagnostic_message, "Managed FluidSynth started with audio driver: alsa");
    EXPECT_TRUE(player_->is_process_running());
}

TEST_F(RealSynthesizer, LargeSoundFontDriverFailureIsNotMistakenForAStart) {
    if (!QFile::exists(FLUIDR3_GM))
        GTEST_SKIP() << "fluid-soundfont-gm is not installed";
    use_soundfont(FLUIDR3_GM);
    break_pulseaudio_driver_only();
    const MidiPlayerResult result = player_->play(song_);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    EXPECT_EQ(result.diagnostic_message, "Managed FluidSynth started with audio driver: alsa");
}

} // namespace
} // namespace vq
