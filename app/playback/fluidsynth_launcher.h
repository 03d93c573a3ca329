#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Finding and starting the FluidSynth synthesizer for one file and one audio driver.
namespace vq {

struct FluidsynthLookup {
    std::optional<QString> executable;
    // Why candidates beside the SoundFont were passed over.
    QStringList passed_over;
};

// The executable search path first; then, with a SoundFont, its folder and that folder's "bin".
// Outside Windows a candidate beside the SoundFont must be a regular executable owned by the user
// or root, writable by no one else, in a folder that no one else can write.
FluidsynthLookup get_fluidsynth_executable(const QString& platform_id,
                                           const std::optional<QString>& soundfont);

// Why `path` must not be started, or none when it is trusted (POSIX file modes and owners).
std::optional<QString> untrusted_executable_reason(const QString& path);

inline constexpr int SETTLE_TIME_MS = 250;
inline constexpr int LOAD_WAIT_LIMIT_MS = 5000;

struct FluidsynthStart {
    std::unique_ptr<QProcess> process; // set when the synthesizer runs with the SoundFont loaded
    QString detail;                    // "{audio_driver}: {cause}" when it does not
    // It said that the SoundFont did not load (and was ended): no other driver would help.
    bool soundfont_failed = false;
};

// Runs the synthesizer and waits until it has settled: 0.25 s after the last sign of progress
// (its start, its first error output and, on Linux, having read the whole SoundFont: a large one
// loads for longer than that, and a failing audio driver shows only after the load), at most
// LOAD_WAIT_LIMIT_MS in all. A synthesizer that reports a SoundFont it could not load goes on
// running (silent, or with some other SoundFont); it is ended and the start fails.
FluidsynthStart start_managed_fluidsynth_with_driver(const QString& executable,
                                                     const QString& audio_driver,
                                                     const QString& soundfont,
                                                     const QString& midi_file);

} // namespace vq
