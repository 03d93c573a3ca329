#pragma once

#include "app/core/json_text.h"
#include "app/source/midi_file_reader.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// What one Standard MIDI File holds, for guessing artist and title from its texts.
namespace vq {

// Names of General MIDI programs (counted from 0); other programs are "Unknown Program N".
inline constexpr std::pair<int, std::string_view> GENERAL_MIDI_INSTRUMENTS[] = {
    {0, "Acoustic Grand Piano"},
    {1, "Bright Acoustic Piano"},
    {2, "Electric Grand Piano"},
    {3, "Honky-tonk Piano"},
    {4, "Electric Piano 1"},
    {5, "Electric Piano 2"},
    {6, "Harpsichord"},
    {7, "Clavi"},
    {24, "Nylon Guitar"},
    {25, "Steel Guitar"},
    {26, "Jazz Guitar"},
    {27, "Clean Guitar"},
    {28, "Muted Guitar"},
    {29, "Overdrive Guitar"},
    {30, "Distortion Guitar"},
    {31, "Guitar Harmonics"},
    {32, "Acoustic Bass"},
    {33, "Electric Bass Finger"},
    {34, "Electric Bass Pick"},
    {40, "Violin"},
    {41, "Viola"},
    {42, "Cello"},
    {48, "Strings"},
    {49, "Slow Strings"},
    {50, "Synth Strings"},
    {56, "Trumpet"},
    {57, "Trombone"},
    {60, "French Horn"},
    {64, "Soprano Sax"},
    {65, "Alto Sax"},
    {66, "Tenor Sax"},
    {73, "Flute"},
    {80, "Square Lead"},
    {81, "Saw Lead"},
    {88, "Fantasia Pad"},
    {89, "Warm Pad"},
    {96, "Rain FX"},
    {104, "Sitar"},
    {118, "Synth Drum"},
};

QString instrument_name(int program);

struct MidiTrackMetadata {
    int track_index = 0;
    std::optional<QString> track_name; // the track's last name event
    std::vector<int> channels;         // distinct, ascending
    QStringList instruments;           // distinct, ascending by code point
    int note_count = 0;
    std::vector<int> volume_changes; // controller 7 values, in order
    std::vector<int> pan_changes;    // controller 10 values, in order
    bool has_sustain = false;
    int message_count = 0;

    Json to_json() const;
};

struct MidiMetadata {
    QString filename;
    int track_count = 0;
    std::optional<int> type;           // empty until the file has been read
    std::optional<int> ticks_per_beat; // empty until the file has been read
    QStringList track_names;
    QStringList text_events;
    QStringList copyright;
    QStringList lyrics;
    std::vector<double> tempo_bpm; // rounded to two decimals
    QStringList time_signatures;   // "3/4", "6/8", ...
    QStringList key_signatures;
    int sysex_count = 0;
    int total_notes = 0;
    bool has_drums = false;
    std::vector<MidiTrackMetadata> tracks; // the tracks examined to their end
    std::optional<QString> parse_error;    // set when reading or examining failed

    // The map form: the keys in this order, "parse_error" only when set, null for empty values.
    Json to_json() const;
};

class MidiMetadataService {
public:
    // Reads and examines one file. Never throws: any failure is kept in `parse_error`, together
    // with everything gathered before it.
    static MidiMetadata extract_metadata(const QString& file_path);

    // The examination of a file already read: sets the format data and adds every track's
    // findings to `metadata`. Throws on an event that cannot be examined (a tempo of 0, a time
    // signature without a representable denominator); what was gathered before it stays.
    static void examine_midi_file(const MidiFile& file, MidiMetadata& metadata);
};

} // namespace vq
