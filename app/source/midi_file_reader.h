#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A reader of Standard MIDI Files that treats every file as untrusted input: every length is
// checked against the end of its chunk before anything is read or allocated, variable-length
// quantities are bounded, and files above MIDI_FILE_SIZE_LIMIT are refused. Message kinds and
// fields carry the names that the common MIDI libraries use (note_on, set_tempo, track_name, ...).
namespace vq {

// Real MIDI files are well below a megabyte; the cap bounds what one crafted file can cost.
inline constexpr qsizetype MIDI_FILE_SIZE_LIMIT = 16 * 1024 * 1024;
// Events of all tracks together. Real files hold far fewer; the cap keeps a hostile file of
// two-byte events from taking hundreds of megabytes as messages.
inline constexpr qsizetype MIDI_EVENT_LIMIT = 2'000'000;
// A delta time or length never needs more than four bytes (up to 0x0FFFFFFF).
inline constexpr int MIDI_VLQ_MAX_BYTES = 4;

enum class MidiMessageKind : std::uint8_t {
    // Channel messages.
    NoteOff,
    NoteOn,
    Polytouch,
    ControlChange,
    ProgramChange,
    Aftertouch,
    Pitchwheel,
    // System-exclusive (F0) and escape (F7) events.
    Sysex,
    // System common and real-time messages (not defined for files, but found in the wild).
    QuarterFrame,
    Songpos,
    SongSelect,
    TuneRequest,
    Clock,
    Start,
    Continue,
    Stop,
    ActiveSensing,
    // Meta events.
    SequenceNumber,
    Text,
    Copyright,
    TrackName,
    InstrumentName,
    Lyrics,
    Marker,
    CueMarker,
    DeviceName,
    ChannelPrefix,
    MidiPort,
    EndOfTrack,
    SetTempo,
    SmpteOffset,
    TimeSignature,
    KeySignature,
    SequencerSpecific,
    UnknownMeta,
};

// "note_on", "set_tempo", "track_name", ...
const char* midi_message_type_name(MidiMessageKind kind);

// One event of a track. Only the fields of its kind are meaningful.
struct MidiMessage {
    MidiMessageKind kind = MidiMessageKind::EndOfTrack;
    // Channel messages and channel_prefix events whose byte names a channel: always 0-15.
    std::optional<std::uint8_t> channel;
    std::uint8_t control = 0;   // control_change
    std::uint8_t value = 0;     // control_change, polytouch, aftertouch
    std::uint8_t program = 0;   // program_change
    std::uint8_t note = 0;      // note_on, note_off, polytouch
    std::uint8_t velocity = 0;  // note_on, note_off
    std::uint8_t numerator = 0; // time_signature
    // time_signature stores the denominator as a power of two.
    std::uint8_t denominator_exponent = 0;
    std::uint32_t time = 0;  // delta time in ticks
    std::uint32_t tempo = 0; // set_tempo, microseconds per quarter note
    // Text-like meta events (text, copyright, track_name, lyrics, marker, ...) decoded one byte
    // per character (ISO 8859-1); the key name of key_signature ("C", "F#m", "Bb", ...), or
    // "unknown (sharps S, mode M)" for bytes that name no key.
    QString text;

    const char* type_name() const { return midi_message_type_name(kind); }
    // The real denominator of a time_signature (4 for quarter notes). Throws ValueError when
    // the stored exponent gives no 64-bit value.
    std::int64_t denominator() const;
};

using MidiTrack = std::vector<MidiMessage>;

struct MidiFile {
    int type = 0;           // format 0, 1 or 2, as stored
    int ticks_per_beat = 0; // the time division, a signed 16-bit value as stored
    std::vector<MidiTrack> tracks;
};

// Reads the whole file. Throws vq::Error: the OSError family when the file cannot be read,
// ValueError when it is not a well-formed Standard MIDI File or is larger than the cap.
MidiFile read_midi_file(const QString& path);
// The same for bytes already in memory.
MidiFile parse_midi_data(QByteArrayView bytes);

} // namespace vq
