/*
 * Checks what the player knows about each platform and the exact wording it shows to the user. One
 * table holds the expected record and texts for each platform, and a loop overrides the current
 * platform, asks the services and compares every field with the row. Further tests cover records
 * looked up by id and the messages that need no platform. The override is shared by the whole
 * process, so the fixture takes it back after each test that uses it.
 */
#include "app/core/platform.h"
#include "app/playback/platform_capability_service.h"
#include "app/playback/playback_status_message_service.h"
#include "support/core/qt_print.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

// Windows and macOS blame the system, since no playback can be paused there. Linux and the
// remaining platforms get the text about the playback mode.
const QString PAUSE_ON_THIS_SYSTEM =
    QStringLiteral("Pause is not available on this system yet. Use Stop to end playback.");
const QString PAUSE_FOR_THIS_MODE =
    QStringLiteral("Pause is not available for this playback mode. Use Stop to end playback.");

// The order of the drivers is part of the expectation, because the player tries them from first to
// last. The pause text is filled in even where pausing is supported, as the message functions
// return a text for such a platform too.
struct PlatformRow {
    Platform platform;
    QString id;
    QString display_name;
    QStringList drivers;
    bool aplaymidi;
    bool pause;
    QString pause_text;
    QString help_text;
};

const std::vector<PlatformRow>& platform_rows() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for the loops that use it.
    static const std::vector<PlatformRow> rows{
        {Platform::Windows,
         "windows",
         "Windows",
         {"dsound", "wasapi", "waveout"},
         false,
         false,
         PAUSE_ON_THIS_SYSTEM,
         "Optional but recommended: choose a .sf2 or .sf3 SoundFont file. For MIDI playback on "
         "Windows, place fluidsynth.exe in the same folder as the selected SoundFont file, or add "
         "the FluidSynth folder to Windows PATH. Vorlaquinte does not include FluidSynth or "
         "SoundFonts; check external downloads and license rights yourself."},
        {Platform::MacOS,
         "macos",
         "macOS",
         {"coreaudio"},
         false,
         false,
         PAUSE_ON_THIS_SYSTEM,
         "Optional but recommended: choose a .sf2 or .sf3 SoundFont file. For MIDI playback on "
         "macOS, install FluidSynth separately. Vorlaquinte does not include FluidSynth or "
         "SoundFonts; check external downloads and license rights yourself."},
        {Platform::Linux,
         "linux",
         "Linux",
         {"pulseaudio", "alsa"},
         true,
         true,
         PAUSE_FOR_THIS_MODE,
         "Optional but recommended: choose a .sf2 or .sf3 SoundFont file. On Linux, Vorlaquinte "
         "can use FluidSynth directly and can also fall back to an existing Qsynth/ALSA MIDI "
         "port. Vorlaquinte does not include FluidSynth or SoundFonts; check external downloads "
         "and license rights yourself."},
        {Platform::Other,
         "other",
         "this operating system",
         {},
         false,
         false,
         PAUSE_FOR_THIS_MODE,
         "Optional but recommended: choose a .sf2 or .sf3 SoundFont file. MIDI playback may "
         "require FluidSynth to be installed separately. Vorlaquinte does not include FluidSynth "
         "or SoundFonts; check external downloads and license rights yourself."},
    };
    return rows;
}

class PlatformSeam : public ::testing::Test {
protected:
    // GoogleTest runs this even after a failed ASSERT, so an overridden platform does not leak
    // into later tests of the same program.
    void TearDown() override { reset_platform_for_tests(); }
};

