/*
 * Feeds the MIDI reader fixture files and byte strings put together in the code, then checks the
 * decoded tracks or the error text. Small builders wrap events in header and track chunks, so a
 * case spells out little more than the bytes it is about. Fixtures are compared as JSON with
 * stored results, and malformed data must raise a ValueError that names the problem. The rest pins
 * down the event and size limits, running status, text decoding and file errors.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/source/midi_file_reader.h"
#include "support/core/test_environment.h"

#include <QDir>
#include <gtest/gtest.h>
#include <initializer_list>

namespace vq {
namespace {

const QString FIXTURES = QStringLiteral(VQ_TEST_DATA_DIR "/midi/fixtures");

// Takes ints so that bytes above 0x7F can be listed without a cast; each value is cut to its low
// eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// MIDI stores chunk lengths with the highest byte first: 100 becomes 00 00 00 64.
QByteArray be32(std::uint32_t v) {
    return bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

// id must have at least four characters, as exactly four are read. The length is taken from the
// body, so cases with a false length put their chunk together by hand.
QByteArray chunk(const char* id, const QByteArray& body) {
    return QByteArray(id, 4) + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// The body is three 16-bit numbers, which makes the whole header 14 bytes long. declared_tracks is
// written as given and need not match the chunks that follow, which the tests for missing tracks
// use.
QByteArray header(int format, int declared_tracks, int division = 96) {
    return chunk("MThd", bytes({format >> 8, format & 0xFF, declared_tracks >> 8,
                                declared_tracks & 0xFF, (division >> 8) & 0xFF, division & 0xFF}));
}

// Delta time 0, then meta event 0x2F with a length of 0.
const QByteArray END_OF_TRACK = bytes({0x00, 0xFF, 0x2F, 0x00});

// A format-0 file with one track of the given events.
QByteArray single_track(const QByteArray& events) {
    // The events start at byte 22, counted from zero: 14 bytes of header, then 8 for the track's
    // id and length. The offsets in the expected error texts build on this.
    return header(0, 1) + chunk("MTrk", events);
}

// mido's view of a message: its type, delta time and the fields our reader keeps.
Json message_view(const MidiMessage& m) {
    Json view = Json::object();
    view["type"] = m.type_name();
    view["time"] = m.time;
    // Each kind adds just the fields that mean something for it, since the comparison with the
    // expected JSON is exact and a stray default value would break it. Channel messages
    // dereference the channel unchecked, so the reader must have set it.
    switch (m.kind) {
    case MidiMessageKind::NoteOn:
    case MidiMessageKind::NoteOff:
        view["channel"] = *m.channel;
        view["note"] = m.note;
        view["velocity"] = m.velocity;
        break;
    case MidiMessageKind::Polytouch:
        view["channel"] = *m.channel;
        view["note"] = m.note;
        view["value"] = m.value;
        break;
    case MidiMessageKind::ControlChange:
        view["channel"] = *m.channel;
        view["control"] = m.control;
        view["value"] = m.value;
        break;
    case MidiMessageKind::ProgramChange:
        view["channel"] = *m.channel;
        view["program"] = m.program;
        break;
    case MidiMessageKind::Aftertouch:
        view["channel"] = *m.channel;
        view["value"] = m.value;
        break;
    case MidiMessageKind::Pitchwheel:
        // The amount of the bend is left out of the view, so the fixtures do not check it.
        view["channel"] = *m.channel;
        break;
    case MidiMessageKind::ChannelPrefix:
        // A prefix byte above 15 leaves the channel unset, and the key is then missing from the
        // view.
        if (m.channel)
            view["channel"] = *m.channel;
        break;
    case MidiMessageKind::SetTempo:
        view["tempo"] = m.tempo;
        break;
    case MidiMessageKind::TimeSignature:
        view["numerator"] = m.numerator;
        // denominator() throws for exponents of 63 and more, so a fixture with such a signature
        // would fail here and not in the reader.
        view["denominator"] = m.denominator();
        break;
    default:
        break;
    }
    // The range test depends on the order of the enumerators: a kind inserted between Text and
    // DeviceName would gain a text field here. A key signature keeps its key name in the same
    // field.
    const bool has_text =
        (m.kind >= MidiMessageKind::Text && m.kind <= MidiMessageKind::DeviceName) ||
        m.kind == MidiMessageKind::KeySignature;
    if (has_text)
        view["text"] = m.text.toStdString();
    return view;
}

Json file_view(const MidiFile& file) {
    Json tracks = Json::array();
    for (const MidiTrack& track : file.tracks) {
        Json messages = Json::array();
        for (const MidiMessage& m : track)
            messages.push_back(message_view(m));
        tracks.push_back(messages);
    }
    return Json{{"type", file.type}, {"ticks_per_beat", file.ticks_per_beat}, {"tracks", tracks}};
}

TEST(MidiFileReader, FixturesMatchMido) {
    const Json expected =
        read_json_file(QStringLiteral(VQ_TEST_DATA_DIR "/midi/fixtures_expected.json"));
    // Without this check an empty list of expectations would pass, as the loop would have nothing
    // to compare.
    ASSERT_GE(expected.size(), 12u);
    for (const auto& [name, entry] : expected.items()) {
        SCOPED_TRACE(name);
        const MidiFile file = read_midi_file(FIXTURES + u'/' + QString::fromStdString(name));
        EXPECT_EQ(file_view(file), entry["reader"]);
    }
}

// Returns the error text. If the data is accepted it returns a marker that contains none of the
// expected fragments, so the caller's search fails and prints it.
std::string read_error(const QByteArray& data) {
    try {
        parse_midi_data(data);
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), "ValueError");
        return error.what();
    }
    return "(read without error)";
}

TEST(MidiFileReader, MalformedFilesAreRejected) {
    struct Case {
        const char* name;
        QByteArray data;
        const char* message_part;
    };
    // A complete note_on that sets running status, so that the sysex case can show the status
    // being dropped.
    const QByteArray note = bytes({0x00, 0x90, 0x3C, 0x40});
    // Offsets in the messages count from the start of the file. For "data byte above 127" the
    // delta time is byte 22, the status 23, the note 24 and the bad 0x80 byte 25. Literals with
    // embedded zeros pass their length, or they would end at the first zero. The huge meta length
    // FF FF FF 7F is 268435455, the most a four-byte quantity can hold, and has to be refused
    // against the few bytes left in the chunk.
    const Case cases[] = {
        {"empty file", {}, "no MThd header"},
        {"not a MIDI file", QByteArray("RIFF\0\0\0\0RMID", 12), "no MThd header"},
        {"truncated header", QByteArray("MThd\0\0", 6), "runs past the end"},
        {"header cut short", QByteArray("MThd\0\0\0\x06\0\0\0", 11), "declares 6 bytes, only 3"},
        {"header chunk too small", chunk("MThd", bytes({0, 0, 0, 1})), "needs 6"},
        {"track length past file end", header(0, 1) + QByteArray("MTrk") + be32(100) + END_OF_TRACK,
         "declares 100 bytes"},
        {"track length of 4 GiB", header(0, 1) + QByteArray("MTrk") + be32(0xFFFFFFFF),
         "declares 4294967295 bytes"},
        {"fewer tracks than declared", header(1, 2) + chunk("MTrk", END_OF_TRACK),
         "file ends before track 2 of 2"},
        {"huge declared track count", header(1, 0xFFFF) + chunk("MTrk", END_OF_TRACK),
         "file ends before track 2 of 65535"},
        {"VLQ too long", single_track(bytes({0x81, 0x80, 0x80, 0x80, 0x00, 0xF8})),
         "longer than 4 bytes"},
        {"VLQ cut by chunk end", single_track(bytes({0x81, 0x80})), "delta time"},
        {"meta length past chunk end", single_track(bytes({0x00, 0xFF, 0x01, 0x10, 0x41})),
         "meta event data"},
        {"huge meta length", single_track(bytes({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F})),
         "meta event data"},
        {"sysex length past chunk end", single_track(bytes({0x00, 0xF0, 0x05, 0x7E, 0xF7})),
         "sysex data"},
        {"message cut by chunk end", single_track(bytes({0x00, 0x90, 0x3C})), "note_on"},
        {"running status without status", single_track(bytes({0x00, 0x3C, 0x40})),
         "running status without a previous status byte at byte 23"},
        {"running status after sysex",
         single_track(note + bytes({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3E, 0x40})),
         "running status without"},
        {"data byte above 127", single_track(bytes({0x00, 0x90, 0x3C, 0x80})),
         "data byte 0x80 at byte 25"},
        {"undefined status byte", single_track(bytes({0x00, 0xF4})), "undefined status byte 0xF4"},
        {"short set_tempo", single_track(bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})),
         "set_tempo event at byte 23 needs 3 data bytes, has 2"},
        {"short time_signature", single_track(bytes({0x00, 0xFF, 0x58, 0x02, 0x04, 0x02})),
         "time_signature event"},
        {"one-byte sequence number", single_track(bytes({0x00, 0xFF, 0x00, 0x01, 0x05})),
         "sequence_number event"},
        {"empty channel prefix", single_track(bytes({0x00, 0xFF, 0x20, 0x00})),
         "channel_prefix event"},
        {"short key_signature", single_track(bytes({0x00, 0xFF, 0x59, 0x01, 0x00})),
         "key_signature event at byte 23 needs 2 data bytes, has 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(read_error(c.data).find(c.message_part), std::string::npos) << read_error(c.data);
    }
}

// Keys that name no key (seen in real files) and channel prefixes above 15 are read as what they
// are, and the events after them are read on.
TEST(MidiFileReader, OddKeyAndChannelPrefixBytesAreKept) {
    struct KeyCase {
        int sharps_byte, mode;
        const char* name;
    };
    // The first byte is signed: 0xF9 is -7, seven flats, hence "Cb". Names exist for -7 to 7 with
    // mode 0 for major or 1 for minor; anything else gives the "unknown" text with both numbers,
    // even when just the mode is odd.
    const KeyCase keys[] = {
        {0x00, 0, "C"},
        {0xF9, 0, "Cb"},
        {0x07, 1, "A#m"},
        {0xFF, 255, "unknown (sharps -1, mode 255)"},
        {0x09, 0, "unknown (sharps 9, mode 0)"},
        {0xF8, 1, "unknown (sharps -8, mode 1)"},
        {0x00, 2, "unknown (sharps 0, mode 2)"},
    };
    // A track name placed after the event under test; it decodes as "T" only if the reader went on
    // at the right byte.
    const QByteArray name_after = bytes({0x00, 0xFF, 0x03, 0x01, 'T'});
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.name);
        const MidiTrack track =
            parse_midi_data(single_track(bytes({0x00, 0xFF, 0x59, 0x02, c.sharps_byte, c.mode}) +
                                         name_after + END_OF_TRACK))
                .tracks.at(0);
        ASSERT_EQ(track.size(), 3u);
        EXPECT_EQ(track[0].kind, MidiMessageKind::KeySignature);
        EXPECT_EQ(track[0].text, QLatin1String(c.name));
        EXPECT_EQ(track[1].text, QStringLiteral("T"));
    }

    struct PrefixCase {
        int byte;
        std::optional<std::uint8_t> channel;
    };
    const PrefixCase prefixes[] = {
        {0, 0}, {9, 9}, {15, 15}, {16, std::nullopt}, {255, std::nullopt}};
    for (const PrefixCase& c : prefixes) {
        SCOPED_TRACE(c.byte);
        const MidiTrack track =
            parse_midi_data(single_track(bytes({0x00, 0xFF, 0x20, 0x01, c.byte}) + name_after))
                .tracks.at(0);
        // These tracks have no end-of-track event: the end of the chunk closes the track without
        // an error.
        ASSERT_EQ(track.size(), 2u);
        EXPECT_EQ(track[0].kind, MidiMessageKind::ChannelPrefix);
        EXPECT_EQ(track[0].channel, c.channel);
    }
}

TEST(MidiFileReader, EventCap) {
    // Two-byte events (delta 0, running-status data byte) after one program change.
    auto events = [](qsizetype count) {
        // The program change sets running status, so each later event needs just two bytes. At the
        // limit the events take 3 + 2 * 1,999,999 = 4,000,001 bytes, well under the size cap, so
        // it is the event cap that is reached.
        QByteArray track = bytes({0x00, 0xC0, 0x01});
        // Starts at 1 because the program change is already the first of the count events.
        for (qsizetype i = 1; i < count; ++i)
            track.append(bytes({0x00, 0x02}));
        return single_track(track);
    };
    // Exactly the limit is still accepted; one event more is refused.
    EXPECT_EQ(parse_midi_data(events(MIDI_EVENT_LIMIT)).tracks.at(0).size(),
              static_cast<size_t>(MIDI_EVENT_LIMIT));
    EXPECT_NE(read_error(events(MIDI_EVENT_LIMIT + 1)).find("more than 2,000,000 events"),
              std::string::npos);
}

TEST(MidiFileReader, SizeCap) {
    QByteArray data = single_track(END_OF_TRACK);
    // Pads the file with zeros to exactly the limit, which must still be read. The single byte
    // added afterwards takes it over.
    data.append(MIDI_FILE_SIZE_LIMIT - data.size(), '\0');
    EXPECT_EQ(parse_midi_data(data).tracks.size(), 1u); // trailing bytes after the tracks
    data.append('\0');
    EXPECT_NE(read_error(data).find("larger than the limit of 16,777,216 bytes"), std::string::npos)
        << read_error(data);

    test::TestEnvironment env;
    // The same oversized data as a file, since reading from disk has to apply the limit as well.
    const QString path = test::write_file(env.work() + QStringLiteral("/big.mid"), data);
    try {
        read_midi_file(path);
        ADD_FAILURE() << "an oversized file was read";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("larger than the limit"), std::string::npos);
    }
}

TEST(MidiFileReader, ChunksOtherThanTracksAreSkipped) {
    const QByteArray track = chunk("MTrk", bytes({0x00, 0xFF, 0x03, 0x01, 0x41}) + END_OF_TRACK);
    // Two tracks are declared. The XFIH chunk does not count towards them, the empty MTrk chunk
    // does, so reading stops there and the third MTrk chunk and the junk are left alone.
    const QByteArray data = header(1, 2) + chunk("XFIH", QByteArray(10, 'x')) + track +
                            chunk("MTrk", QByteArray()) + track + QByteArray("trailing junk");
    const MidiFile file = parse_midi_data(data);
    ASSERT_EQ(file.tracks.size(), 2u);
    EXPECT_EQ(file.tracks[0].size(), 2u);
    EXPECT_EQ(file.tracks[0][0].text, QStringLiteral("A"));
    EXPECT_TRUE(file.tracks[1].empty()); // an empty track chunk is a track without events
}

TEST(MidiFileReader, RealTimeByteKeepsRunningStatus) {
    // The clock byte 0xF8 stands between a note_on for channel 3 and two bare data bytes. Those
    // must still be read under status 0x93, unlike after a sysex event, which ends running status.
    const MidiFile file = parse_midi_data(
        single_track(bytes({0x00, 0x93, 0x3C, 0x40, 0x00, 0xF8, 0x00, 0x3E, 0x41})));
    const MidiTrack& track = file.tracks.at(0);
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[1].kind, MidiMessageKind::Clock);
    EXPECT_EQ(track[2].kind, MidiMessageKind::NoteOn);
    EXPECT_EQ(track[2].channel, 3);
    EXPECT_EQ(track[2].note, 0x3E);
    EXPECT_EQ(track[2].velocity, 0x41);
}

TEST(MidiFileReader, TextBytesAreLatin1) {
    QByteArray all_bytes;
    for (int b = 0; b < 256; ++b)
        all_bytes.append(static_cast<char>(b));
    // The length 0x82 0x00 is a two-byte quantity: 2 * 128 + 0 = 256, one for each byte value.
    const MidiFile file = parse_midi_data(
        single_track(bytes({0x00, 0xFF, 0x05, 0x82, 0x00}) + all_bytes + END_OF_TRACK));
    const QString text = file.tracks.at(0).at(0).text;
    ASSERT_EQ(text.size(), 256);
    // In Latin-1 every byte becomes the character with the same number, zero included, so the text
    // neither stops early nor changes length.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].unicode(), b);
}

TEST(MidiFileReader, TimeSignatureDenominator) {
    MidiMessage message;
    message.kind = MidiMessageKind::TimeSignature;
    // The field holds a power of two: 3 gives 2^3 = 8. 62 is the largest accepted, because 2^63 no
    // longer fits a signed 64-bit integer; 255 is the most one byte of a file can ask for.
    message.denominator_exponent = 3;
    EXPECT_EQ(message.denominator(), 8);
    message.denominator_exponent = 62;
    EXPECT_EQ(message.denominator(), std::int64_t{1} << 62);
    message.denominator_exponent = 63;
    EXPECT_THROW(message.denominator(), Error);
    message.denominator_exponent = 255;
    EXPECT_THROW(message.denominator(), Error);
}

TEST(MidiFileReader, FileErrorsKeepTheirKind) {
    test::TestEnvironment env;
    struct Case {
        QString path;
        const char* kind;
    };
    // The work folder itself serves as the path that exists but is a directory.
    const Case cases[] = {
        {env.work() + QStringLiteral("/missing.mid"), "FileNotFoundError"},
        {env.work(), "IsADirectoryError"},
    };
    for (const Case& c : cases) {
        try {
            read_midi_file(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // The path may stand anywhere in the message, so other wording around it is allowed.
            EXPECT_NE(error.message().indexOf(c.path), -1) << error.what();
        }
    }
}

} // namespace
} // namespace vq
