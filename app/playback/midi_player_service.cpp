/*
 * Plays a MIDI file through one child process and keeps the state needed to pause or stop it. A
 * play request checks the path, stops the previous playback and tries a managed FluidSynth; if
 * that fails and the platform allows it, aplaymidi sends the file to a synthesizer that is already
 * running. A successful start stores the child together with its file, backend, port and
 * SoundFont, and later calls decide by these fields. Failures come back as results with a user
 * message and, where there is more to tell, a diagnostic. A single shared player is created on
 * demand and torn down with the application.
 */
#include "app/playback/midi_player_service.h"

#include "app/core/child_process.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/playback/aplaymidi_client.h"
#include "app/playback/fluidsynth_launcher.h"
#include "app/playback/platform_capability_service.h"
#include "app/playback/playback_status_message_service.h"
#include "app/playback/soundfont_file_check.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>

namespace vq {

namespace {

enum class PathKind { Missing, RegularFile, Other };

// Uses the error_code overload, so nothing is thrown. Symbolic links are followed: a link to a
// file is a RegularFile, a dangling one is Missing. A path whose status cannot be read, for
// instance for lack of permission, is Missing too.
PathKind path_kind(const QString& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
    if (ec || !std::filesystem::exists(status))
        return PathKind::Missing;
    return std::filesystem::is_regular_file(status) ? PathKind::RegularFile : PathKind::Other;
}

std::optional<QString> aplaymidi_if_available() {
    if (!get_platform_capabilities().supports_aplaymidi_fallback)
        return std::nullopt;
    return find_aplaymidi_executable();
}

QString join_details(const QStringList& details) {
    return details.join(QStringLiteral(" | "));
}

// A SoundFont was configured but cannot be played from, as opposed to none being configured.
bool names_unusable_soundfont(const MidiPlayerResult& result) {
    // The message alone cannot tell the two cases apart, since both use the same text. The
    // soundfont field can: start_managed_fluidsynth fills it only once a configured path has been
    // accepted.
    return !result.success && result.soundfont &&
           result.message == no_soundfont_configured_message();
}

} // namespace

MidiPlayerService::MidiPlayerService() = default;

MidiPlayerService::~MidiPlayerService() {
    stop();
}

// Reads the settings afresh on each call, so a changed SoundFont takes effect at the next play.
// Unreadable settings, a value that is not a string, blank text and an unsuitable file all give
// none.
std::optional<QString> MidiPlayerService::get_configured_soundfont_path() {
    Json settings;
    try {
        settings = load_settings();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto value = settings.find(SOUNDFONT_PATH_KEY);
    if (value == settings.end() || !value->is_string())
        return std::nullopt;
    const QString text = strip(json_string(*value));
    if (text.isEmpty())
        return std::nullopt;
    // Absolute, so that the synthesizer never takes the path for an option.
    const QString path = absolute_path_text(expand_user(text));
    // The suffix is compared in lower case, so "Piano.SF2" is accepted. Only name and file type
    // are checked here; the content is looked at by soundfont_header_problem before a start.
    if (path_kind(path) != PathKind::RegularFile ||
        !SUPPORTED_SOUNDFONT_EXTENSIONS.contains(to_lower(path_suffix(path))))
        return std::nullopt;
    return path;
}

MidiPlayerResult MidiPlayerService::play(const QString& file_path) {
    // The path is checked before stop(), so a missing file or a folder leaves the current playback
    // running.
    switch (path_kind(file_path)) {
    case PathKind::Missing:
        return {false, selected_file_missing_message(file_path), file_path, {}, {}, {}, {}};
    case PathKind::Other:
        return {false, selected_path_not_file_message(file_path), file_path, {}, {}, {}, {}};
    case PathKind::RegularFile:
        break;
    }
    // Must come before both attempts: they overwrite process_ and the current_ fields and rely on
    // no child being left.
    stop();
    MidiPlayerResult managed = start_managed_fluidsynth(file_path);
    if (managed.success || !get_platform_capabilities().supports_aplaymidi_fallback)
        return managed;
    MidiPlayerResult fallback = start_aplaymidi_fallback(file_path);
    if (fallback.success)
        return fallback;
    QStringList details;
    // Managed attempt first, so the joined text follows the order in which things were tried:
    // "first | second". An attempt without a diagnostic, such as one with no SoundFont configured,
    // adds nothing.
    for (const MidiPlayerResult* attempt : {&managed, &fallback}) {
        if (attempt->diagnostic_message)
            details.append(*attempt->diagnostic_message);
    }
    std::optional<QString> diagnostic;
    if (!details.isEmpty())
        diagnostic = join_details(details);
    // The user can mend a broken SoundFont in Settings; say so rather than blame the setup.
    const QString message = names_unusable_soundfont(managed) ? no_soundfont_configured_message()
                                                              : playback_start_failed_message();
    return {false, message, file_path, {}, {}, {}, diagnostic};
}

// Checks what can be known without a child first: SoundFont, its header, executable, driver list.
// From the header check on, every failure carries the SoundFont, which names_unusable_soundfont()
// depends on.
MidiPlayerResult MidiPlayerService::start_managed_fluidsynth(const QString& file_path) {
    const QString backend = BACKEND_MANAGED_FLUIDSYNTH;
    const std::optional<QString> soundfont = get_configured_soundfont_path();
    if (!soundfont)
        return {false, no_soundfont_configured_message(), file_path, {}, backend, {}, {}};
    if (const std::optional<QString> problem = soundfont_header_problem(*soundfont))
        return {false,
                no_soundfont_configured_message(),
                file_path,
                {},
                backend,
                soundfont,
                QStringLiteral("The SoundFont cannot be used: ") + *problem};
    const PlatformCapabilities capabilities = get_platform_capabilities();
    const FluidsynthLookup lookup = get_fluidsynth_executable(capabilities.platform_id, soundfont);
    if (!lookup.executable) {
        std::optional<QString> diagnostic;
        // Refused candidates are reported only when nothing else was found; a successful lookup
        // keeps them to itself.
        if (!lookup.passed_over.isEmpty())
            diagnostic = join_details(lookup.passed_over);
        return {false,     fluidsynth_not_found_message(), file_path, {}, backend, soundfont,
                diagnostic};
    }
    if (capabilities.fluidsynth_audio_drivers.isEmpty())
        return {false,
                playback_start_failed_message(),
                file_path,
                {},
                backend,
                soundfont,
                QStringLiteral("No FluidSynth audio drivers are configured for this platform.")};

    // Absolute for the same reason as the SoundFont: a relative name with a leading dash would be
    // read as an option.
    const QString midi_file = absolute_path_text(file_path);
    QStringList attempts;
    // Drivers are tried in list order and the first that settles wins. On Linux a failing
    // pulseaudio adds its "pulseaudio: cause" to attempts and alsa is next. A SoundFont failure
    // ends the loop at once, because the next driver would be given the same file.
    for (const QString& driver : capabilities.fluidsynth_audio_drivers) {
        FluidsynthStart start =
            start_managed_fluidsynth_with_driver(*lookup.executable, driver, *soundfont, midi_file);
        if (start.soundfont_failed) {
            forget_state();
            return {false,
                    no_soundfont_configured_message(),
                    file_path,
                    {},
                    backend,
                    soundfont,
                    QStringLiteral("FluidSynth could not load the SoundFont: ") + start.detail};
        }
        if (!start.process) {
            forget_state();
            attempts.append(start.detail);
            continue;
        }
        // State is stored only after the child has settled. The file path is kept as the caller
        // gave it, not in its absolute form.
        process_ = std::move(start.process);
        current_file_path_ = file_path;
        current_backend_ = backend;
        current_soundfont_ = soundfont;
        // A managed child has no ALSA port, so none may remain here from an earlier fallback.
        current_port_.reset();
        is_paused_ = false;
        return {true,
                playing_message(file_path),
                file_path,
                {},
                backend,
                soundfont,
                QStringLiteral("Managed FluidSynth started with audio driver: ") + driver};
    }
    return {false,
            playback_start_failed_message(),
            file_path,
            {},
            backend,
            soundfont,
            QStringLiteral("Managed FluidSynth was found, but playback could not be started. "
                           "Audio driver attempts: ") +
                join_details(attempts)};
}

// The sound comes from a synthesizer that is already running with its own SoundFont, so the
// results carry a port instead of a SoundFont.
MidiPlayerResult MidiPlayerService::start_aplaymidi_fallback(const QString& file_path) {
    const QString backend = BACKEND_APLAYMIDI;
    const std::optional<QString> aplaymidi = aplaymidi_if_available();
    if (!aplaymidi)
        return {false,
                playback_start_failed_message(),
                file_path,
                {},
                backend,
                {},
                QStringLiteral("aplaymidi is not installed or not available in PATH.")};
    const std::optional<QString> port = detect_fluidsynth_port(*aplaymidi);
    if (!port)
        return {false,
                playback_start_failed_message(),
                file_path,
                {},
                backend,
                {},
                QStringLiteral("No FluidSynth/Qsynth ALSA MIDI port found.")};

    auto process = make_child_process();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QString error;
    // Unlike the managed start there is no settling time. Success means only that aplaymidi was
    // launched; if it fails a moment later, that shows as an ended child.
    if (!start_child(*process, *aplaymidi,
                     {QStringLiteral("-p"), *port, absolute_path_text(file_path)}, &error)) {
        forget_state();
        return {false,
                playback_start_failed_message(),
                file_path,
                port,
                backend,
                {},
                QStringLiteral("Could not start aplaymidi fallback playback: ") + error};
    }
    process_ = std::move(process);
    current_file_path_ = file_path;
    current_port_ = port;
    current_backend_ = backend;
    current_soundfont_.reset();
    is_paused_ = false;
    return {true,
            playing_message(file_path),
            file_path,
            port,
            backend,
            {},
            QStringLiteral("Playing through Qsynth/FluidSynth ALSA port %1.").arg(*port)};
}

MidiPlayerResult MidiPlayerService::pause() {
    if (!process_)
        return {false, no_playback_running_message(), {}, {}, {}, {}, {}};
    // A file that has played to its end is noticed here, as nothing in this class listens for the
    // child's exit. The call then succeeds with the finished message and clears the state.
    if (child_has_ended(*process_)) {
        forget_state();
        return {true, playback_finished_message(), {}, {}, {}, {}, {}};
    }
    const PlatformCapabilities capabilities = get_platform_capabilities();
    MidiPlayerResult result{false, {}, current_file_path_, {}, current_backend_, current_soundfont_,
                            {}};
    // Signals act on the child alone. With aplaymidi the sound is made by another process, so only
    // the managed backend can be paused.
    if (current_backend_ != BACKEND_MANAGED_FLUIDSYNTH ||
        !capabilities.supports_process_pause_resume || !process_stop_signals_available()) {
        result.message = pause_not_available_message(capabilities);
        return result;
    }
    const qint64 pid = process_->processId();
    // One call serves both directions, chosen by is_paused_. The flag is flipped only after the
    // signal went through, so after an error it still matches the last known state of the child.
    if (auto error = is_paused_ ? continue_child(pid) : stop_child(pid)) {
        result.message = playback_start_failed_message();
        result.diagnostic_message =
            QStringLiteral("Could not pause/resume MIDI playback: ") + *error;
        return result;
    }
    is_paused_ = !is_paused_;
    result.success = true;
    result.message = is_paused_ ? playback_paused_message() : playback_resumed_message();
    return result;
}

MidiPlayerResult MidiPlayerService::stop() {
    // Copied first, because forget_state() clears both and the panic and the result still need
    // them.
    const std::optional<QString> backend = current_backend_;
    const std::optional<QString> port = current_port_;
    terminate_current_process();
    // Sent after the sender has ended, so that no further notes follow the panic. An aplaymidi cut
    // off in mid-file leaves notes without their note-offs. The test looks at the backend only, so
    // the panic also goes out when the child had already ended by itself.
    if (backend == BACKEND_APLAYMIDI)
        send_aplaymidi_panic(port);
    forget_state();
    return {true, playback_stopped_message(), {}, port, backend, {}, {}};
}

// Ends only the process and the pause flag. Backend, port, file and SoundFont stay set until
// stop() calls forget_state().
void MidiPlayerService::terminate_current_process() {
    if (process_ && !child_has_ended(*process_)) {
        if (is_paused_) {
            // A stopped child would not act on the termination request.
            continue_child(process_->processId());
            is_paused_ = false;
        }
        end_child(*process_, TERMINATE_WAIT_MS, KILL_WAIT_MS);
    }
    dispose_child(std::move(process_));
    is_paused_ = false;
}

void MidiPlayerService::send_aplaymidi_panic(const std::optional<QString>& port) {
    if (!port)
        return;
    // aplaymidi is looked up again instead of being remembered from the start; if it is no longer
    // found, the panic is skipped without an error.
    if (const std::optional<QString> aplaymidi = aplaymidi_if_available())
        send_midi_bytes_to_port(*aplaymidi, *port, make_panic_midi_bytes());
}

void MidiPlayerService::clear_runtime_state() {
    if (process_ && !child_has_ended(*process_))
        return;
    forget_state();
}

bool MidiPlayerService::is_process_running() {
    return process_ && !child_has_ended(*process_);
}

// Does not check whether the child still runs. Callers come here after stop(), or once the child
// is known to have ended or process_ is empty; calling it during a playback would lose the fields
// needed to silence it.
void MidiPlayerService::forget_state() {
    dispose_child(std::move(process_));
    current_file_path_.reset();
    current_port_.reset();
    current_backend_.reset();
    current_soundfont_.reset();
    is_paused_ = false;
}

namespace {
// A holder that starts empty, so the player can be destroyed early and made again later, which a
// plain static object would not allow.
std::unique_ptr<MidiPlayerService>& player_instance() {
    static std::unique_ptr<MidiPlayerService> instance;
    return instance;
}
} // namespace

MidiPlayerService& midi_player() {
    auto& instance = player_instance();
    if (!instance) {
        instance = std::make_unique<MidiPlayerService>();
        // The routine runs while the application object is being destroyed, which ends the child
        // before static objects go. A player made again after a shutdown registers it once more; a
        // repeated call only resets an empty holder.
        if (QCoreApplication::instance())
            qAddPostRoutine(shutdown_midi_player);
    }
    return *instance;
}

void shutdown_midi_player() {
    player_instance().reset();
}

} // namespace vq
