/*
 * Runs the MIDI player against small scripts that take the synthesizer's place, so that start,
 * driver fallback, pause, stop and natural end can be checked on real child processes without
 * sound. A test usually points PATH at its own bin folder, writes a script named fluidsynth there
 * and stores a SoundFont path in the settings; all of this has to precede play(), which starts the
 * child. Results are then read from three sides: the returned MidiPlayerResult, the player's
 * current state and the log that the scripts append to. The later tests call the SoundFont checks
 * directly and try synthesizer copies lying beside the SoundFont.
 */
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/playback/midi_player_service.h"
#include "app/playback/soundfont_file_check.h"
#include "support/core/player_fixture.h"
#include "support/core/qt_print.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {
namespace {

using namespace test;

TEST_F(PlayerTest, RejectsMissingPathsAndFoldersWithoutTouchingThePlayback) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_fluidsynth(bin() + "/fluidsynth");
    use_soundfont(write_file(env_.work() + "/fonts/font.sf2", soundfont_stand_in()));
    ASSERT_TRUE(player_->play(song_).success);
    // The process id is kept so that the end of the test can tell an untouched playback from one
    // that was ended and started again with the same song.
    const qint64 pid = player_->process()->processId();

    const QString missing = env_.work() + "/music/missing.mid";
    MidiPlayerResult result = player_->play(missing);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "MIDI file does not exist: " + missing);
    EXPECT_EQ(result.file_path, missing);

    const QString folder = env_.work() + "/music";
    result = player_->play(folder);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Selected path is not a file: " + folder);

    EXPECT_TRUE(player_->is_process_running());
    EXPECT_EQ(player_->process()->processId(), pid);
    EXPECT_EQ(player_->current_file_path(), song_);
    // One logged call is the first, valid play; neither refused path got as far as launching the
    // synthesizer.
    EXPECT_EQ(logged_calls().size(), 1);
}

TEST_F(PlayerTest, StartsWithAbsolutePathsAndEndsThePreviousPlayback) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_fluidsynth(bin() + "/fluidsynth");
    const QString soundfont = write_file(env_.home() + "/fonts/Font.SF2", soundfont_stand_in());
    // The stored text carries surrounding spaces, a home shortcut and an upper-case suffix. All
    // three have to be accepted, and the result must be the absolute path under the home folder.
    use_soundfont(" ~/fonts/Font.SF2 ");
    const QString saved_cwd = QDir::currentPath();
    QDir::setCurrent(env_.work());

    const MidiPlayerResult first = player_->play("music/song.mid");
    // The working folder is restored before the first ASSERT, because a failing ASSERT leaves the
    // test at once and would keep the changed folder for the tests that follow.
    QDir::setCurrent(saved_cwd);
    ASSERT_TRUE(first.success) << ss(first.diagnostic_message.value_or(""));
    EXPECT_EQ(first.message, "Playing: song.mid");
    // The result repeats the caller's relative text, while the logged command line below holds the
    // absolute song path. The child therefore does not depend on the working folder.
    EXPECT_EQ(first.file_path, "music/song.mid");
    EXPECT_EQ(first.backend, "managed_fluidsynth");
    EXPECT_EQ(first.soundfont, soundfont);
    EXPECT_EQ(first.port, std::nullopt);
    EXPECT_EQ(first.diagnostic_message, "Managed FluidSynth started with audio driver: pulseaudio");
    // A single entry shows that the first driver was enough and alsa was not tried. The order of
    // arguments matters to the scripts in other tests: the driver is the fourth and the SoundFont
    // the fifth.
    EXPECT_EQ(logged_calls(), QStringList{"-ni -q -a pulseaudio " + soundfont + " " + song_});
    const qint64 first_pid = player_->process()->processId();

    const QString other = write_file(env_.work() + "/music/other.kar", minute_of_notes());
    const MidiPlayerResult second = player_->play(other);
    ASSERT_TRUE(second.success);
    // Starting a second song ends the first child, so two songs do not sound together; only then
    // do the current path and process describe the new one.
    EXPECT_TRUE(process_gone(first_pid));
    EXPECT_TRUE(player_->is_process_running());
    EXPECT_EQ(player_->current_file_path(), other);
    EXPECT_EQ(player_->current_backend(), "managed_fluidsynth");
    EXPECT_EQ(player_->current_soundfont(), soundfont);
}

