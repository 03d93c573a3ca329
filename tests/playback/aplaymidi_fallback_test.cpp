/*
 * Tests playback through `aplaymidi`: finding the synthesizer's port in its listing, the bytes of
 * the MIDI file that silences every channel, and the player's use of both. For the player, a shell
 * script named `aplaymidi` in the only folder on PATH logs its arguments and keeps a copy of each
 * file it is given. The log then shows the sequence of calls: the listing, the song, and after a
 * stop the silencing file to the same port.
 */
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/playback/aplaymidi_client.h"
#include "app/playback/midi_player_service.h"
#include "support/core/player_fixture.h"
#include "support/core/qt_print.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace vq {
namespace {

using namespace test;

TEST(PortListing, FirstLineNamingTheSynthesizerGivesThePort) {
    // The first matching line wins, so 128:0 is taken and not 129:0. A leading tab and a carriage
    // return do no harm, the name is matched with its case, and a matching line without a colon
    // gives no port.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {" Port    Client name                      Port name\n"
         " 14:0    Midi Through                     Midi Through Port-0\n"
         "128:0    FLUID Synth (4242)               Synth input port (4242:0)\n"
         "129:0    FLUID Synth (77)                 Synth input port (77:0)\n",
         "128:0"},
        {"\t130:0\tFLUID Synth:x\r\n", "130:0"},
        {" Port    Client name                      Port name\n"
         " 14:0    Midi Through                     Midi Through Port-0\n",
         std::nullopt},
        {"FLUID Synth without a colon\n", std::nullopt},
        {"128:0    fluid synth (4242)    port\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [listing, port] : cases)
        EXPECT_EQ(parse_fluidsynth_port(listing), port) << ss(listing);
}

TEST(PanicFile, AllNotesOffOnEveryChannel) {
    const QByteArray bytes = make_panic_midi_bytes();
    // 14 bytes of file header, 8 of track header, 16 channels of (3 + 128) events with 4 bytes
    // each, which is 8384, and 4 for the end of the track: 8410.
    ASSERT_EQ(bytes.size(), 8410);
    // The length is passed because the literal contains zero bytes, which would end it early. The
    // track length 0x20C4 is 8388, the 8384 bytes of events and the 4 of the end.
    EXPECT_EQ(bytes.left(22), QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60"
                                         "MTrk\x00\x00\x20\xC4",
                                         22));
    QByteArray expected;
    // Each event is a zero delay, a status byte with the channel in its low half (0xB9 and 0x89
    // for channel index 9), a data byte and a zero. Starting from a QByteArray makes each + append
    // a byte instead of adding numbers.
    for (int c = 0; c < 16; ++c) {
        for (int controller : {0x78, 0x79, 0x7B})
            expected += QByteArray(1, '\0') + char(0xB0 + c) + char(controller) + '\0';
        for (int n = 0; n < 128; ++n)
            expected += QByteArray(1, '\0') + char(0x80 + c) + char(n) + '\0';
    }
    expected += QByteArray("\x00\xFF\x2F\x00", 4);
    EXPECT_EQ(bytes.mid(22), expected);

    // An independent reader agrees.
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    test::TestEnvironment env;
    const QString path = write_file(env.work() + "/panic.mid", bytes);
    QByteArray out, err;
    const int status = test::run_program(
        "/usr/bin/python3",
        {"-c",
         "import mido, sys, collections\n"
         "f = mido.MidiFile(sys.argv[1])\n"
         "m = list(f.tracks[0])\n"
         "c = collections.Counter(x.type for x in m)\n"
         "print(f.type, f.ticks_per_beat, len(f.tracks), len(m), c['control_change'],"
         " c['note_off'], m[-1].type, sum(x.time for x in m))\n",
         path},
        &out, &err);
    // Only the missing module skips the test; if the reader fails for another reason, the
    // assertion below reports it.
    if (status != 0 && err.contains("No module named 'mido'"))
        GTEST_SKIP() << "python3-mido is not installed";
    ASSERT_EQ(status, 0) << err.toStdString();
    // 16 × 3 = 48 controller messages, 16 × 128 = 2048 note-offs and the end of the track make
    // 2097 messages. The last 0 is the sum of all delays.
    EXPECT_EQ(out.trimmed(), "0 96 1 2097 48 2048 end_of_track 0");
}

// The Linux fallback through a stand-in `aplaymidi`: there is no ALSA sequencer here. No
// SoundFont is configured, so FluidSynth playback fails at once and the fallback runs.
class AplaymidiFallback : public PlayerTest {
protected:
    // The script copies into the first folder and the tests point TMPDIR at the second, so both
    // must exist before playback. Keeping temporary files in a folder of their own lets a test
    // check that it is empty again.
    void SetUp() override {
        PlayerTest::SetUp();
        QDir().mkpath(sent());
        QDir().mkpath(temp());
    }
    QString sent() const { return env_.work() + "/sent"; }
    QString temp() const { return env_.work() + "/tmp"; }

