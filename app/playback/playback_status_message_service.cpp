/*
 * Turns playback results into finished status sentences. Most functions return a constant text, a
 * few append a path or file name, and the pause text is delegated to the platform capability
 * rules. Nothing here touches the player or the disk and no state is kept, so calls may come in
 * any order.
 */
#include "app/playback/playback_status_message_service.h"

#include "app/core/path_text.h"

namespace vq {

QString filename_for_display(const QString& file_path) {
    // An empty path is answered here, before path_name sees it.
    if (file_path.isEmpty())
        return {};
    return path_name(file_path);
}

QString playing_message(const QString& file_path) {
    const QString name = filename_for_display(file_path);
    // The root folder has no last component, so it gets the general sentence just as an empty path
    // does.
    if (name.isEmpty())
        return QStringLiteral("Playback started.");
    return QStringLiteral("Playing: ") + name;
}

QString playback_stopped_message() {
    return QStringLiteral("Playback stopped.");
}

QString playback_finished_message() {
    return QStringLiteral("Playback finished.");
}

QString playback_paused_message() {
    return QStringLiteral("Playback paused.");
}

QString playback_resumed_message() {
    return QStringLiteral("Playback resumed.");
}

QString no_playback_running_message() {
    return QStringLiteral("No MIDI playback is currently running.");
}

QString selected_file_missing_message(const QString& file_path) {
    return QStringLiteral("MIDI file does not exist: ") + file_path;
}

QString selected_path_not_file_message(const QString& file_path) {
    return QStringLiteral("Selected path is not a file: ") + file_path;
}

QString no_soundfont_configured_message() {
    return QStringLiteral("MIDI playback is not ready yet. Choose a SoundFont file in Settings, "
                          "then try playback again.");
}

QString fluidsynth_not_found_message() {
    return QStringLiteral(
        "MIDI playback is not ready yet. Check the playback setup in Settings, then try again.");
}

QString playback_start_failed_message() {
    return QStringLiteral("MIDI playback could not be started. Check Settings and your audio "
                          "output, then try again.");
}

// Of the capabilities, the platform id alone picks the text; supports_process_pause_resume is not
// consulted, so the caller decides whether pausing is unavailable.
QString pause_not_available_message(const PlatformCapabilities& capabilities) {
    return pause_unavailable_tooltip_for(capabilities.platform_id);
}

QString pause_not_available_message() {
    return pause_not_available_message(get_platform_capabilities());
}

} // namespace vq
