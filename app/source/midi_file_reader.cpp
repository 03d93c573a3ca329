/*
 * Turns the bytes of a Standard MIDI File into a MidiFile of tracks and messages. read_midi_file
 * loads the bytes and hands them to parse_midi_data, which reads the MThd fields and then passes
 * the body of each MTrk chunk to read_track until the declared count is reached. Reading goes
 * through ByteCursor, and a chunk body is a cursor of its own, so an event cannot run into the
 * next chunk. Two things carry over between events: the running status within a track and the
 * event budget shared by the tracks. Malformed input ends in a thrown ValueError, so a partly
 * filled MidiFile is not returned.
 */
#include "app/source/midi_file_reader.h"

#include "app/core/errors.h"
#include "app/core/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>

namespace vq {

namespace {

// Marked noreturn so that a function with a result, such as read_variable_length, may end in this
// call without a return statement.
[[noreturn]] void malformed(const QString& message) {
    raise_error("ValueError", message);
}

// Upper-casing applies to the digits and not to the prefix: 10 becomes 0x0A.
QString hex_byte(std::uint8_t byte) {
    return QStringLiteral("0x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

// Reads big-endian numbers, variable-length quantities and byte runs from [pos, end) of one
// buffer; every read is checked against `end`, and offsets in messages count from the file start.
class ByteCursor {
public:
    // The pointers belong to one buffer, with file_start <= pos <= end. The cursor owns nothing,
    // so the buffer must outlive it and the parts taken from it.
    ByteCursor(const std::uint8_t* file_start, const std::uint8_t* pos, const std::uint8_t* end)
        : file_start_(file_start), pos_(pos), end_(end) {}

    bool at_end() const { return pos_ == end_; }
    qsizetype remaining() const { return end_ - pos_; }
    qsizetype offset() const { return pos_ - file_start_; }

    std::uint8_t read_byte(const char* what) {
        require(1, what);
        return *pos_++;
    }

    // The whole width is checked before the first byte is consumed. The bytes 01 E0 give 480; a
    // width above 4 would push the leading bytes out of the 32-bit value.
    std::uint32_t read_big_endian(int width, const char* what) {
        require(width, what);
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | *pos_++;
        return value;
    }

    // A byte carries seven bits of the number, and its high bit says that another byte follows.
    // For 81 48 the value is 1 after the first byte and (1 << 7) | 72 = 200 after the second. Four
    // bytes make 28 bits, so the shift cannot overflow; a fourth byte that still has its high bit
    // set is refused.
    std::uint32_t read_variable_length(const char* what) {
        // Kept before the loop, because the reads move the position and the message names the
        // first byte of the number.
        const qsizetype start = offset();
        std::uint32_t value = 0;
        for (int i = 0; i < MIDI_VLQ_MAX_BYTES; ++i) {
            const std::uint8_t byte = read_byte(what);
            value = (value << 7) | (byte & 0x7F);
            if (byte < 0x80)
                return value;
        }
        malformed(QStringLiteral("%1 at byte %2 is longer than %3 bytes")
                      .arg(QLatin1String(what))
                      .arg(start)
                      .arg(MIDI_VLQ_MAX_BYTES));
    }

    // The next `length` bytes as a cursor of their own; this cursor moves past them.
    ByteCursor take(qsizetype length, const char* what) {
        // The check must come before `pos_ + length` is formed, or the part could end beyond this
        // cursor's range.
        require(length, what);
        ByteCursor part(file_start_, pos_, pos_ + length);
        pos_ += length;
        return part;
    }

    // Hands out the position without a check; the caller must have made sure that enough bytes
    // remain before reading through it.
    const std::uint8_t* data() const { return pos_; }

private:
    // Compares lengths instead of advancing a pointer first, so no pointer past the buffer is
    // formed. On failure the cursor has not moved, and offset() still names the start of the item.
    void require(qsizetype length, const char* what) const {
        if (length > remaining())
            malformed(QStringLiteral("%1 at byte %2 runs past the end of its chunk (%3 bytes "
                                     "needed, %4 left)")
                          .arg(QLatin1String(what))
                          .arg(offset())
                          .arg(length)
                          .arg(remaining()));
    }

    // Passed on unchanged to the parts, which is why offsets inside a chunk still count from the
    // start of the file.
    const std::uint8_t* file_start_;
    const std::uint8_t* pos_;
    const std::uint8_t* end_;
};

struct ChunkHeader {
    std::array<char, 4> id{};
    ByteCursor body;

    // The parameter type takes a four-letter literal with its terminating null; the comparison
    // covers the four letters.
    bool is(const char (&name)[5]) const { return std::equal(id.begin(), id.end(), name); }
};

// Moves `file` past the header and the body together, so the next call starts at the following
// chunk whether or not the caller reads this body.
ChunkHeader read_chunk(ByteCursor& file, const char* what) {
    ByteCursor header = file.take(8, what);
    std::array<char, 4> id{};
    std::copy_n(header.take(4, what).data(), 4, id.begin());
    const std::uint32_t length = header.read_big_endian(4, what);
    // Tested here, ahead of take(), so that the message can show the chunk's name and start. The
    // header cursor has consumed its 8 bytes by now, hence the `- 8` in the offset.
    if (length > static_cast<std::uint64_t>(file.remaining()))
        malformed(QStringLiteral("chunk \"%1\" at byte %2 declares %3 bytes, only %4 remain")
                      .arg(QString::fromLatin1(id.data(), 4))
                      .arg(header.offset() - 8)
                      .arg(length)
                      .arg(file.remaining()));
    return {id, file.take(length, what)};
}

// Ordered from seven flats to seven sharps, so the index is the signed number of sharps plus 7; no
// sharps gives index 7, "C". MINOR_KEYS follows the same order, with "Am" at 7.
const char* const MAJOR_KEYS[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                  "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
const char* const MINOR_KEYS[] = {"Abm", "Ebm", "Bbm", "Fm",  "Cm",  "Gm",  "Dm", "Am",
                                  "Em",  "Bm",  "F#m", "C#m", "G#m", "D#m", "A#m"};

// Keys outside the fifteen of each mode occur in real files (-1 sharps with mode 255, for
// one); such a key is kept under a name that shows its bytes, and the file is read on.
QString key_name(std::uint8_t sharps_byte, std::uint8_t mode) {
    // The byte is a signed number: 0xFD is -3, which gives index 4, "Eb" in major or "Cm" in
    // minor.
    const int sharps = static_cast<std::int8_t>(sharps_byte);
    // This test also keeps the table index below within 0..14.
    if (sharps < -7 || sharps > 7 || mode > 1)
        return QStringLiteral("unknown (sharps %1, mode %2)").arg(sharps).arg(mode);
    return QLatin1String((mode == 0 ? MAJOR_KEYS : MINOR_KEYS)[sharps + 7]);
}

// One row per known meta event. read_meta_event indexes the data bytes without further checks, so
// min_length must cover the highest index its switch reads for that kind.
struct MetaSpec {
    std::uint8_t type_byte;
    MidiMessageKind kind;
    int min_length; // fewer data bytes than this cannot be decoded
    // Lets a length of 0 pass in spite of min_length. It must stay false for a kind whose bytes
    // the switch in read_meta_event reads, as there would be no byte to read.
    bool empty_allowed;
};

// Kinds that decode fields need their bytes; an empty sequence number or port means 0.
constexpr MetaSpec META_SPECS[] = {
    {0x00, MidiMessageKind::SequenceNumber, 2, true},
    {0x01, MidiMessageKind::Text, 0, true},
    {0x02, MidiMessageKind::Copyright, 0, true},
    {0x03, MidiMessageKind::TrackName, 0, true},
    {0x04, MidiMessageKind::InstrumentName, 0, true},
    {0x05, MidiMessageKind::Lyrics, 0, true},
    {0x06, MidiMessageKind::Marker, 0, true},
    {0x07, MidiMessageKind::CueMarker, 0, true},
    {0x09, MidiMessageKind::DeviceName, 0, true},
    {0x20, MidiMessageKind::ChannelPrefix, 1, false},
    {0x21, MidiMessageKind::MidiPort, 1, true},
    {0x2F, MidiMessageKind::EndOfTrack, 0, true},
    {0x51, MidiMessageKind::SetTempo, 3, false},
    {0x54, MidiMessageKind::SmpteOffset, 5, false},
    {0x58, MidiMessageKind::TimeSignature, 4, false},
    {0x59, MidiMessageKind::KeySignature, 2, false},
    {0x7F, MidiMessageKind::SequencerSpecific, 0, true},
};

// Relies on the order of the enum, where the text kinds stand together from Text to DeviceName. A
// kind inserted between them would be decoded as text.
bool is_text_kind(MidiMessageKind kind) {
    return kind >= MidiMessageKind::Text && kind <= MidiMessageKind::DeviceName;
}

// `offset`: where the event's status byte lies, for messages.
void read_meta_event(ByteCursor& track, qsizetype offset, MidiMessage& message) {
    const std::uint8_t type_byte = track.read_byte("meta event type");
    const std::uint32_t length = track.read_variable_length("meta event length");
    // Taken before the type is looked up, so an unknown event is passed over whole and the track
    // stands at the next delta time.
    ByteCursor body = track.take(length, "meta event data");
    const auto* spec = std::find_if(std::begin(META_SPECS), std::end(META_SPECS),
                                    [&](const MetaSpec& s) { return s.type_byte == type_byte; });
    if (spec == std::end(META_SPECS)) {
        message.kind = MidiMessageKind::UnknownMeta;
        return;
    }
    message.kind = spec->kind;
    // A sequence number with 0 bytes passes, with 1 byte it fails; a tempo with 0 to 2 bytes
    // fails. Data longer than min_length is accepted, and the surplus bytes are ignored.
    if (length < static_cast<std::uint32_t>(spec->min_length) &&
        !(length == 0 && spec->empty_allowed))
        malformed(QStringLiteral("%1 event at byte %2 needs %3 data bytes, has %4")
                      .arg(QLatin1String(midi_message_type_name(spec->kind)))
                      .arg(offset)
                      .arg(spec->min_length)
                      .arg(length));
    const std::uint8_t* data = body.data();
    if (is_text_kind(spec->kind)) {
        message.text = QString::fromLatin1(reinterpret_cast<const char*>(data), body.remaining());
        return;
    }
    switch (spec->kind) {
    case MidiMessageKind::ChannelPrefix:
        // Only 0-15 name a channel; a larger byte leaves the prefix without one.
        if (data[0] <= 0x0F)
            message.channel = data[0];
        break;
    case MidiMessageKind::SetTempo:
        // Three bytes, highest first: 07 A1 20 gives 458752 + 41216 + 32 = 500000 microseconds per
        // quarter note.
        message.tempo = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
        break;
    case MidiMessageKind::TimeSignature:
        // 6/8 is stored as 6 and 3. The exponent is kept as read, and MidiMessage::denominator()
        // turns it into 8 on request.
        message.numerator = data[0];
        message.denominator_exponent = data[1];
        break;
    case MidiMessageKind::KeySignature:
        message.text = key_name(data[0], data[1]);
        break;
    // Kinds such as the SMPTE offset have had their length checked, but their data is not kept;
    // the message carries its kind and delta time.
    default:
        break;
    }
}

// data_bytes counts the bytes after the status byte.
struct StatusSpec {
    MidiMessageKind kind;
    int data_bytes;
};

// Channel messages and the system common and real-time messages (F0, F7 and FF are read
// elsewhere); nothing for the undefined status bytes F4, F5, F9 and FD.
std::optional<StatusSpec> status_spec(std::uint8_t status) {
    using K = MidiMessageKind;
    // Needs a status of at least 0x80, which read_track ensures by replacing a data byte with the
    // running status. The high four bits pick the row: 0x93 gives 9 - 8 = 1, NoteOn.
    if (status < 0xF0) {
        static constexpr StatusSpec CHANNEL[] = {
            {K::NoteOff, 2},       {K::NoteOn, 2},     {K::Polytouch, 2},  {K::ControlChange, 2},
            {K::ProgramChange, 1}, {K::Aftertouch, 1}, {K::Pitchwheel, 2},
        };
        return CHANNEL[(status >> 4) - 8];
    }
    switch (status) {
    case 0xF1:
        return StatusSpec{K::QuarterFrame, 1};
    case 0xF2:
        return StatusSpec{K::Songpos, 2};
    case 0xF3:
        return StatusSpec{K::SongSelect, 1};
    case 0xF6:
        return StatusSpec{K::TuneRequest, 0};
    case 0xF8:
        return StatusSpec{K::Clock, 0};
    case 0xFA:
        return StatusSpec{K::Start, 0};
    case 0xFB:
        return StatusSpec{K::Continue, 0};
    case 0xFC:
        return StatusSpec{K::Stop, 0};
    case 0xFE:
        return StatusSpec{K::ActiveSensing, 0};
    default:
        return std::nullopt;
    }
}

void read_short_message(ByteCursor& track, std::uint8_t status,
                        std::optional<std::uint8_t> first_data, MidiMessage& message) {
    const std::optional<StatusSpec> spec = status_spec(status);
    // A running status is below 0xF0 and thus defined, so an undefined one was just read from the
    // track and lies one byte before the cursor.
    if (!spec)
        malformed(QStringLiteral("undefined status byte %1 at byte %2")
                      .arg(hex_byte(status))
                      .arg(track.offset() - 1));
    message.kind = spec->kind;
    std::uint8_t data[2] = {0, 0};
    for (int i = 0; i < std::min(spec->data_bytes, 2); ++i) {
        // Under running status, read_track has already consumed the first data byte while looking
        // for a status. It was below 0x80 there, so it needs no range check.
        if (i == 0 && first_data) {
            data[0] = *first_data;
            continue;
        }
        const qsizetype offset = track.offset();
        data[i] = track.read_byte(message.type_name());
        // A byte with the high bit set is a status byte, so the message before it was cut short.
        if (data[i] > 0x7F)
            malformed(QStringLiteral("data byte %1 at byte %2 is out of range 0..127")
                          .arg(hex_byte(data[i]))
                          .arg(offset));
    }
    // The data bytes of system messages are consumed to keep the track in step, but not stored;
    // these messages have no channel.
    if (status >= 0xF0)
        return;
    message.channel = status & 0x0F;
    switch (spec->kind) {
    case MidiMessageKind::NoteOff:
    case MidiMessageKind::NoteOn:
        message.note = data[0];
        message.velocity = data[1];
        break;
    case MidiMessageKind::Polytouch:
        message.note = data[0];
        message.value = data[1];
        break;
    case MidiMessageKind::ControlChange:
        message.control = data[0];
        message.value = data[1];
        break;
    case MidiMessageKind::ProgramChange:
        message.program = data[0];
        break;
    case MidiMessageKind::Aftertouch:
        message.value = data[0];
        break;
    // Pitchwheel ends here: its two bytes are checked and passed over, and the message keeps kind,
    // channel and time.
    default:
        break;
    }
}

// `events_left` counts down the events all tracks of the file may still hold.
MidiTrack read_track(ByteCursor track, qsizetype& events_left) {
    MidiTrack messages;
    // Channel messages set the running status, system-exclusive and system common messages
    // clear it; meta events and real-time messages leave it as it was, as most writers expect.
    std::optional<std::uint8_t> running_status;
    // The chunk's length ends the loop. An end_of_track event is stored like the others and does
    // not stop the reading, nor is a track without one refused.
    while (!track.at_end()) {
        // Tested before the count goes down, so exactly MIDI_EVENT_LIMIT events are accepted and
        // the next one fails.
        if (events_left-- == 0)
            malformed(QStringLiteral("more than %1 events").arg(format_count(MIDI_EVENT_LIMIT)));
        MidiMessage message;
        message.time = track.read_variable_length("delta time");
        const qsizetype status_offset = track.offset();
        std::uint8_t status = track.read_byte("status byte");
        std::optional<std::uint8_t> first_data;
        // For the bytes 00 90 3C 40 10 3C 00, the second event starts with 3C after its delta
        // time. The status 90 is used again and 3C becomes the first data byte, giving note_on for
        // note 60 with velocity 0.
        if (status < 0x80) {
            if (!running_status)
                malformed(QStringLiteral("running status without a previous status byte at "
                                         "byte %1")
                              .arg(status_offset));
            first_data = status;
            status = *running_status;
        } else if (status < 0xF0) {
            running_status = status;
        } else if (status < 0xF8) {
            running_status.reset();
        }

        if (status == 0xFF) {
            read_meta_event(track, status_offset, message);
        } else if (status == 0xF0 || status == 0xF7) {
            // A system-exclusive message or an escape: its bytes follow a length.
            message.kind = MidiMessageKind::Sysex;
            // The length is read before take() runs, so the data starts right after it. The bytes
            // are skipped, not stored.
            track.take(track.read_variable_length("sysex length"), "sysex data");
        } else {
            read_short_message(track, status, first_data, message);
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

} // namespace

// The names also appear in the error messages of the event readers. A new kind needs a case here,
// or it falls through to "unknown".
const char* midi_message_type_name(MidiMessageKind kind) {
    switch (kind) {
    case MidiMessageKind::NoteOff:
        return "note_off";
    case MidiMessageKind::NoteOn:
        return "note_on";
    case MidiMessageKind::Polytouch:
        return "polytouch";
    case MidiMessageKind::ControlChange:
        return "control_change";
    case MidiMessageKind::ProgramChange:
        return "program_change";
    case MidiMessageKind::Aftertouch:
        return "aftertouch";
    case MidiMessageKind::Pitchwheel:
        return "pitchwheel";
    case MidiMessageKind::Sysex:
        return "sysex";
    case MidiMessageKind::QuarterFrame:
        return "quarter_frame";
    case MidiMessageKind::Songpos:
        return "songpos";
    case MidiMessageKind::SongSelect:
        return "song_select";
    case MidiMessageKind::TuneRequest:
        return "tune_request";
    case MidiMessageKind::Clock:
        return "clock";
    case MidiMessageKind::Start:
        return "start";
    case MidiMessageKind::Continue:
        return "continue";
    case MidiMessageKind::Stop:
        return "stop";
    case MidiMessageKind::ActiveSensing:
        return "active_sensing";
    case MidiMessageKind::SequenceNumber:
        return "sequence_number";
    case MidiMessageKind::Text:
        return "text";
    case MidiMessageKind::Copyright:
        return "copyright";
    case MidiMessageKind::TrackName:
        return "track_name";
    case MidiMessageKind::InstrumentName:
        return "instrument_name";
    case MidiMessageKind::Lyrics:
        return "lyrics";
    case MidiMessageKind::Marker:
        return "marker";
    case MidiMessageKind::CueMarker:
        return "cue_marker";
    case MidiMessageKind::DeviceName:
        return "device_name";
    case MidiMessageKind::ChannelPrefix:
        return "channel_prefix";
    case MidiMessageKind::MidiPort:
        return "midi_port";
    case MidiMessageKind::EndOfTrack:
        return "end_of_track";
    case MidiMessageKind::SetTempo:
        return "set_tempo";
    case MidiMessageKind::SmpteOffset:
        return "smpte_offset";
    case MidiMessageKind::TimeSignature:
        return "time_signature";
    case MidiMessageKind::KeySignature:
        return "key_signature";
    case MidiMessageKind::SequencerSpecific:
        return "sequencer_specific";
    case MidiMessageKind::UnknownMeta:
        return "unknown_meta";
    }
    return "unknown";
}

std::int64_t MidiMessage::denominator() const {
    // 62 is the largest exponent that fits a signed 64-bit value. The check is made here and not
    // while parsing, so a file with a larger exponent can still be read.
    if (denominator_exponent > 62)
        raise_error("ValueError", QStringLiteral("time signature denominator 2**%1 is too large")
                                      .arg(denominator_exponent));
    return std::int64_t{1} << denominator_exponent;
}

MidiFile parse_midi_data(QByteArrayView bytes) {
    // Repeated for callers with bytes in memory, and it is also what refuses the overlong buffer
    // that read_midi_file can deliver.
    if (bytes.size() > MIDI_FILE_SIZE_LIMIT)
        malformed(QStringLiteral("file of %1 bytes is larger than the limit of %2 bytes")
                      .arg(format_count(bytes.size()), format_count(MIDI_FILE_SIZE_LIMIT)));
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ByteCursor file(start, start, start + bytes.size());
    // The size is tested first, so the four bytes exist when they are compared. Checking the name
    // ahead of read_chunk gives other kinds of files a clear message instead of a complaint about
    // a chunk length.
    if (file.remaining() < 4 || !std::equal(start, start + 4, "MThd"))
        malformed(QStringLiteral("not a Standard MIDI File (no MThd header)"));
    const ChunkHeader header = read_chunk(file, "MThd header");
    // A longer header is accepted; read_chunk has already moved `file` past the whole body.
    if (header.body.remaining() < 6)
        malformed(
            QStringLiteral("MThd header holds %1 bytes, needs 6").arg(header.body.remaining()));
    // A copy, because reading moves the cursor and `header` is const.
    ByteCursor fields = header.body;
    MidiFile midi;
    midi.type = static_cast<std::int16_t>(fields.read_big_endian(2, "format"));
    const std::uint32_t declared_tracks = fields.read_big_endian(2, "track count");
    // A value with the top bit set turns negative: 0x01E0 is 480, 0xE728 is -6360.
    midi.ticks_per_beat = static_cast<std::int16_t>(fields.read_big_endian(2, "time division"));

    // Every track needs at least its 8-byte chunk header, which bounds what a count can claim.
    midi.tracks.reserve(std::min<qsizetype>(declared_tracks, file.remaining() / 8));
    // Set once for the file and passed by reference, so the tracks draw on one budget.
    qsizetype events_left = MIDI_EVENT_LIMIT;
    // The declared count decides when to stop; bytes after the last declared track are not looked
    // at.
    for (std::uint32_t index = 0; index < declared_tracks; ++index) {
        // Chunks of unknown kinds between the tracks are skipped.
        for (;;) {
            if (file.remaining() < 8)
                malformed(QStringLiteral("file ends before track %1 of %2")
                              .arg(index + 1)
                              .arg(declared_tracks));
            const ChunkHeader chunk = read_chunk(file, "chunk header");
            // Another kind of chunk needs no extra step to skip, as read_chunk has already passed
            // its body.
            if (chunk.is("MTrk")) {
                midi.tracks.push_back(read_track(chunk.body, events_left));
                break;
            }
        }
    }
    return midi;
}

MidiFile read_midi_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The cause is looked up after the failed open, to give a missing path and a directory
        // their own errors; other causes get Qt's text.
        const QFileInfo info(path);
        if (!info.exists())
            throw os_error(ENOENT, path);
        if (info.isDir())
            throw os_error(EISDIR, path);
        raise_error("OSError", QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // Read at most one byte past the cap, whatever kind of file the path names.
    QByteArray data;
    // A file of exactly the cap makes one more request for a single byte, which comes back empty.
    // A larger one ends the loop with cap + 1 bytes, and parse_midi_data refuses it by size.
    while (data.size() <= MIDI_FILE_SIZE_LIMIT) {
        const QByteArray part =
            file.read(std::min<qint64>(1 << 20, MIDI_FILE_SIZE_LIMIT + 1 - data.size()));
        if (part.isEmpty())
            break;
        data += part;
    }
    // read() returns an empty array at the end of the file and on an error alike. Without this
    // test, a failed read would be parsed as a shorter file.
    if (file.error() != QFileDevice::NoError)
        raise_error("OSError", QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return parse_midi_data(data);
}

} // namespace vq