TEST_F(PlayerTest, EveryAttemptFailingJoinsTheirDiagnosticsInOrder) {
    ScopedEnv path("PATH", bin().toUtf8()); // no aplaymidi either
    // The fourth argument is the driver. For pulseaudio the script prints a padded error and exits
    // with 1, and the padding must be trimmed from the diagnostic. For alsa the test in brackets
    // is false, nothing is printed, and the silent exit has to yield the substitute text
    // "FluidSynth exited immediately."
    write_script(bin() + "/fluidsynth", "#!/bin/sh\n"
                                        "[ \"$4\" = pulseaudio ] && echo '  no server  ' >&2\n"
                                        "exit 1\n");
    use_soundfont(write_file(env_.work() + "/font.sf3", soundfont_stand_in()));

    const MidiPlayerResult result = player_->play(song_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "MIDI playback could not be started. Check Settings and your audio "
                              "output, then try again.");
    EXPECT_EQ(result.file_path, song_);
    // Once the aplaymidi fallback has failed as well, the result names no backend or SoundFont.
    // This differs from a platform without that fallback, where the synthesizer's own result comes
    // back with both filled in.
    EXPECT_EQ(result.backend, std::nullopt);
    EXPECT_EQ(result.soundfont, std::nullopt);
    EXPECT_EQ(result.diagnostic_message,
              "Managed FluidSynth was found, but playback could not be started. Audio driver "
              "attempts: pulseaudio: no server | alsa: FluidSynth exited immediately. | aplaymidi "
              "is not installed or not available in PATH.");
    EXPECT_EQ(player_->process(), nullptr);
    EXPECT_EQ(player_->current_backend(), std::nullopt);
}

TEST_F(PlayerTest, ProgramThatCannotBeStartedIsReportedForEachDriver) {
    ScopedEnv path("PATH", bin().toUtf8());
    // The script exists and can be found, but its interpreter does not exist, so the system
    // refuses to execute it. That is a failure to start, not an early exit.
    write_script(bin() + "/fluidsynth", "#!/nonexistent/interpreter\n");
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));

    const MidiPlayerResult result = player_->play(song_);
    EXPECT_FALSE(result.success);
    const QString diagnostic = result.diagnostic_message.value_or("");
    EXPECT_TRUE(diagnostic.startsWith("Managed FluidSynth was found, but playback could not be "
                                      "started. Audio driver attempts: pulseaudio: "))
        << ss(diagnostic);
    EXPECT_TRUE(diagnostic.contains(" | alsa: ")) << ss(diagnostic);
    // The wording kept for a child that ran and ended must not appear, since here no child ever
    // ran; the exact system error text is left open.
    EXPECT_FALSE(diagnostic.contains("exited immediately")) << ss(diagnostic);
}

// A stand-in that loads the SoundFont for 0.7 s and only then fails on its first driver, as a
// real synthesizer does with a large SoundFont: the failure must not pass for a start.
TEST_F(PlayerTest, DriverFailureAfterALongSoundFontLoadIsNotMistakenForAStart) {
    // The script names the interpreter by its full path because PATH holds just the test's bin
    // folder.
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    ScopedEnv path("PATH", bin().toUtf8());
    // Python counts the script itself as argv[0], so argv[4] is the driver and argv[5] the
    // SoundFont. Reading 16 MiB in steps of 1 MiB with 0.04 s after each takes 0.64 s, and the
    // extra 0.1 s brings it to about 0.74 s before pulseaudio fails. Unbuffered reading keeps the
    // progress through the file gradual. With alsa the script stays alive for 30 s, which counts
    // as a start.
    write_script(bin() + "/fluidsynth", "#!/usr/bin/python3\n"
                                        "import sys, time\n"
                                        "with open(sys.argv[5], 'rb', buffering=0) as f:\n"
                                        "    while f.read(1 << 20):\n"
                                        "        time.sleep(0.04)\n"
                                        "time.sleep(0.1)\n"
                                        "if sys.argv[4] == 'pulseaudio':\n"
                                        "    print('Failed to create the audio driver',\n"
                                        "          file=sys.stderr, flush=True)\n"
                                        "    time.sleep(0.1)\n"
                                        "    sys.exit(1)\n"
                                        "time.sleep(30)\n");
    const QString soundfont = env_.work() + "/big.sf2";
    QFile big(soundfont);
    QByteArray header = soundfont_stand_in();
    // The size field at offset 4 is little-endian and leaves out the first 8 bytes of the file, so
    // a 16 MiB file declares 16777216 - 8 = 16777208. A larger value would make the header check
    // refuse the file as truncated before the slow load could be tested.
    qToLittleEndian<quint32>((16 << 20) - 8, header.data() + 4);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write(header) == header.size() &&
                big.resize(16 << 20));
    // Closing writes out what is still buffered, so the child and the header check see the
    // complete file.
    big.close();
    use_soundfont(soundfont);

    const MidiPlayerResult result = player_->play(song_);
    ASSERT_TRUE(result.success) << ss(result.diagnostic_message.value_or(""));
    EXPECT_EQ(result.diagnostic_message, "Managed FluidSynth started with audio driver: alsa");
}

