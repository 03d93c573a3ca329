/*
 * Checks MidiMetadataService::extract_metadata on stored fixtures, on small MIDI files put
 * together byte by byte, and on MIDI files that installed packages may provide. For fixtures and
 * package files the whole JSON map is compared with a stored one through expect_same_metadata,
 * while the other tests assert single fields. The byte-built files come from bytes() and
 * write_midi(), which write them into the work folder of a TestEnvironment before the service
 * reads them by path. Two tests mark the line between a file examined part of the way, which keeps
 * what came before, and a rejected one, which keeps nothing.
 */
#include "app/core/json_text.h"
#include "app/source/midi_metadata_service.h"
#include "support/core/test_environment.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>

namespace vq {
namespace {

// VQ_TEST_DATA_DIR has to be a string literal, because it is joined to "/midi" by literal
// concatenation at compile time.
const QString DATA = QStringLiteral(VQ_TEST_DATA_DIR "/midi");

// Compares our map with one built from python3-mido's messages. The failure texts come from
// different readers, so only the presence of parse_error is compared.
void expect_same_metadata(Json ours, Json expected) {
    // This must come before the erase calls, which remove the difference it looks for. Both maps
    // are taken by value, so erasing does not touch the caller's data.
    EXPECT_EQ(ours.contains("parse_error"), expected.contains("parse_error"));
    ours.erase("parse_error");
    expected.erase("parse_error");
    EXPECT_EQ(ours, expected) << "ours:     " << json_raw(ours)
                              << "\nexpected: " << json_raw(expected);
}

// The expected file is an object keyed by fixture file name, and only names listed there are read.
// A new fixture therefore needs its own entry before this test covers it.
TEST(MidiMetadataService, FixturesMatchMido) {
    const Json expected = read_json_file(DATA + QStringLiteral("/fixtures_expected.json"));
    for (const auto& [name, entry] : expected.items()) {
        SCOPED_TRACE(name);
        const MidiMetadata metadata = MidiMetadataService::extract_metadata(
            DATA + QStringLiteral("/fixtures/") + QString::fromStdString(name));
        expect_same_metadata(metadata.to_json(), entry["metadata"]);
    }
}

// A misspelt name does not throw here: as with a missing file, the result holds defaults and a
// parse_error, so it shows up as failed expectations in the caller.
MidiMetadata fixture(const char* name) {
    return MidiMetadataService::extract_metadata(DATA + QStringLiteral("/fixtures/") +
                                                 QLatin1String(name));
}

// Returns a reference into metadata.tracks, so the metadata must outlive it. With duplicate names
// the first track wins, and a missing name throws, which fails the running test.
const MidiTrackMetadata& track_named(const MidiMetadata& metadata, const QString& name) {
    for (const MidiTrackMetadata& track : metadata.tracks) {
        if (track.track_name == name)
            return track;
    }
    throw std::runtime_error("no track " + name.toStdString());
}

// The rules themselves, independent of the generated expectations.
TEST(MidiMetadataService, CountingRules) {
    const MidiMetadata band = fixture("type1_band.mid");
    EXPECT_EQ(band.tempo_bpm, std::vector<double>{100.0});
    EXPECT_EQ(band.time_signatures, QStringList{QStringLiteral("3/4")});
    EXPECT_EQ(track_named(band, QStringLiteral("Piano")).instruments,
              QStringList{QStringLiteral("Acoustic Grand Piano")});
    EXPECT_TRUE(track_named(band, QStringLiteral("Piano")).has_sustain); // value 0 counts
    // A program the service has no name for is still listed, under its number.
    EXPECT_TRUE(track_named(band, QStringLiteral("Bass"))
                    .instruments.contains(QStringLiteral("Unknown Program 19")));
    EXPECT_EQ(track_named(band, QStringLiteral("Bass")).volume_changes, (std::vector<int>{90, 95}));
    EXPECT_FALSE(band.has_drums);

    const MidiMetadata drums = fixture("type0_drums.mid");
    EXPECT_EQ(drums.type, 0);
    EXPECT_EQ(drums.tempo_bpm, std::vector<double>{120.0});
    EXPECT_TRUE(drums.has_drums);
    // ASSERT ends the test on a wrong size, because tracks[0] would otherwise be read out of
    // range.
    ASSERT_EQ(drums.tracks.size(), 1u);
    // Channels are counted from 0, so 9 is the one musicians call channel 10, the General MIDI
    // percussion channel. That is why has_drums is true here.
    EXPECT_EQ(drums.tracks[0].channels, (std::vector<int>{0, 9}));
    EXPECT_EQ(drums.total_notes, 3); // the note-on with velocity 0 is not a note

    const MidiMetadata karaoke = fixture("twinkle.kar");
    // The words of this karaoke file arrive as text events, not as lyrics. The C++ literal stands
    // for one backslash followed by Twin, so the marker is kept in the text.
    EXPECT_TRUE(karaoke.lyrics.isEmpty());
    EXPECT_TRUE(karaoke.text_events.contains(QStringLiteral("\\Twin")));

    const MidiMetadata names = fixture("meta_zoo.mid");
    // With two name events in one track, the file-wide list keeps both in order, while the track's
    // own name is the later one.
    EXPECT_EQ(names.track_names,
              (QStringList{QStringLiteral("First name"), QStringLiteral("Second name")}));
    EXPECT_EQ(names.tracks.at(0).track_name, QStringLiteral("Second name"));
    EXPECT_EQ(names.tracks.at(0).message_count, 12); // end of track included
}

// The map keeps its full shape without a file: 16 entries, counting parse_error, with null for
// header values that were not read. The filename can only come from the path.
TEST(MidiMetadataService, MissingFileGivesDefaultsAndError) {
    const MidiMetadata metadata =
        MidiMetadataService::extract_metadata(QStringLiteral("/nonexistent/folder/Song.kar"));
    const Json map = metadata.to_json();
    EXPECT_EQ(map["filename"], "Song.kar");
    EXPECT_EQ(map["track_count"], 0);
    EXPECT_TRUE(map["type"].is_null());
    EXPECT_TRUE(map["ticks_per_beat"].is_null());
    EXPECT_TRUE(map["tracks"].empty());
    EXPECT_EQ(map.size(), 16u);
    EXPECT_NE(json_string(map["parse_error"]).indexOf(QStringLiteral("No such file")), -1);
}

// Taking int values lets callers mix hex numbers above 0x7F with characters such as 'A' and no
// casts. Each value is cut to one byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Writes a format 1 file with 0x60, that is 96, ticks per beat. The length 11 is needed because
// the literal contains zero bytes, at which a plain C string would end. The track count fills only
// the low byte of its field, so at most 255 tracks fit. No end-of-track event is added; callers
// supply it or leave it out on purpose.
QString write_midi(const QString& path, const QByteArrayList& tracks) {
    QByteArray data =
        QByteArray("MThd\0\0\0\x06\0\x01\0", 11) + char(tracks.size()) + bytes({0x00, 0x60});
    for (const QByteArray& events : tracks) {
        // The chunk length is written as four bytes, highest first: 300 event bytes would give 00
        // 00 01 2C.
        const auto n = static_cast<std::uint32_t>(events.size());
        data += QByteArray("MTrk") +
                bytes({int(n >> 24), int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)}) +
                events;
    }
    return test::write_file(path, data);
}

// A denominator exponent whose power of two fits no integer ends the examination like a
// tempo of 0: what came before stays, the track in progress is not added.
TEST(MidiMetadataService, AbsurdTimeSignatureEndsExamination) {
    test::TestEnvironment env;
    const QByteArray name = bytes({0x00, 0xFF, 0x03, 0x01, 'A'});
    const QByteArray end = bytes({0x00, 0xFF, 0x2F, 0x00});
    // In the first track the signature bytes 03 02 mean 3 over 2 to the power 2, so 3/4. In the
    // second, the exponent 0xFF asks for 2 to the power 255. The text "x" comes after it and must
    // not turn up.
    const QString path =
        write_midi(env.work() + QStringLiteral("/odd.mid"),
                   {name + bytes({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}) + end,
                    bytes({0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0xFF, 0x58, 0x04, 0x04, 0xFF,
                           0x18, 0x08, 0x00, 0xFF, 0x01, 0x01, 'x'}) +
                        end});
    const MidiMetadata metadata = MidiMetadataService::extract_metadata(path);
    // Both tracks are counted, although tracks below holds only the one examined to its end.
    EXPECT_EQ(metadata.track_count, 2);
    EXPECT_EQ(metadata.time_signatures, QStringList{QStringLiteral("3/4")});
    // The text came before the bad event, so it stays in the file-wide list even though its track
    // is dropped.
    EXPECT_EQ(metadata.text_events, QStringList{QStringLiteral("hi")});
    EXPECT_EQ(metadata.tracks.size(), 1u);
    ASSERT_TRUE(metadata.parse_error);
    EXPECT_NE(metadata.parse_error->indexOf(QStringLiteral("2**255")), -1);
}

// A key signature that names no key (-1 sharps, mode 255 in a real file) no longer costs the
// file its texts, and a channel prefix byte above 15 is no channel.
TEST(MidiMetadataService, OddKeyAndPrefixKeepTheTexts) {
    test::TestEnvironment env;
    const QByteArray title = bytes({0x00, 0xFF, 0x03, 0x11}) + QByteArray("On the Waterfront");
    const QByteArray copyright = bytes({0x00, 0xFF, 0x02, 0x09}) + QByteArray("(c) 1954.");
    // The first 0xFF is read as a signed number, giving -1 sharps, and the second as unsigned,
    // giving mode 255.
    const QByteArray odd_key = bytes({0x00, 0xFF, 0x59, 0x02, 0xFF, 0xFF});
    // Three prefixes name 200, 16 and 3. Only the last lies in 0 to 15, and 16 tests the limit
    // itself.
    const QByteArray prefixes = bytes(
        {0x00, 0xFF, 0x20, 0x01, 0xC8, 0x00, 0xFF, 0x20, 0x01, 0x10, 0x00, 0xFF, 0x20, 0x01, 0x03});
    const QByteArray end = bytes({0x00, 0xFF, 0x2F, 0x00});
    const QString path = write_midi(
        env.work() + QStringLiteral("/waterfront.mid"),
        {copyright + odd_key + title + prefixes + end,
         title + bytes({0x00, 0x99, 0x24, 0x40, 0x00, 0xFF, 0x59, 0x02, 0x02, 0x00}) + end});
    const MidiMetadata metadata = MidiMetadataService::extract_metadata(path);
    // The message is evaluated only when the expectation fails, so parse_error is dereferenced
    // only when it holds a value.
    EXPECT_FALSE(metadata.parse_error) << metadata.parse_error->toStdString();
    EXPECT_EQ(metadata.copyright, QStringList{QStringLiteral("(c) 1954.")});
    EXPECT_EQ(metadata.track_names, QStringList({QStringLiteral("On the Waterfront"),
                                                 QStringLiteral("On the Waterfront")}));
    EXPECT_EQ(metadata.key_signatures,
              QStringList({QStringLiteral("unknown (sharps -1, mode 255)"), QStringLiteral("D")}));
    ASSERT_EQ(metadata.tracks.size(), 2u);
    EXPECT_EQ(metadata.tracks[0].channels, std::vector<int>{3});
    EXPECT_EQ(metadata.tracks[0].message_count, 7);
    EXPECT_EQ(metadata.tracks[1].channels, std::vector<int>{9});
    EXPECT_TRUE(metadata.has_drums);
}

// A file that the reader rejects yields nothing of its contents, not even its header.
TEST(MidiMetadataService, RejectedFileKeepsOnlyTheDefaults) {
    test::TestEnvironment env;
    // The second track stops inside a note-on: 0x90 and note 0x3C are there, the velocity is not.
    // Its chunk length matches the short data, so the message alone is incomplete. The first track
    // is whole, yet its name is lost too.
    const QString path = write_midi(env.work() + QStringLiteral("/cut.mid"),
                                    {bytes({0x00, 0xFF, 0x03, 0x01, 'A', 0x00, 0xFF, 0x2F, 0x00}),
                                     bytes({0x00, 0xFF, 0x03, 0x01, 'B', 0x00, 0x90, 0x3C})});
    const MidiMetadata metadata = MidiMetadataService::extract_metadata(path);
    EXPECT_FALSE(metadata.type);
    EXPECT_EQ(metadata.track_count, 0);
    EXPECT_TRUE(metadata.track_names.isEmpty());
    ASSERT_TRUE(metadata.parse_error);
    EXPECT_NE(metadata.parse_error->indexOf(QStringLiteral("note_on")), -1);
}

// Real files written by others, from Debian packages, against the dump of python3-mido.
TEST(MidiMetadataService, PackageFilesMatchMido) {
    const Json entries = read_json_file(DATA + QStringLiteral("/package_expected.json"));
    int compared = 0;
    QStringList skipped;
    for (const Json& entry : entries) {
        const QString path = json_string(entry["path"]);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            skipped << path;
            continue;
        }
        // The digest ties the expectation to exact file contents. Another package version may hold
        // a different file at the same path, and is skipped instead of failing.
        const QByteArray digest =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        if (digest.toStdString() != entry["sha256"].get<std::string>()) {
            skipped << path + QStringLiteral(" (other package version)");
            continue;
        }
        SCOPED_TRACE(path.toStdString());
        expect_same_metadata(MidiMetadataService::extract_metadata(path).to_json(),
                             entry["metadata"]);
        ++compared;
    }
    if (!skipped.isEmpty())
        std::printf("not compared (%lld): %s\n", static_cast<long long>(skipped.size()),
                    qPrintable(skipped.join(QStringLiteral(", "))));
    // A run that compared nothing is reported as skipped, so it cannot pass for a success.
    if (compared == 0)
        GTEST_SKIP() << "no files of openttd-openmsx, planetblupi-music-midi or pianobooster "
                        "installed";
}

} // namespace
} // namespace vq
