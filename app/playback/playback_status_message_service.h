#pragma once

#include "app/playback/platform_capability_service.h"

#include <QString>

// The fixed English texts of playback results. They never go through the interface language.
namespace vq {

// The last component of the path; empty for an empty path or the root folder.
QString filename_for_display(const QString& file_path);

QString playing_message(const QString& file_path);
QString playback_stopped_message();
QString playback_finished_message();
QString playback_paused_message();
QString playback_resumed_message();
QString no_playback_running_message();
QString selected_file_missing_message(const QString& file_path);
QString selected_path_not_file_message(const QString& file_path);
QString no_soundfont_configured_message();
QString fluidsynth_not_found_message();
QString playback_start_failed_message();
QString pause_not_available_message(const PlatformCapabilities& capabilities);
QString pause_not_available_message();

} // namespace vq
