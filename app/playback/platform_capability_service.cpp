/*
 * Describes what MIDI playback can do on each platform and supplies the texts that go with it.
 * Functions that take a platform id depend on nothing but that id, so any platform can be asked
 * about from any other; the ones without an argument pass in the id of the running system. The ids
 * are compared as exact lower-case text, and an unknown one falls through to a general answer.
 */
#include "app/playback/platform_capability_service.h"

#include "app/core/platform.h"

namespace vq {

QString detect_platform_id() { return platform_id(current_platform()); }

// The driver list is in order of preference, since the player tries it from front to back. The two
// closing flags are true for Linux only, which limits both the aplaymidi fallback and pausing to
// that platform.
PlatformCapabilities capabilities_for_platform(const QString& platform_id) {
    if (platform_id == QStringLiteral("windows"))
        return {QStringLiteral("windows"),
                QStringLiteral("Windows"),
                {QStringLiteral("dsound"), QStringLiteral("wasapi"), QStringLiteral("waveout")},
                false,
                false};
    if (platform_id == QStringLiteral("macos"))
        return {QStringLiteral("macos"),
                QStringLiteral("macOS"),
                {QStringLiteral("coreaudio")},
                false,
                false};
    if (platform_id == QStringLiteral("linux"))
        return {QStringLiteral("linux"),
                QStringLiteral("Linux"),
                {QStringLiteral("pulseaudio"), QStringLiteral("alsa")},
                true,
                true};
    // An unknown id comes back as "other" and not as it was given. The empty driver list makes a
    // managed start fail with a diagnostic before a child is launched.
    return {QStringLiteral("other"), QStringLiteral("this operating system"), {}, false, false};
}

PlatformCapabilities get_platform_capabilities() {
    return capabilities_for_platform(detect_platform_id());
}

QString soundfont_settings_help_text_for(const QString& platform_id) {
    const QString lead =
        QStringLiteral("Optional but recommended: choose a .sf2 or .sf3 SoundFont file. ");
    // The lead ends with a space and the tail begins with one, so the middle texts must have none
    // at either end.
    const QString tail = QStringLiteral(
        " Vorlaquinte does not include FluidSynth or SoundFonts; check external downloads and "
        "license rights yourself.");
    QString middle;
    if (platform_id == QStringLiteral("windows"))
        middle = QStringLiteral(
            "For MIDI playback on Windows, place fluidsynth.exe in the same folder as the "
            "selected SoundFont file, or add the FluidSynth folder to Windows PATH.");
    else if (platform_id == QStringLiteral("macos"))
        middle = QStringLiteral("For MIDI playback on macOS, install FluidSynth separately.");
    else if (platform_id == QStringLiteral("linux"))
        middle = QStringLiteral(
            "On Linux, Vorlaquinte can use FluidSynth directly and can also fall back to an "
            "existing Qsynth/ALSA MIDI port.");
    else
        middle = QStringLiteral("MIDI playback may require FluidSynth to be installed separately.");
    return lead + middle + tail;
}

QString get_soundfont_settings_help_text() {
    return soundfont_settings_help_text_for(detect_platform_id());
}

QString pause_unavailable_tooltip_for(const QString& platform_id) {
    // On these two systems pausing is never possible, so the text blames the system. Elsewhere it
    // blames the playback mode: on Linux a managed FluidSynth can be paused while aplaymidi
    // cannot. Unknown platforms get this second text as well.
    if (platform_id == QStringLiteral("windows") || platform_id == QStringLiteral("macos"))
        return QStringLiteral(
            "Pause is not available on this system yet. Use Stop to end playback.");
    return QStringLiteral(
        "Pause is not available for this playback mode. Use Stop to end playback.");
}

QString get_pause_unavailable_tooltip() {
    return pause_unavailable_tooltip_for(detect_platform_id());
}

} // namespace vq
