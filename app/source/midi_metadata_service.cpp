/*
 * Condenses a parsed MIDI file into a record of names, texts, tempos, notes and controllers that
 * can be written as JSON. extract_metadata reads the file, examine_midi_file goes through its
 * tracks, and examine_track fills the track's record and the file-wide lists in one pass. A
 * standard exception from reading or examining is stored as parse_error, so a record with an error
 * may hold part of the results.
 */
#include "app/source/midi_metadata_service.h"

#include "app/core/errors.h"
#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <algorithm>
#include <set>

namespace vq {

namespace {

constexpr int GENERAL_MIDI_DRUM_CHANNEL = 9; // channel 10 counted from 1
constexpr int VOLUME_CONTROLLER = 7;
constexpr int PAN_CONTROLLER = 10;
constexpr int SUSTAIN_CONTROLLER = 64;

// 500000 microseconds per quarter note give 120. A tempo of 0 is refused before the division, and
// the error ends the examination of the whole file.
double beats_per_minute(std::uint32_t tempo) {
    if (tempo == 0)
        raise_error("ValueError", QStringLiteral("set_tempo with a tempo of 0 has no beats per "
                                                 "minute"));
    return round_to_decimals(60'000'000.0 / tempo, 2);
}

// A missing text becomes null and so stays distinct from an empty one.
Json text_or_null(const std::optional<QString>& text) {
    return text ? Json(ss(*text)) : Json(nullptr);
}

Json int_or_null(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json text_list(const QStringList& texts) {
    // Created as an array, so an empty list is written as [] and not as null.
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(ss(text));
    return list;
}

// Examines one track into `track` and the file-wide lists of `metadata`.
void examine_track(const MidiTrack& messages, MidiTrackMetadata& track, std::set<int>& channels,
                   std::set<QString, decltype(&code_point_less)>& instruments,
                   MidiMetadata& metadata) {
    for (const MidiMessage& message : messages) {
        ++track.message_count;
        // A channel_prefix event can carry a channel too, so it adds to the set and may set
        // has_drums without a note being played.
        if (message.channel) {
            channels.insert(*message.channel);
            if (*message.channel == GENERAL_MIDI_DRUM_CHANNEL)
                metadata.has_drums = true;
        }
        switch (message.kind) {
        case MidiMessageKind::TrackName:
            // The last name in a track wins here, while the file-wide list keeps them all.
            track.track_name = message.text;
            metadata.track_names.append(message.text);
            break;
        case MidiMessageKind::Text:
            metadata.text_events.append(message.text);
            break;
        case MidiMessageKind::Lyrics:
            metadata.lyrics.append(message.text);
            break;
        case MidiMessageKind::Copyright:
            metadata.copyright.append(message.text);
            break;
        case MidiMessageKind::SetTempo:
            // Repeated tempos are kept in reading order, track after track, without their times.
            metadata.tempo_bpm.push_back(beats_per_minute(message.tempo));
            break;
        case MidiMessageKind::TimeSignature:
            // A stored 6 with exponent 3 gives "6/8". denominator() throws for an exponent above
            // 62, which ends the examination.
            metadata.time_signatures.append(
                QStringLiteral("%1/%2").arg(message.numerator).arg(message.denominator()));
            break;
        case MidiMessageKind::KeySignature:
            metadata.key_signatures.append(message.text);
            break;
        case MidiMessageKind::ProgramChange:
            // The set drops repeated programs and sorts by name, so the order of the changes is
            // lost.
            instruments.insert(instrument_name(message.program));
            break;
        case MidiMessageKind::ControlChange:
            if (message.control == VOLUME_CONTROLLER)
                track.volume_changes.push_back(message.value);
            else if (message.control == PAN_CONTROLLER)
                track.pan_changes.push_back(message.value);
            else if (message.control == SUSTAIN_CONTROLLER)
                track.has_sustain = true;
            break;
        case MidiMessageKind::NoteOn:
            // A note_on with velocity 0 is MIDI's other way to end a note, so it is not counted.
            if (message.velocity > 0) {
                ++track.note_count;
                ++metadata.total_notes;
            }
            break;
        case MidiMessageKind::Sysex:
            ++metadata.sysex_count;
            break;
        default:
            break;
        }
    }
}

} // namespace

QString instrument_name(int program) {
    for (const auto& [number, name] : GENERAL_MIDI_INSTRUMENTS) {
        if (number == program)
            return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    // Reached when the table has no entry for the number, so the result is not empty.
    return QStringLiteral("Unknown Program %1").arg(program);
}

Json MidiTrackMetadata::to_json() const {
    Json map = Json::object();
    map["track_index"] = track_index;
    map["track_name"] = text_or_null(track_name);
    map["channels"] = channels;
    map["instruments"] = text_list(instruments);
    map["note_count"] = note_count;
    map["volume_changes"] = volume_changes;
    map["pan_changes"] = pan_changes;
    map["has_sustain"] = has_sustain;
    map["message_count"] = message_count;
    return map;
}

Json MidiMetadata::to_json() const {
    Json map = Json::object();
    map["filename"] = ss(filename);
    map["track_count"] = track_count;
    map["type"] = int_or_null(type);
    map["ticks_per_beat"] = int_or_null(ticks_per_beat);
    map["track_names"] = text_list(track_names);
    map["text_events"] = text_list(text_events);
    map["copyright"] = text_list(copyright);
    map["lyrics"] = text_list(lyrics);
    map["tempo_bpm"] = tempo_bpm;
    map["time_signatures"] = text_list(time_signatures);
    map["key_signatures"] = text_list(key_signatures);
    map["sysex_count"] = sysex_count;
    map["total_notes"] = total_notes;
    map["has_drums"] = has_drums;
    Json track_maps = Json::array();
    for (const MidiTrackMetadata& track : tracks)
        track_maps.push_back(track.to_json());
    map["tracks"] = std::move(track_maps);
    // Written just when there is an error, unlike the optional fields above, which appear as null.
    if (parse_error)
        map["parse_error"] = ss(*parse_error);
    return map;
}

// Adds to the lists without clearing them, so `metadata` should start out empty. The header fields
// are set first and survive an error in a track.
void MidiMetadataService::examine_midi_file(const MidiFile& file, MidiMetadata& metadata) {
    metadata.type = file.type;
    metadata.ticks_per_beat = file.ticks_per_beat;
    metadata.track_count = static_cast<int>(file.tracks.size());
    for (std::size_t index = 0; index < file.tracks.size(); ++index) {
        MidiTrackMetadata track;
        track.track_index = static_cast<int>(index);
        std::set<int> channels;
        // The comparator is a function pointer, so it must be passed in; a default-constructed set
        // would hold a null one.
        std::set<QString, decltype(&code_point_less)> instruments(&code_point_less);
        examine_track(file.tracks[index], track, channels, instruments, metadata);
        track.channels.assign(channels.begin(), channels.end());
        track.instruments = QStringList(instruments.begin(), instruments.end());
        // Appended after the track is done. If examine_track throws, this track's record is lost,
        // but its entries in the file-wide lists stay, and track_count exceeds the number of
        // records.
        metadata.tracks.push_back(std::move(track));
    }
}

MidiMetadata MidiMetadataService::extract_metadata(const QString& file_path) {
    MidiMetadata metadata;
    // Set before the try block, so a record for an unreadable file still has its name.
    metadata.filename = path_name(file_path);
    try {
        examine_midi_file(read_midi_file(file_path), metadata);
    } catch (const std::exception& error) {
        metadata.parse_error = error_message(error);
    }
    return metadata;
}

} // namespace vq
