#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Plays one MIDI file at a time through an external synthesizer running as a child process.
// Used on the GUI thread only; every wait is short and bounded.
namespace vq {

inline const QStringList SUPPORTED_SOUNDFONT_EXTENSIONS{QStringLiteral(".sf2"),
                                                        QStringLiteral(".sf3")};
inline const QString BACKEND_MANAGED_FLUIDSYNTH = QStringLiteral("managed_fluidsynth");
inline const QString BACKEND_APLAYMIDI = QStringLiteral("aplaymidi");

struct MidiPlayerResult {
    bool success = false;
    QString message; // shown to the user
    std::optional<QString> file_path;
    std::optional<QString> port;
    std::optional<QString> backend;
    std::optional<QString> soundfont;
    std::optional<QString> diagnostic_message; // technical detail, never shown
};

class MidiPlayerService {
public:
    MidiPlayerService();
    // Ends a playback that still runs, so no synthesizer outlives the player.
    ~MidiPlayerService();
    MidiPlayerService(const MidiPlayerService&) = delete;
    MidiPlayerService& operator=(const MidiPlayerService&) = delete;

    // Plays the file, ending whatever played before.
    MidiPlayerResult play(const QString& file_path);
    // Pauses the current playback, or resumes it when it is paused.
    MidiPlayerResult pause();
    // Ends the current playback; always succeeds.
    MidiPlayerResult stop();
    // Forgets a playback whose child has ended. A child that still runs is never forgotten: its
    // state stays so that it can still be stopped.
    void clear_runtime_state();

    // The child started last, or none.
    const QProcess* process() const { return process_.get(); }
    // Whether the file started last still plays (a paused file does).
    bool is_process_running();

    const std::optional<QString>& current_file_path() const { return current_file_path_; }
    const std::optional<QString>& current_port() const { return current_port_; }
    const std::optional<QString>& current_backend() const { return current_backend_; }
    const std::optional<QString>& current_soundfont() const { return current_soundfont_; }
    bool is_paused() const { return is_paused_; }

    // The SoundFont of the settings: an existing .sf2 or .sf3 file, as an absolute path.
    static std::optional<QString> get_configured_soundfont_path();

private:
    MidiPlayerResult start_managed_fluidsynth(const QString& file_path);
    MidiPlayerResult start_aplaymidi_fallback(const QString& file_path);
    void terminate_current_process();
    void send_aplaymidi_panic(const std::optional<QString>& port);
    void forget_state();

    std::unique_ptr<QProcess> process_;
    std::optional<QString> current_file_path_;
    std::optional<QString> current_port_;
    std::optional<QString> current_backend_;
    std::optional<QString> current_soundfont_;
    bool is_paused_ = false;
};

// The one player of the process, made on first use. shutdown_midi_player() ends its playback and
// destroys it; it also runs when the application object goes away.
MidiPlayerService& midi_player();
void shutdown_midi_player();

} // namespace vq