TEST_F(PlayerTest, StopKillsAChildThatIgnoresTermination) {
    ScopedEnv path("PATH", bin().toUtf8());
    // The shell ignores the termination signal and loops over short sleeps, so a polite request
    // cannot end it and stop() has to fall back to killing it.
    write_script(bin() + "/fluidsynth", "#!/bin/sh\n"
                                        "trap '' TERM\n"
                                        "while :; do /bin/sleep 0.1; done\n");
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));
    ASSERT_TRUE(player_->play(song_).success);
    const qint64 pid = player_->process()->processId();

    // Having to use force is not reported as an error: the caller gets the same message as for a
    // clean stop, and the backend that was playing is still named although the process is already
    // released.
    const MidiPlayerResult result = player_->stop();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Playback stopped.");
    EXPECT_EQ(result.backend, "managed_fluidsynth");
    EXPECT_EQ(result.port, std::nullopt);
    EXPECT_TRUE(process_gone(pid));
    EXPECT_EQ(player_->process(), nullptr);
}

TEST_F(PlayerTest, StopContinuesAPausedChildSoThatItCanEndCleanly) {
    ScopedEnv path("PATH", bin().toUtf8());
    // The trap leaves a line in the log, which a killed child could not do. The sleeps are short
    // because a shell runs its trap only after the current foreground command has returned; one
    // long sleep would delay the clean end.
    write_script(bin() + "/fluidsynth", QStringLiteral("#!/bin/sh\n"
                                                       "trap 'echo terminated >> %1; exit 0' TERM\n"
                                                       "while :; do /bin/sleep 0.1; done\n")
                                            .arg(log_path()));
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));
    ASSERT_TRUE(player_->play(song_).success);
    const qint64 pid = player_->process()->processId();
    ASSERT_EQ(player_->pause().message, "Playback paused.");
    // Signals take effect asynchronously, so the test waits until the child is really stopped.
    // Otherwise stop() might meet a child that is still running, and the case would prove nothing.
    ASSERT_TRUE(wait_for_state(pid, true));

    EXPECT_TRUE(player_->stop().success);
    EXPECT_TRUE(process_gone(pid));
    // A stopped process does not run its trap until it is continued. The logged line thus shows
    // that stop() woke the child and gave it time to end by itself.
    EXPECT_EQ(logged_calls(), QStringList{"terminated"});
    EXPECT_FALSE(player_->is_paused());
}

