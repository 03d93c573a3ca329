#pragma once

#include <QString>
#include <QStringList>

// What playback can do on each operating system. Every rule is a pure function of the
// capability platform id, so the Windows and macOS rows are tested on Linux too.
namespace vq {

struct PlatformCapabilities {
    QString platform_id;
    QString display_name;
    QStringList fluidsynth_audio_drivers;
    bool supports_aplaymidi_fallback = false;
    bool supports_process_pause_resume = false;

    bool is_windows() const { return platform_id == QStringLiteral("windows"); }
    bool is_linux() const { return platform_id == QStringLiteral("linux"); }
    bool is_macos() const { return platform_id == QStringLiteral("macos"); }
};

// "windows", "macos", "linux" or "other", from the platform seam of app/core/platform.h.
QString detect_platform_id();

// The table row of `platform_id`; any id outside the table gets the "other" row.
PlatformCapabilities capabilities_for_platform(const QString& platform_id);
PlatformCapabilities get_platform_capabilities();

QString soundfont_settings_help_text_for(const QString& platform_id);
QString get_soundfont_settings_help_text();

QString pause_unavailable_tooltip_for(const QString& platform_id);
QString get_pause_unavailable_tooltip();

} // namespace vq