TEST_F(PlatformSeam, EachPlatformGetsItsRowHelpTextAndPauseTexts) {
    for (const PlatformRow& row : platform_rows()) {
        // All rows fail at the same source lines, so the id is added to each failure to show which
        // platform it belongs to.
        SCOPED_TRACE(row.id.toStdString());
        // The override has to come first: the functions below take no platform argument and answer
        // for the current one.
        set_platform_for_tests(row.platform);
        EXPECT_EQ(detect_platform_id(), row.id);

        const PlatformCapabilities caps = get_platform_capabilities();
        EXPECT_EQ(caps.platform_id, row.id);
        EXPECT_EQ(caps.display_name, row.display_name);
        EXPECT_EQ(caps.fluidsynth_audio_drivers, row.drivers);
        EXPECT_EQ(caps.supports_aplaymidi_fallback, row.aplaymidi);
        EXPECT_EQ(caps.supports_process_pause_resume, row.pause);
        // Comparing all three questions in every row also checks the negative answers: on "other"
        // each of them must be false.
        EXPECT_EQ(caps.is_windows(), row.id == "windows");
        EXPECT_EQ(caps.is_macos(), row.id == "macos");
        EXPECT_EQ(caps.is_linux(), row.id == "linux");

        EXPECT_EQ(get_soundfont_settings_help_text(), row.help_text);
        EXPECT_EQ(get_pause_unavailable_tooltip(), row.pause_text);
        EXPECT_EQ(pause_not_available_message(), row.pause_text);
        // The form that takes a record must agree with the one that asks for the current platform,
        // as both describe the same row here.
        EXPECT_EQ(pause_not_available_message(caps), row.pause_text);
    }
}

// The running platform is set to the opposite of the record each time. A function that ignored its
// argument would return the Linux text for the Windows record, and the reverse in the second half.
TEST_F(PlatformSeam, PauseMessageFollowsTheRecordNotTheRunningPlatform) {
    set_platform_for_tests(Platform::Linux);
    EXPECT_EQ(pause_not_available_message(capabilities_for_platform("windows")),
              PAUSE_ON_THIS_SYSTEM);
    set_platform_for_tests(Platform::Windows);
    EXPECT_EQ(pause_not_available_message(capabilities_for_platform("linux")), PAUSE_FOR_THIS_MODE);
}

// Ids are matched as a whole, so "win32" is not taken for Windows. An unknown or empty id gives
// the row for other systems and not an error, which leaves the caller with an empty driver list.
TEST(PlatformCapabilities, UnknownIdGetsTheOtherRow) {
    EXPECT_EQ(capabilities_for_platform("win32").platform_id, "other");
    EXPECT_EQ(capabilities_for_platform("").display_name, "this operating system");
}

TEST(PlaybackMessages, PlayingMessageShowsTheFileNameAlone) {
    // A trailing slash is dropped before the name is taken, so "/music/folder/" shows "folder". An
    // empty path and "/" leave no name at all, and the general text is used instead of "Playing: "
    // with nothing after it.
    const std::vector<std::pair<QString, QString>> cases{
        {"/music/Artist/Song.mid", "Playing: Song.mid"},
        {"relative/Song.kar", "Playing: Song.kar"},
        {"Song.midi", "Playing: Song.midi"},
        {"/music/folder/", "Playing: folder"},
        {"/music/Ünïcode ソング.mid", "Playing: Ünïcode ソング.mid"},
        {"", "Playback started."},
        {"/", "Playback started."},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(playing_message(path), expected) << path.toStdString();
    EXPECT_EQ(filename_for_display(""), "");
}

TEST(PlaybackMessages, FixedTexts) {
    // The two messages with a path insert it as given, relative form and space included. The
    // player tests expect the same wording, so a changed text has to be changed there as well.
    const std::vector<std::pair<QString, QString>> cases{
        {playback_stopped_message(), "Playback stopped."},
        {playback_finished_message(), "Playback finished."},
        {playback_paused_message(), "Playback paused."},
        {playback_resumed_message(), "Playback resumed."},
        {no_playback_running_message(), "No MIDI playback is currently running."},
        {selected_file_missing_message("dir/a b.mid"), "MIDI file does not exist: dir/a b.mid"},
        {selected_path_not_file_message("/music/dir"), "Selected path is not a file: /music/dir"},
        {no_soundfont_configured_message(),
         "MIDI playback is not ready yet. Choose a SoundFont file in Settings, then try playback "
         "again."},
        {fluidsynth_not_found_message(),
         "MIDI playback is not ready yet. Check the playback setup in Settings, then try again."},
        {playback_start_failed_message(),
         "MIDI playback could not be started. Check Settings and your audio output, then try "
         "again."},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

} // namespace
} // namespace vq