TEST_F(PlayerTest, NothingToPauseOrStopAndAPlaybackThatHasEnded) {
    // With nothing played yet, pause() is a failure but stop() a success: the state that stop() is
    // asked for already holds, so it can be called at any time.
    MidiPlayerResult result = player_->pause();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "No MIDI playback is currently running.");
    EXPECT_EQ(result.file_path, std::nullopt);

    result = player_->stop();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Playback stopped.");
    EXPECT_EQ(result.backend, std::nullopt);
    EXPECT_EQ(result.port, std::nullopt);

    ScopedEnv path("PATH", bin().toUtf8());
    // With exec the shell is replaced by sleep, so the process id that the player watches is the
    // one that ends by itself after 0.6 s. That is long enough for play() to report a start.
    write_script(bin() + "/fluidsynth", "#!/bin/sh\nexec /bin/sleep 0.6\n");
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));
    ASSERT_TRUE(player_->play(song_).success);
    player_->clear_runtime_state(); // still playing: must not be forgotten
    ASSERT_NE(player_->process(), nullptr);
    EXPECT_EQ(player_->current_file_path(), song_);
    // Polls for at most 300 * 10 ms = 3 s and leaves as soon as the child has ended, so a slow
    // machine does not fail the test and a fast one does not wait.
    for (int i = 0; i < 300 && player_->is_process_running(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(player_->is_process_running());

    // The first pause() after a natural end reports the end as a success and drops the process and
    // the path. It does not answer that nothing is running, which is the reply when there was no
    // playback at all.
    result = player_->pause();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Playback finished.");
    EXPECT_EQ(result.file_path, std::nullopt);
    EXPECT_EQ(player_->process(), nullptr);
    EXPECT_EQ(player_->current_file_path(), std::nullopt);
}

TEST_F(PlayerTest, ClearRuntimeStateForgetsAnEndedPlayback) {
    ScopedEnv path("PATH", bin().toUtf8());
    write_script(bin() + "/fluidsynth", "#!/bin/sh\nexec /bin/sleep 0.4\n");
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));
    ASSERT_TRUE(player_->play(song_).success);
    for (int i = 0; i < 300 && player_->is_process_running(); ++i)
        QThread::msleep(10);
    // The same call that left a running playback alone in the previous test now releases the
    // process and empties the path, backend and SoundFont, because the child has ended.
    player_->clear_runtime_state();
    EXPECT_EQ(player_->process(), nullptr);
    EXPECT_EQ(player_->current_file_path(), std::nullopt);
    EXPECT_EQ(player_->current_backend(), std::nullopt);
    EXPECT_EQ(player_->current_soundfont(), std::nullopt);
}

TEST_F(PlayerTest, PauseIsRefusedWhereThePlatformCannotPause) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_fluidsynth(bin() + "/fluidsynth");
    write_file(env_.work() + "/font.sf2", soundfont_stand_in());
    // Stored path texts follow the platform's separator rules; a bare name reads the same on all.
    QDir::setCurrent(env_.work());
    const QString soundfont = QStringLiteral("font.sf2");
    use_soundfont(soundfont);
    for (Platform platform : {Platform::Windows, Platform::MacOS}) {
        // This switches the platform the player believes in, while the child still runs on the
        // real system. The choice of drivers and the refusal to pause follow the override.
        set_platform_for_tests(platform);
        ASSERT_TRUE(player_->play(song_).success);
        const MidiPlayerResult result = player_->pause();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message,
                  "Pause is not available on this system yet. Use Stop to end playback.");
        EXPECT_EQ(result.file_path, song_);
        EXPECT_EQ(result.backend, "managed_fluidsynth");
        // The bare name from the settings is resolved against the working folder, so the result
        // carries the full path.
        EXPECT_EQ(result.soundfont, env_.work() + "/" + soundfont);
        EXPECT_FALSE(player_->is_paused());
        // The state letter T marks a stopped process on Linux. A refused pause must not have sent
        // the signal anyway, so the child has to be in some other state.
        EXPECT_NE(process_state(player_->process()->processId()), 'T');
    }
    const QStringList calls = logged_calls();
    // Two rounds give two calls, one for each platform, and each shows the first driver of that
    // platform's list: dsound for Windows and coreaudio for macOS.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith("-ni -q -a dsound "));
    EXPECT_TRUE(calls[1].startsWith("-ni -q -a coreaudio "));
}

TEST_F(PlayerTest, PlatformWithoutAudioDriversCannotStartTheSynthesizer) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_fluidsynth(bin() + "/fluidsynth");
    const QString soundfont = write_file(env_.work() + "/font.sf2", soundfont_stand_in());
    use_soundfont(soundfont);
    // This platform has an empty driver list and no aplaymidi fallback, so play() has nothing to
    // try even though a synthesizer is in PATH.
    set_platform_for_tests(Platform::Other);

    const MidiPlayerResult result = player_->play(song_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "MIDI playback could not be started. Check Settings and your audio "
                              "output, then try again.");
    EXPECT_EQ(result.backend, "managed_fluidsynth"); // no fallback here: returned unchanged
    EXPECT_EQ(result.soundfont, soundfont);
    EXPECT_EQ(result.diagnostic_message,
              "No FluidSynth audio drivers are configured for this platform.");
    EXPECT_TRUE(logged_calls().isEmpty());
}