    // Lists `listing` (or hangs, or fails), records every play and keeps a copy of what it got.
    void fake_aplaymidi(const QString& listing, const QString& listing_end = "exit 0") {
        write_file(env_.work() + "/listing.txt", listing.toUtf8());
        // Programs are called by full path, since PATH holds only the folder of this script. The
        // call is logged first, so even a listing that hangs is on record. The silencing file
        // returns at once while a song sleeps, which keeps playback running for the test. The
        // `exec` makes the sleep the very process that the player started, so no child stays
        // behind when it is ended.
        write_script(bin() + "/aplaymidi",
                     QStringLiteral("#!/bin/sh\n"
                                    "echo \"$*\" >> '%1'\n"
                                    "if [ \"$1\" = -l ]; then\n"
                                    "  /bin/cat '%2'\n"
                                    "  %3\n"
                                    "fi\n"
                                    "/bin/cp \"$3\" '%4'/\"$(/usr/bin/basename \"$3\")\"\n"
                                    "case \"$3\" in *_midi_panic.mid) exit 0;; esac\n"
                                    "exec /bin/sleep 30\n")
                         .arg(log_path(), env_.work() + "/listing.txt", listing_end, sent()));
    }
    // The other client comes first, so taking the first port listed would give 14:0.
    static QString listing_with_port(const QString& port) {
        return " Port    Client name                      Port name\n"
               " 14:0    Midi Through                     Midi Through Port-0\n" +
               port + "    FLUID Synth (4242)               Synth input port (4242:0)\n";
    }
};

TEST_F(AplaymidiFallback, PlaysIntoThePortAndSendsAllNotesOffThereAfterStop) {
    ScopedEnv path("PATH", bin().toUtf8());
    ScopedEnv tmp("TMPDIR", temp().toUtf8());
    fake_aplaymidi(listing_with_port("128:0"));

    const MidiPlayerResult played = player_->play(song_);
    ASSERT_TRUE(played.success) << ss(played.diagnostic_message.value_or(""));
    EXPECT_EQ(played.message, "Playing: song.mid");
    EXPECT_EQ(played.port, "128:0");
    EXPECT_EQ(played.backend, "aplaymidi");
    EXPECT_EQ(played.soundfont, std::nullopt);
    EXPECT_EQ(played.diagnostic_message, "Playing through Qsynth/FluidSynth ALSA port 128:0.");
    EXPECT_TRUE(player_->is_process_running());
    // play() can return before the script has logged its call. Stopping too early could lose that
    // line, and the three calls expected below would not be there. The wait is at most 500 × 10
    // ms, 5 seconds.
    for (int i = 0; i < 500 && logged_calls().size() < 2; ++i) // the stand-in has begun to play
        QThread::msleep(10);

    const MidiPlayerResult paused = player_->pause();
    EXPECT_FALSE(paused.success);
    EXPECT_EQ(paused.message,
              "Pause is not available for this playback mode. Use Stop to end playback.");
    EXPECT_EQ(paused.backend, "aplaymidi");

    // The process id is read while the player still holds the process, because it is needed after
    // the stop.
    const qint64 pid = player_->process()->processId();
    const MidiPlayerResult stopped = player_->stop();
    EXPECT_TRUE(stopped.success);
    EXPECT_EQ(stopped.backend, "aplaymidi");
    EXPECT_EQ(stopped.port, "128:0");
    EXPECT_TRUE(process_gone(pid));

    const QStringList calls = logged_calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], "-l");
    EXPECT_EQ(calls[1], "-p 128:0 " + song_);
    EXPECT_TRUE(calls[2].startsWith("-p 128:0 " + temp() + "/"));
    EXPECT_TRUE(calls[2].endsWith("_midi_panic.mid"));
    // The player removes its temporary file, so the bytes are compared on the copy that the script
    // saved under the same base name.
    const QString sent_panic = sent() + "/" + calls[2].section('/', -1);
    EXPECT_EQ(read_file(sent_panic), make_panic_midi_bytes());
    EXPECT_TRUE(QDir(temp()).isEmpty()) << "temporary file left behind";
    EXPECT_EQ(player_->current_port(), std::nullopt);
}

TEST_F(AplaymidiFallback, ListingThatNamesNoPortFailsOrHangsEndsTheFallback) {
    ScopedEnv path("PATH", bin().toUtf8());
    // The second and third listings name a good port, but the program fails or never ends, and the
    // port must not be used then.
    const std::vector<std::pair<QString, QString>> listings{
        {" 14:0    Midi Through                     Midi Through Port-0\n", "exit 0"},
        {listing_with_port("128:0"), "exit 1"},
        {listing_with_port("128:0"), "exec /bin/sleep 30"},
    };
    for (const auto& [listing, end] : listings) {
        SCOPED_TRACE(end.toStdString());
        // The script appends to its log, so calls of the previous case would otherwise be counted
        // here.
        QFile::remove(log_path());
        fake_aplaymidi(listing, end);
        const MidiPlayerResult result = player_->play(song_);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "MIDI playback could not be started. Check Settings and your "
                                  "audio output, then try again.");
        EXPECT_EQ(result.diagnostic_message, "No FluidSynth/Qsynth ALSA MIDI port found.");
        EXPECT_EQ(result.port, std::nullopt);
        EXPECT_EQ(result.backend, std::nullopt);
        // The single listing call shows that no song was sent.
        EXPECT_EQ(logged_calls(), QStringList{"-l"});
    }
}

TEST_F(AplaymidiFallback, PlatformsWithoutTheFallbackNeverRunIt) {
    ScopedEnv path("PATH", bin().toUtf8());
    fake_aplaymidi(listing_with_port("128:0"));
    // The script stays on PATH with a usable port, so an empty log shows that the platform alone
    // rules the fallback out. The message also differs: it asks for a SoundFont.
    set_platform_for_tests(Platform::Windows);
    const MidiPlayerResult result = player_->play(song_);
    EXPECT_EQ(result.message, "MIDI playback is not ready yet. Choose a SoundFont file in "
                              "Settings, then try playback again.");
    EXPECT_TRUE(logged_calls().isEmpty());
}

} // namespace
} // namespace vq
