#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The ALSA sequencer through the `aplaymidi` program: the port of a running FluidSynth or
// Qsynth, and the all-notes-off file sent there after a playback stops.
namespace vq {

inline constexpr int PORT_LISTING_TIMEOUT_MS = 2000;
inline constexpr int PANIC_SEND_TIMEOUT_MS = 3000;

// The executable found on the search path, or none.
std::optional<QString> find_aplaymidi_executable();

// The first white-space-separated token of the first line that holds both "FLUID Synth" and ":".
std::optional<QString> parse_fluidsynth_port(const QString& listing);

// The port of a running FluidSynth or Qsynth from "aplaymidi -l" (error output merged); none
// when the listing cannot run, fails, takes longer than PORT_LISTING_TIMEOUT_MS or names none.
std::optional<QString> detect_fluidsynth_port(const QString& aplaymidi);

// A Standard MIDI File of 8410 bytes: on every channel all sound off, reset all controllers,
// all notes off, and a note-off for each of the 128 notes.
QByteArray make_panic_midi_bytes();

// Plays `midi_bytes` into `port` from a private temporary file that is always deleted. Every
// failure is ignored; a run longer than PANIC_SEND_TIMEOUT_MS is killed.
void send_midi_bytes_to_port(const QString& aplaymidi, const QString& port,
                             const QByteArray& midi_bytes);

} // namespace vq