TEST_F(PlayerTest, MissingSoundFontOrSynthesizerAreTheirOwnMessagesWithoutFallback) {
    // macOS has no aplaymidi fallback, so the synthesizer's own failure reaches the caller as it
    // is. On Linux the fallback would be tried and could replace the message.
    set_platform_for_tests(Platform::MacOS);
    ScopedEnv path("PATH", bin().toUtf8());
    // Both the SoundFont and the synthesizer are absent here, and the message speaks of the
    // SoundFont: that check comes first.
    MidiPlayerResult result = player_->play(song_);
    EXPECT_EQ(result.message, "MIDI playback is not ready yet. Choose a SoundFont file in "
                              "Settings, then try playback again.");
    EXPECT_EQ(result.backend, "managed_fluidsynth");

    const QString soundfont = write_file(env_.work() + "/font.sf2", soundfont_stand_in());
    use_soundfont(soundfont);
    result = player_->play(song_);
    EXPECT_EQ(result.message,
              "MIDI playback is not ready yet. Check the playback setup in Settings, then try "
              "again.");
    EXPECT_EQ(result.soundfont, soundfont);
    // No copy was found that had to be passed over, so there is nothing to add to the message and
    // the diagnostic stays empty.
    EXPECT_EQ(result.diagnostic_message, std::nullopt);
}

TEST_F(PlayerTest, TheProcessWidePlayerEndsItsPlaybackWhenShutDown) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_fluidsynth(bin() + "/fluidsynth");
    use_soundfont(write_file(env_.work() + "/font.sf2", soundfont_stand_in()));
    MidiPlayerService& shared = midi_player();
    EXPECT_EQ(&midi_player(), &shared);
    ASSERT_TRUE(shared.play(song_).success);
    // The process id has to be read before the shutdown, since the test needs it afterwards to see
    // that the child is gone and the player does not outlive its use here.
    const qint64 pid = shared.process()->processId();
    shutdown_midi_player();
    EXPECT_TRUE(process_gone(pid));
}

TEST_F(PlayerTest, ConfiguredSoundFontRules) {
    const QString sf2 = write_file(env_.work() + "/fonts/a.sf2", soundfont_stand_in());
    const QString upper = write_file(env_.work() + "/fonts/b.SF3", soundfont_stand_in());
    const QString home_font = write_file(env_.home() + "/c.sf2", soundfont_stand_in());
    // A file whose whole name is ".sf2" has no base name and is refused below, although its text
    // ends in the right suffix.
    write_file(env_.work() + "/fonts/.sf2", soundfont_stand_in());
    write_file(env_.work() + "/fonts/notes.txt", "x");
    QDir().mkpath(env_.work() + "/fonts/folder.sf2");
    // The link is accepted and comes back under its own path; the expected value is the link, not
    // the file it leads to.
    QFile::link(sf2, env_.work() + "/fonts/link.sf2");

    struct Case {
        Json settings;
        std::optional<QString> expected;
    };
    // Each row pairs a settings object with the path it should give. A missing key, blank text, a
    // number and null all count as not configured instead of raising an error. Surrounding white
    // space is trimmed, and the file must exist, be a regular file and have a fitting suffix in
    // either case.
    const std::vector<Case> cases{
        {Json::object(), std::nullopt},
        {{{"soundfont_path", ""}}, std::nullopt},
        {{{"soundfont_path", " \t "}}, std::nullopt},
        {{{"soundfont_path", 12}}, std::nullopt},
        {{{"soundfont_path", nullptr}}, std::nullopt},
        {{{"soundfont_path", ss(sf2)}}, sf2},
        {{{"soundfont_path", "  " + ss(upper) + "\n"}}, upper},
        {{{"soundfont_path", "~/c.sf2"}}, home_font},
        {{{"soundfont_path", ss(env_.work() + "/fonts/link.sf2")}},
         env_.work() + "/fonts/link.sf2"},
        {{{"soundfont_path", ss(env_.work() + "/fonts/.sf2")}}, std::nullopt},
        {{{"soundfont_path", ss(env_.work() + "/fonts/notes.txt")}}, std::nullopt},
        {{{"soundfont_path", ss(env_.work() + "/fonts/folder.sf2")}}, std::nullopt},
        {{{"soundfont_path", ss(env_.work() + "/fonts/missing.sf2")}}, std::nullopt},
    };
    for (const Case& c : cases) {
        write_settings(c.settings);
        EXPECT_EQ(MidiPlayerService::get_configured_soundfont_path(), c.expected)
            << c.settings.dump();
    }
    // Settings that cannot be parsed are treated like settings without a SoundFont, so a damaged
    // file does not stop the program.
    write_file(env_.data_root() + "/settings/gui_settings.json", "{not json");
    EXPECT_EQ(MidiPlayerService::get_configured_soundfont_path(), std::nullopt);
}

