/*
 * Finds a FluidSynth executable and starts it for one MIDI file with one audio driver. The lookup
 * takes the search path first and then the SoundFont's folder, where each candidate outside
 * Windows has to pass the owner and mode checks. A start launches the child, watches it until it
 * has settled or ended, and then judges it by its error output. Only a child that is still running
 * without a SoundFont error is handed to the caller, who then owns it; trying another driver is
 * left to the caller.
 */
#include "app/playback/fluidsynth_launcher.h"

#include "app/core/child_process.h"
#include "app/core/file_io.h"
#include "app/core/guard.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/playback/soundfont_file_check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#ifndef Q_OS_WIN
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vq {

namespace {

constexpr int POLL_MS = 20;

} // namespace

#ifdef Q_OS_WIN
std::optional<QString> untrusted_executable_reason(const QString&) {
    return std::nullopt;
}
#else
namespace {

bool owned_by_user_or_root(const struct stat& st) {
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Group write counts too: mode 0755 passes, 0775 and 0757 do not.
bool writable_by_others(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whoever can write to a folder can replace the files in it, whatever the modes of those files.
// The sticky bit is not considered, so a folder of mode 1777 is refused.
std::optional<QString> untrusted_folder_reason(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("its folder cannot be checked");
    if (!owned_by_user_or_root(st))
        return QStringLiteral("its folder %1 is owned by another user").arg(folder);
    if (writable_by_others(st))
        return QStringLiteral("its folder %1 is writable by other users").arg(folder);
    return std::nullopt;
}

} // namespace

std::optional<QString> untrusted_executable_reason(const QString& path) {
    // With a null buffer realpath allocates the result by malloc, hence the free deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!real)
        return QStringLiteral("it cannot be resolved");
    const QString resolved = QFile::decodeName(real.get());
    struct stat st {};
    // The file checks look at the resolved target, so a symbolic link is judged by what it leads
    // to.
    if (::stat(real.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(real.get(), X_OK) != 0)
        return QStringLiteral("it is not an executable file");
    if (!owned_by_user_or_root(st))
        return QStringLiteral("it is owned by another user");
    if (writable_by_others(st))
        return QStringLiteral("it is writable by other users");
    // Both the folder it is named in and the folder it really lies in.
    if (auto reason = untrusted_folder_reason(path_parent(absolute_path_text(path))))
        return reason;
    return untrusted_folder_reason(path_parent(resolved));
}
#endif

FluidsynthLookup get_fluidsynth_executable(const QString& platform_id,
                                           const std::optional<QString>& soundfont) {
    const bool windows = platform_id == QStringLiteral("windows");
    const QStringList path_names =
        windows ? QStringList{QStringLiteral("fluidsynth.exe"), QStringLiteral("fluidsynth")}
                : QStringList{QStringLiteral("fluidsynth")};
    FluidsynthLookup lookup;
    for (const QString& name : path_names) {
        const QString found = QStandardPaths::findExecutable(name);
        // A hit on the search path ends the lookup, even when a copy lies beside the SoundFont.
        if (!found.isEmpty()) {
            lookup.executable = found;
            return lookup;
        }
    }
    if (!soundfont)
        return lookup;
    const QString folder = path_parent(*soundfont);
    const QString name = windows ? QStringLiteral("fluidsynth.exe") : QStringLiteral("fluidsynth");
    for (const QString& candidate :
         {path_join(folder, name), path_join(path_join(folder, QStringLiteral("bin")), name)}) {
        if (!is_existing_regular_file(candidate))
            continue;
        if (!windows) {
            // A refused candidate does not end the search: the one in "bin" may still be taken, so
            // passed_over can hold a reason even when an executable is returned.
            if (auto reason = untrusted_executable_reason(candidate)) {
                lookup.passed_over.append(
                    QStringLiteral("Passed over %1: %2.").arg(candidate, *reason));
                continue;
            }
        }
        lookup.executable = candidate;
        return lookup;
    }
    return lookup;
}

namespace {

// When the byte count is not available the file counts as loaded, which leaves only the settle
// time to wait for. The same holds for a size of 0.
bool still_loading(qint64 pid, qint64 soundfont_size) {
    const std::optional<qint64> read = bytes_read_by_process(pid);
    return read && *read < soundfont_size;
}

// True when the child ended before it settled. The settle time counts from its last sign of
// progress: its start, having read the whole SoundFont, or its first error output (a driver that
// works may say so there too, a failing one says why and ends soon after).
bool ended_while_settling(QProcess& process, qint64 soundfont_size) {
    // Example: the SoundFont is fully read at 1200 ms, so settle_end moves from 250 to 1450. A
    // first error output at 1300 ms moves it on to 1550, and a child still running then has
    // settled.
    QElapsedTimer clock;
    clock.start();
    const qint64 pid = process.processId();
    qint64 settle_end = SETTLE_TIME_MS;
    bool loaded = !still_loading(pid, soundfont_size);
    bool reported = false;
    for (;;) {
        const qint64 now = clock.elapsed();
        if (now >= LOAD_WAIT_LIMIT_MS || (loaded && now >= settle_end))
            return false;
        // Past the check above, this lies after now, so the wait is 1 to 20 ms and never negative,
        // which waitForFinished would take as no time limit.
        const qint64 until = std::min(loaded ? settle_end : LOAD_WAIT_LIMIT_MS, now + POLL_MS);
        if (process.waitForFinished(static_cast<int>(until - now)))
            return true;
        const bool first_report = !reported && process.bytesAvailable() > 0;
        // The first error output also ends the loading phase. A child that complains without
        // reading the whole file is then given 250 ms more instead of the full 5 s limit.
        const bool just_loaded = !loaded && (first_report || !still_loading(pid, soundfont_size));
        if (first_report || just_loaded)
            settle_end = std::max(settle_end, clock.elapsed() + SETTLE_TIME_MS);
        reported = reported || first_report;
        loaded = loaded || just_loaded;
    }
}

} // namespace

FluidsynthStart start_managed_fluidsynth_with_driver(const QString& executable,
                                                     const QString& audio_driver,
                                                     const QString& soundfont,
                                                     const QString& midi_file) {
    FluidsynthStart start;
    auto process = make_child_process();
    process->setStandardOutputFile(QProcess::nullDevice());
    // bytesAvailable() counts the current read channel only; without this line the settling loop
    // would never notice error output.
    process->setReadChannel(QProcess::StandardError);
    // -n and -i switch off MIDI input and the command shell, so the child needs no input and ends
    // after the file. The SoundFont has to come before the MIDI file only by convention, but both
    // must be paths that do not start with a dash.
    const QStringList arguments{QStringLiteral("-ni"),
                                QStringLiteral("-q"),
                                QStringLiteral("-a"),
                                audio_driver,
                                soundfont,
                                midi_file};
    QString error;
    if (!start_child(*process, executable, arguments, &error)) {
        start.detail = audio_driver + QStringLiteral(": ") + error;
        return start;
    }
    const bool ended = ended_while_settling(*process, QFileInfo(soundfont).size());
    const QString error_output = strip(QString::fromLocal8Bit(process->readAllStandardError()));
    // Tested before the exit state, because a child without its SoundFont may still be running and
    // would otherwise pass as a good start.
    if (reports_soundfont_load_failure(error_output, soundfont)) {
        end_child(*process, TERMINATE_WAIT_MS, KILL_WAIT_MS);
        dispose_child(std::move(process));
        start.soundfont_failed = true;
        start.detail = audio_driver + QStringLiteral(": ") + error_output;
        return start;
    }
    if (!ended) {
        // Error output only explains a start that failed; from now on it is read and dropped
        // so that a chatty synthesizer never blocks on a full pipe.
        QProcess* running = process.get();
        // The process is also the context object, so the connection ends with it and the captured
        // pointer cannot outlive it. Moving the unique_ptr below leaves the address unchanged.
        QObject::connect(running, &QProcess::readyReadStandardError, running, [running] {
            guarded("fluidsynth error output", [running] { running->readAllStandardError(); });
        });
        start.process = std::move(process);
        return start;
    }
    // The child ended while settling. Its own words are the best explanation; the fixed text
    // stands in when it said nothing.
    start.detail =
        audio_driver + QStringLiteral(": ") +
        (error_output.isEmpty() ? QStringLiteral("FluidSynth exited immediately.") : error_output);
    return start;
}

} // namespace vq