// Only a truncated file is refused by its header: a longer one is the synthesizer's to judge.
TEST_F(PlayerTest, SoundFontHeaderRules) {
    // The second argument is the length of the whole file, and 8 is taken off because the stored
    // size leaves out the first 8 bytes: 112 is written as 104. The bytes are taken by value, so
    // the shared body stays unchanged between rows.
    const auto with_declared_size = [](QByteArray bytes, quint32 declared) {
        qToLittleEndian<quint32>(declared - 8, bytes.data() + 4);
        return bytes;
    };
    const QByteArray body = soundfont_stand_in() + QByteArray(100, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QString> problem_start;
    } cases[] = {
        {"whole", with_declared_size(body, 112), std::nullopt},
        {"longer than declared", with_declared_size(body, 100), std::nullopt},
        {"shorter than declared", with_declared_size(body, 113), "it is truncated"},
        {"a wave file", QByteArray(body).replace(8, 4, "WAVE"), "it is not a SoundFont"},
        {"header alone, cut short", soundfont_stand_in().left(11), "it is not a SoundFont"},
    };
    for (const auto& c : cases) {
        const QString path = write_file(env_.work() + "/fonts/" + c.name + ".sf2", c.bytes);
        const std::optional<QString> problem = soundfont_header_problem(path);
        EXPECT_EQ(problem.has_value(), c.problem_start.has_value()) << c.name;
        // Both values are tested again because EXPECT_EQ lets the test go on after a mismatch, and
        // reading an empty optional would be undefined.
        if (problem && c.problem_start) {
            EXPECT_TRUE(problem->startsWith(*c.problem_start)) << c.name << ": " << ss(*problem);
        }
    }
    // A file that cannot be opened yields a problem text with a reason, not an empty optional,
    // which would mean that the header is fine.
    EXPECT_TRUE(soundfont_header_problem(env_.work() + "/fonts/missing.sf2")
                    ->startsWith("it cannot be read: "));
}

// The synthesizer's own words: a MIDI file it cannot identify is not taken for the SoundFont.
TEST(SoundFontLoadReport, NamesTheSoundFontNotTheMidiFile) {
    const QString font = "/fonts/GM.sf2";
    EXPECT_TRUE(reports_soundfont_load_failure(
        "fluidsynth: error: SoundFont file size mismatch\n"
        "fluidsynth: error: Failed to load SoundFont \"/fonts/GM.sf2\"\n"
        "Failed to load the SoundFont /fonts/GM.sf2",
        font));
    EXPECT_TRUE(reports_soundfont_load_failure(
        "Parameter '/fonts/GM.sf2' not a SoundFont or MIDI file or error occurred identifying it.",
        font));
    // The MIDI path begins with the whole SoundFont path, so a plain search for that path in the
    // output would blame the wrong file. The name has to match up to its end.
    EXPECT_FALSE(reports_soundfont_load_failure(
        "Parameter '/fonts/GM.sf2.mid' not a SoundFont or MIDI file or error occurred "
        "identifying it.",
        font));
    EXPECT_FALSE(reports_soundfont_load_failure(
        "fluidsynth: error: Failed to create the audio driver", font));
}

// Untrusted copies beside the SoundFont are passed over; the search path always comes first.
class FluidSynthBesideTheSoundFont : public PlayerTest {
protected:
    // Chooses a SoundFont but places no synthesizer, so each test decides where copies lie and
    // which one the player may find.
    void SetUp() override {
        PlayerTest::SetUp();
        QDir().mkpath(fonts());
        use_soundfont(write_file(fonts() + "/font.sf2", soundfont_stand_in()));
    }
    QString fonts() const { return env_.work() + "/fonts"; }
    // An explicit chmod sets exactly the given bits, whatever the process's umask is. The ASSERT
    // leaves only this helper, not the calling test, which goes on with the failure recorded.
    static void set_mode(const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // The diagnostic of a play that found no synthesizer it may start.
    QString refused_diagnostic() {
        // EXPECT is used because a function that returns a value cannot contain ASSERT. Callers
        // compare only the start of the text, as more diagnostics may follow the refusal.
        const MidiPlayerResult result = player_->play(song_);
        EXPECT_FALSE(result.success);
        return result.diagnostic_message.value_or("");
    }
};

TEST_F(FluidSynthBesideTheSoundFont, TrustedCopiesAreUsedInFolderThenBinOrder) {
    ScopedEnv path("PATH", bin().toUtf8());
    QDir().mkpath(fonts() + "/bin");
    fake_fluidsynth(fonts() + "/bin/fluidsynth");
    ASSERT_TRUE(player_->play(song_).success);
    fake_fluidsynth(fonts() + "/fluidsynth");
    // This copy logs the word "path" in place of its arguments, which lets the log show that the
    // second play took the one from PATH while two others lay beside the SoundFont.
    write_script(bin() + "/fluidsynth", "#!/bin/sh\necho path >> '" + log_path() +
                                            "'\n"
                                            "exec /bin/sleep 30\n");
    ASSERT_TRUE(player_->play(song_).success); // the search path wins
    QFile::remove(bin() + "/fluidsynth");
    ASSERT_TRUE(player_->play(song_).success); // then the SoundFont's own folder
    const QStringList calls = logged_calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1], "path");
    EXPECT_EQ(player_->current_backend(), "managed_fluidsynth");
}

TEST_F(FluidSynthBesideTheSoundFont, CopiesOthersCanChangeArePassedOver) {
    ScopedEnv path("PATH", bin().toUtf8());
    const QString candidate = fonts() + "/fluidsynth";
    fake_fluidsynth(candidate);

    // Mode 0757 gives write permission to everyone outside the group, and 0775 below gives it to
    // the group alone. Either one is enough to refuse the copy.
    set_mode(candidate, 0757);
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate +
                                                ": it is writable by other users."));
    set_mode(candidate, 0775);
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate +
                                                ": it is writable by other users."));
    set_mode(candidate, 0755);
    // The file is back at 0755, so the folder is the only reason left. Write permission on a
    // folder is enough to replace a file in it, whatever the file's own mode says.
    set_mode(fonts(), 0777);
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate + ": its folder " +
                                                fonts() + " is writable by other users."));
    set_mode(fonts(), 0755);
    set_mode(candidate, 0644);
    EXPECT_TRUE(
        refused_diagnostic().startsWith("Passed over " + candidate + ": it is not an executable"));

    // A link from a safe folder into one that others can write is judged by where it leads.
    const QString shared = env_.work() + "/shared";
    QDir().mkpath(shared);
    set_mode(shared, 0777);
    fake_fluidsynth(shared + "/fluidsynth");
    // The old file has to go first, because QFile::link does not replace an existing name.
    QFile::remove(candidate);
    ASSERT_TRUE(QFile::link(shared + "/fluidsynth", candidate));
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate + ": its folder " +
                                                shared + " is writable by other users."));
    EXPECT_TRUE(logged_calls().isEmpty());

    // On Windows the file modes say nothing, and the program is fluidsynth.exe. Stored path
    // texts take Windows separators there, so the SoundFont is named relative to the folder.
    set_platform_for_tests(Platform::Windows);
    QDir::setCurrent(fonts());
    use_soundfont("font.sf2");
    fake_fluidsynth(fonts() + "/fluidsynth.exe");
    // The mode that would be refused on Linux is accepted here, as the preceding cases with 0757
    // and 0775 were not.
    set_mode(fonts() + "/fluidsynth.exe", 0777);
    EXPECT_TRUE(player_->play(song_).success);
}

TEST_F(FluidSynthBesideTheSoundFont, CopyOwnedByAnotherUserIsPassedOver) {
    // Changing a file's owner is reserved for privileged processes, so the test is skipped for
    // ordinary users instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ScopedEnv path("PATH", bin().toUtf8());
    const QString candidate = fonts() + "/fluidsynth";
    fake_fluidsynth(candidate);
    ASSERT_EQ(::chown(QFile::encodeName(candidate).constData(), 65534, 65534), 0);
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate +
                                                ": it is owned by another user."));
    // The file goes back to the running user before the folder is given away, so that the second
    // refusal can only come from the folder's owner.
    ASSERT_EQ(::chown(QFile::encodeName(candidate).constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(fonts()).constData(), 65534, 65534), 0);
    EXPECT_TRUE(refused_diagnostic().startsWith("Passed over " + candidate + ": its folder " +
                                                fonts() + " is owned by another user."));
}

} // namespace
} // namespace vq
