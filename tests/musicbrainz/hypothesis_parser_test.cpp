/*
 * Checks how the name, folder path and embedded texts of a MIDI or karaoke file become an ordered
 * list of artist and title guesses. The tests go from small to large: string cleaners and
 * predicates, then the two stem splitters, then the parser that joins the strategies built on
 * them. Parser results are reduced to Guess values and compared as whole lists, so order and
 * repeats count, while the reason texts have checks of their own. MIDI texts come from a fake
 * reader, so no real MIDI data is parsed. One test overrides the process-wide platform setting and
 * has to put it back before it ends.
 */
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/hypothesis_parser_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "support/core/qt_print.h"
#include "support/core/test_environment.h"

#include <gtest/gtest.h>

using namespace vq;
using namespace Qt::StringLiterals;

namespace {

// Leaves out the reason text of a hypothesis, so a change of wording doesn't disturb the tables.
// The defaulted comparison makes two guesses equal only when direction, artist and title all match
// exactly, case included.
struct Guess {
    QString direction, artist, title;
    bool operator==(const Guess&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and uses it for each element of a
// vector, so a failed comparison prints readable guesses instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Guess& g) {
    return out << ss(g.direction) << "(" << ss(g.artist) << " | " << ss(g.title) << ")";
}

// Keeps the parser's order and its duplicates, because both are part of what the tests compare.
std::vector<Guess> guesses(const FilenameHypotheses& hypotheses) {
    std::vector<Guess> out;
    for (const FilenameHypothesis& h : hypotheses)
        out.push_back({h.direction, h.artist_candidate, h.title_candidate});
    return out;
}

Guess at(const QString& artist, const QString& title) {
    return {ARTIST_TITLE, artist, title};
}
// The arguments are artist first here too, although the title comes first in the file name. "Blue
// Harbour - Gloomy Pines" read backwards is therefore ta("Gloomy Pines", "Blue Harbour").
Guess ta(const QString& artist, const QString& title) {
    return {TITLE_ARTIST, artist, title};
}
Guess fo(const QString& artist, const QString& title) {
    return {FOLDER_ARTIST_TITLE, artist, title};
}
// The artist is a null QString, which compares equal to an empty one, so either form in a
// hypothesis matches.
Guess to(const QString& title) {
    return {TITLE_ONLY, QString(), title};
}

// A metadata reader that answers from a fixed record and counts its calls.
struct FakeExtractor {
    // Can be replaced between calls: the reader looks it up at call time, so a reader made earlier
    // would also return the new record.
    Json record;
    int calls = 0;
    // The lambda captures this, so the extractor must outlive every reader made from it. The path
    // argument is ignored, which means the tests alone decide which texts a file "contains".
    MidiMetadataReader reader() {
        return [this](const QString&) {
            ++calls;
            return record;
        };
    }
};

// Builds a whole metadata record in which only the four text lists vary. A list that isn't passed
// is still present as an empty array; tests that need a missing or mistyped field change the
// record afterwards.
Json midi_texts(std::initializer_list<const char*> track_names,
                std::initializer_list<const char*> text_events = {},
                std::initializer_list<const char*> copyright = {},
                std::initializer_list<const char*> lyrics = {}) {
    auto list = [](std::initializer_list<const char*> texts) {
        // Starting from an explicit array keeps the field an array even when there are no texts to
        // add.
        Json out = Json::array();
        for (const char* t : texts)
            out.push_back(t);
        return out;
    };
    return Json{{"filename", "x.mid"},
                {"track_count", 1},
                {"type", 1},
                {"ticks_per_beat", 480},
                {"track_names", list(track_names)},
                {"text_events", list(text_events)},
                {"copyright", list(copyright)},
                {"lyrics", list(lyrics)}};
}

} // namespace

TEST(HypothesisCleaners, Tables) {
    struct Case {
        // The cleaners share one signature, so a plain function pointer lets a single table cover
        // them all.
        QString (*cleaner)(const QString&);
        const char* cleaner_name;
        QString text, expected;
    };
    // Many rows come in pairs that mark where a rule stops. "Song (2)" loses its number but
    // "Song(2)" keeps it, as no space comes before the bracket; " gsXG" goes as a separate word
    // while "HarbourXG" stays. Only one leading number is removed per call, so "01 - 02 - Song"
    // becomes "02 - Song", and the five digits of "12345 - Song" are left alone. A comma name
    // turns around at its first comma: "Pines, Gloomy, Jr" gives "Gloomy, Jr Pines".
    const Case cases[] = {
        {clean_lookup_candidate, "lookup", u"Blue_Harbour%A0(XG)"_s, u"Blue Harbour"_s},
        {clean_lookup_candidate, "lookup", u"Rock %26 Roll %2B More\u00a0"_s,
         u"Rock & Roll + More"_s},
        {clean_lookup_candidate, "lookup", u"Blue Harbour gsXG"_s, u"Blue Harbour"_s},
        {clean_lookup_candidate, "lookup", u"Blue HarbourXG"_s, u"Blue HarbourXG"_s},
        // Each pass can uncover the next piece of noise.
        {clean_lookup_candidate, "lookup", u"Blue Harbour [12] (3) (GM)"_s, u"Blue Harbour"_s},
        {clean_lookup_candidate, "lookup", u"Blue Harbour [ 123456 ]"_s,
         u"Blue Harbour [ 123456 ]"_s},
        {clean_lookup_candidate, "lookup", u"Song (2)"_s, u"Song"_s},
        {clean_lookup_candidate, "lookup", u"Song(2)"_s, u"Song(2)"_s},
        {clean_lookup_candidate, "lookup", u"Harbour2 - C 120"_s, u"Harbour"_s},
        {clean_lookup_candidate, "lookup", u"Blue Harbour 2 - f# 96"_s, u"Blue Harbour"_s},
        {clean_lookup_candidate, "lookup", u"Blue Harbour 2"_s, u"Blue Harbour 2"_s},
        {clean_lookup_candidate, "lookup", u"Harbour - H 120"_s, u"Harbour - H 120"_s},
        {clean_artist_or_title, "artist_or_title", u"_Blue–Harbour— (SC-88) ."_s,
         u"Blue-Harbour-"_s},
        {clean_artist_or_title, "artist_or_title", u"Blue Harbour (sc88)"_s, u"Blue Harbour"_s},
        {strip_known_suffix_noise, "suffix_noise", u"Blue Harbour (Karaoke) (GS)"_s,
         u"Blue Harbour (Karaoke)"_s},
        {normalize_comma_artist_name, "comma", u"Pines,  Gloomy"_s, u"Gloomy Pines"_s},
        {normalize_comma_artist_name, "comma", u"Pines, Gloomy, Jr"_s, u"Gloomy, Jr Pines"_s},
        {normalize_comma_artist_name, "comma", u"Pines,"_s, u"Pines,"_s},
        {normalize_comma_artist_name, "comma", u"A B C D E, Gloomy"_s, u"A B C D E, Gloomy"_s},
        {normalize_artist_case, "artist_case", u"PINES, GLOOMY"_s, u"Gloomy Pines"_s},
        {normalize_artist_case, "artist_case", u"ABC"_s, u"ABC"_s},
        {normalize_artist_case, "artist_case", u"gloomy pines"_s, u"gloomy pines"_s},
        {strip_terminal_midi_extensions_from_stem, "midi_extensions", u"Song.mid.KAR ."_s,
         u"Song"_s},
        {strip_terminal_midi_extensions_from_stem, "midi_extensions", u"Song.midi_"_s, u"Song"_s},
        {strip_terminal_midi_extensions_from_stem, "midi_extensions", u"Song.mid - copy"_s,
         u"Song.mid - copy"_s},
        {strip_leading_format_noise, "format_noise", u" (XG) (gm)Song (GS)"_s, u"Song (GS)"_s},
        {strip_leading_format_noise, "format_noise", u"(Live) Song"_s, u"(Live) Song"_s},
        {strip_leading_sequence_number, "sequence", u"01 - Song"_s, u"Song"_s},
        {strip_leading_sequence_number, "sequence", u"7_Song"_s, u"Song"_s},
        {strip_leading_sequence_number, "sequence", u"01 Song"_s, u"01 Song"_s},
        {strip_leading_sequence_number, "sequence", u"12345 - Song"_s, u"12345 - Song"_s},
        {strip_leading_sequence_number, "sequence", u"01 - 02 - Song"_s, u"02 - Song"_s},
        {clean_title_from_filename_stem, "title_from_stem", u"01 - 02 - Song [4]"_s,
         u"02 - Song"_s},
        {clean_title_from_filename_stem, "title_from_stem", u"(MT-32) 3. Blue_Harbour.kar"_s,
         u"Blue Harbour"_s},
        {normalize_metadata_text_candidate, "metadata", u"  Title:  Blue Harbour\r\n"_s,
         u"Blue Harbour"_s},
        {normalize_metadata_text_candidate, "metadata", u"NAME = Artist: Gloomy\u0000Pines ."_s,
         u"Gloomy Pines"_s},
        {normalize_metadata_text_candidate, "metadata", u"Artist: Title: X"_s, u"Title: X"_s},
        {normalize_metadata_text_candidate, "metadata", u"Trackmania"_s, u"Trackmania"_s},
        {normalize_priority_text, "priority", u"Straße Ünï-7!"_s, u"strasseünï7"_s},
    };
    // All rows fail on the same source line, so the message adds the cleaner's name and the input.
    // EXPECT rather than ASSERT lets the remaining rows still run.
    for (const Case& c : cases)
        EXPECT_EQ(c.cleaner(c.text), c.expected) << c.cleaner_name << ": " << ss(c.text);
}

TEST(HypothesisTests, Tables) {
    struct Case {
        bool (*test)(const QString&);
        const char* test_name;
        QString text;
        bool expected;
    };
    // The near misses carry the rules. "a.mid b" contains an extension but "a.mid_b", "a.mid2" and
    // "a.midé" don't, since an underscore, a digit or an accented letter continues the word. "911"
    // is accepted as an artist because it also counts as symbolic, while "12345" is too long for
    // that and stays suspicious. Title words must match whole: "Blue Harbour" has a title shape,
    // "Bluebird Pines" has not. An empty folder name counts as generic.
    const Case cases[] = {
        {has_embedded_midi_extension, "embedded", u"a.mid b"_s, true},
        {has_embedded_midi_extension, "embedded", u"a.MIDI"_s, true},
        {has_embedded_midi_extension, "embedded", u"a.kar-b"_s, true},
        {has_embedded_midi_extension, "embedded", u"a.mid_b"_s, false},
        {has_embedded_midi_extension, "embedded", u"a.mid2"_s, false},
        {has_embedded_midi_extension, "embedded", u"a.middle"_s, false},
        {has_embedded_midi_extension, "embedded", u"a.midé"_s, false},
        {starts_with_reject_prefix, "reject", u" (Live) x"_s, true},
        {starts_with_reject_prefix, "reject", u"12 x"_s, true},
        {starts_with_reject_prefix, "reject", u"7-x"_s, true},
        {starts_with_reject_prefix, "reject", u"12345 x"_s, false},
        {starts_with_reject_prefix, "reject", u"1a x"_s, false},
        {is_suspicious_name, "suspicious", u"a"_s, true},
        {is_suspicious_name, "suspicious", u" TRACK "_s, true},
        {is_suspicious_name, "suspicious", u"Various Artists"_s, true},
        {is_suspicious_name, "suspicious", u"12 - 3.4_5"_s, true},
        {is_suspicious_name, "suspicious", u"ab"_s, false},
        {is_suspicious_name, "suspicious", u"Track 1"_s, false},
        {is_symbolic_or_numeric_artist_candidate, "symbolic", u" 911 "_s, true},
        {is_symbolic_or_numeric_artist_candidate, "symbolic", u"+44"_s, true},
        {is_symbolic_or_numeric_artist_candidate, "symbolic", u"12345"_s, false},
        {is_symbolic_or_numeric_artist_candidate, "symbolic", u"4a"_s, false},
        {is_suspicious_artist_candidate, "suspicious_artist", u"911"_s, false},
        {is_suspicious_artist_candidate, "suspicious_artist", u"12345"_s, true},
        {candidate_has_artist_identity, "identity", u"+44"_s, true},
        {candidate_has_artist_identity, "identity", u"Ñ"_s, true},
        {candidate_has_artist_identity, "identity", u"坂本"_s, false},
        {text_has_common_title_shape, "title_shape", u"Blue Harbour"_s, true},
        {text_has_common_title_shape, "title_shape", u"BLUE"_s, true},
        {text_has_common_title_shape, "title_shape", u"Gloomy Pines"_s, false},
        {text_has_common_title_shape, "title_shape", u"Don't Stop Now"_s, true},
        {text_has_common_title_shape, "title_shape", u"Bluebird Pines"_s, false},
        {text_has_artist_shape, "artist_shape", u"A&B + C D's E"_s, true},
        {text_has_artist_shape, "artist_shape", u"a b c d e f"_s, false},
        {text_has_artist_shape, "artist_shape", u"!!"_s, false},
        {is_short_or_code_like_candidate, "code_like", u"X-G"_s, true},
        {is_short_or_code_like_candidate, "code_like", u"2000"_s, true},
        {is_short_or_code_like_candidate, "code_like", u"+Abc"_s, true},
        {is_short_or_code_like_candidate, "code_like", u"Abc"_s, false},
        {is_generic_folder_artist_name, "generic", u" Various   ARTISTS"_s, true},
        {is_generic_folder_artist_name, "generic", u""_s, true},
        {is_generic_folder_artist_name, "generic", u"Gloomy Pines"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(c.text), c.expected) << c.test_name << ": " << ss(c.text);

    // The arguments are the artist and title of the swapped reading. The stem "Blue Harbour -
    // Gloomy Pines" is asked about as ("Gloomy Pines", "Blue Harbour") and gets a reverse guess;
    // the opposite stem is asked about as ("Blue Harbour", "Gloomy Pines") and gets none.
    EXPECT_TRUE(should_consider_reverse_title_artist(u"911"_s, u"Gloomy Pines"_s));
    EXPECT_TRUE(should_consider_reverse_title_artist(u"Gloomy Pines"_s, u"Blue Harbour"_s));
    EXPECT_FALSE(should_consider_reverse_title_artist(u"Blue Harbour"_s, u"Gloomy Pines"_s));
    // The pair check isn't symmetric: "911" passes as an artist but not as a title.
    EXPECT_TRUE(is_valid_candidate_pair(u"911"_s, u"Blue"_s));
    EXPECT_FALSE(is_valid_candidate_pair(u"Gloomy"_s, u"911"_s));
    EXPECT_FALSE(is_valid_candidate_pair(u"Gloomy.mid"_s, u"Blue"_s));
    // Both length limits are inclusive: 120 characters for the artist and 180 for the title pass,
    // 121 and 181 fail.
    EXPECT_FALSE(is_valid_candidate_pair(QString(121, u'a'), u"Blue"_s));
    EXPECT_TRUE(is_valid_candidate_pair(QString(120, u'a'), QString(180, u'b')));
    EXPECT_FALSE(is_valid_candidate_pair(u"Gloomy"_s, QString(181, u'b')));
}

TEST(HypothesisSplitters, DelimitersAndCompactHyphen) {
    // The spaced hyphen wins over the en dash although the dash comes first in the text, so
    // delimiters are tried in a fixed order and not by position.
    auto split = split_filename_artist_title_stem(u"A – B - C"_s);
    // Must be an ASSERT: the lines below dereference the optional, which is only valid when it
    // holds a value.
    ASSERT_TRUE(split);
    EXPECT_EQ(split->left, u"A – B"_s);
    EXPECT_EQ(split->right, u"C"_s);
    EXPECT_EQ(split->delimiter, u" - "_s);
    // A delimiter with an empty side gives way to the next one.
    split = split_filename_artist_title_stem(u" - A — B"_s);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->delimiter, u" — "_s);
    // A hyphen without spaces around it is no delimiter here; such stems are left to the compact
    // splitter.
    EXPECT_FALSE(split_filename_artist_title_stem(u"A-B"_s));

    // Underscores and full stops at the ends are trimmed, then the stem is cut at its first hyphen
    // only. The later hyphens stay in the right side.
    const auto compact = split_compact_hyphen_stem_once(u"_love-me-tonight-gloomy-pines."_s);
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->left, u"love"_s);
    EXPECT_EQ(compact->right, u"me-tonight-gloomy-pines"_s);
    // None of these may split. They include a spaced hyphen, an en dash, no hyphen at all, a
    // one-letter left side and a right side that is a lone digit.
    for (const QString& stem :
         {u"a - b-c"_s, u"ab–cd-ef"_s, u"abcd"_s, u"a-bc"_s, u"ab-1"_s, u"a-b-c-d-e-f-g-h-ij"_s})
        EXPECT_FALSE(split_compact_hyphen_stem_once(stem)) << ss(stem);
    // Seven hyphens are still accepted when the left side, here "ab", has two letters.
    EXPECT_TRUE(split_compact_hyphen_stem_once(u"ab-c-d-e-f-g-h-ij"_s));
}

TEST(HypothesisParser, FileNames) {
    struct Case {
        QString filename;
        // Listed in the order the parser must return them; an empty list means the name gives no
        // guess at all.
        std::vector<Guess> expected;
    };
    // Cleaning runs before splitting, which explains the odd rows. In "911 - Blue Harbour" the
    // number is taken for a sequence number and dropped, leaving only a title, whereas "+44"
    // survives because of its plus sign. In "01 - 02 - Song" only "01" goes, so "02" becomes the
    // artist. The compact strategy puts title-artist first and the delimiter strategy artist-title
    // first, so "Gloomy_Pines_-_Blue_Harbour" yields one guess from the delimiter strategy
    // followed by two from the compact one.
    const Case cases[] = {
        {u"01 - Gloomy Pines - Blue Harbour.mid"_s, {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"Blue Harbour - Gloomy Pines.kar"_s,
         {at(u"Blue Harbour"_s, u"Gloomy Pines"_s), ta(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"(XG) 02. Gloomy Pines - Blue Harbour (GM).mid"_s,
         {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"Gloomy Pines - Blue Harbour 2 - C 120.mid"_s,
         {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"love_me_tonight-gloomy_pines.mid"_s,
         {ta(u"gloomy pines"_s, u"love me tonight"_s),
          at(u"love me tonight"_s, u"gloomy pines"_s)}},
        {u"Pines, Gloomy - Blue Harbour.mid"_s, {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"GLOOMY PINES - BLUE HARBOUR.MID"_s, {at(u"Gloomy Pines"_s, u"BLUE HARBOUR"_s)}},
        {u"Blue Harbour - 911.mid"_s, {ta(u"911"_s, u"Blue Harbour"_s)}},
        {u"911 - Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
        // The title-only strategy cleans the cleaned stem once more: a second number goes too.
        {u"01 - 02. Song.mid"_s, {to(u"Song"_s)}},
        {u"01 - 02 - Song.mid"_s, {at(u"02"_s, u"Song"_s)}},
        {u"+44 - Blue Harbour.midi"_s, {at(u"+44"_s, u"Blue Harbour"_s)}},
        {u"Blue Harbour.kar.mid"_s, {to(u"Blue Harbour"_s)}},
        {u"Gloomy.mid - copy.mid"_s, {}},
        {u".mid"_s, {}},
        {u"Blue Harbour.txt"_s, {}},
        {u"track.mid"_s, {}},
        {u"Gloomy Pines – Blue Harbour.mid"_s, {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"Rock %26 Roll - Gloomy Pines.mid"_s,
         {at(u"Rock & Roll"_s, u"Gloomy Pines"_s), ta(u"Gloomy Pines"_s, u"Rock & Roll"_s)}},
        {u"Gloomy Pines - Blue Harbour (SC-88).mid"_s, {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"Gloomy Pines - Song(2).mid"_s, {at(u"Gloomy Pines"_s, u"Song(2)"_s)}},
        // Strategies are concatenated without removing guesses they share.
        {u"Gloomy_Pines_-_Blue_Harbour.mid"_s,
         {at(u"Gloomy Pines"_s, u"Blue Harbour"_s), ta(u"Blue Harbour"_s, u"Gloomy Pines"_s),
          at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"(Gloomy Pines) Blue Harbour.mid"_s, {at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        // A left side in parentheses is rejected by the delimiter strategy only.
        {u"(Live) Song - Gloomy Pines.mid"_s, {at(u"Live"_s, u"Song - Gloomy Pines"_s)}},
        {u"(Various) Blue Harbour.mid"_s, {to(u"(Various) Blue Harbour"_s)}},
        {u"(Karaoke) Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
        {u"Blue Harbour [12] (3).kar"_s, {to(u"Blue Harbour"_s)}},
        {u"a-b-c-d-e-f-g-h-i-j.mid"_s, {to(u"a-b-c-d-e-f-g-h-i-j"_s)}},
        {u"0001.mid"_s, {}},
    };
    // With an empty path and no reader, the folder and MIDI strategies have nothing to work on, so
    // each guess comes from the name alone.
    for (const Case& c : cases)
        EXPECT_EQ(guesses(parse_file_hypotheses(c.filename, QString(), {})), c.expected)
            << ss(c.filename);
}

TEST(HypothesisParser, ReasonsNameTheirStrategy) {
    const FilenameHypotheses found =
        parse_file_hypotheses(u"Blue Harbour - Gloomy Pines.mid"_s, {}, {});
    // Stops the test before found[0] and found[1] are indexed.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].reason,
              u"Filename delimiter strategy. Left side treated as artist, right side "
              u"treated as title. Delimiter: ' - '."_s);
    EXPECT_EQ(found[1].reason,
              u"Filename delimiter strategy. Right side treated as artist, left side "
              u"treated as title. Delimiter: ' - '."_s);
    // Calls the strategy directly, so its two guesses can be checked without results from the
    // others.
    const FilenameHypotheses compact = parse_compact_hyphen_filename_hypotheses(u"love-gloomy"_s);
    ASSERT_EQ(compact.size(), 2u);
    EXPECT_EQ(
        compact[0].reason,
        u"Filename compact-hyphen strategy. Right side treated as artist and left side treated as "
        u"title. This supports common karaoke title-artist filenames without relying on the "
        u"folder name."_s);
    EXPECT_EQ(
        compact[1].reason,
        u"Filename compact-hyphen strategy. Left side treated as artist and right side treated as "
        u"title as a fallback for compact artist-title filenames."_s);
    // The name has no separator, so neither splitter applies and the title-only guess comes first.
    EXPECT_EQ(parse_file_hypotheses(u"Blue Harbour.mid"_s, {}, {})[0].reason,
              u"Title-only filename strategy. The filename produced a usable title but no reliable "
              u"artist candidate, so the row requires review instead of being skipped."_s);
}

TEST(HypothesisParser, TitleOnlyLimits) {
    // The title limit is the same inclusive 180 characters that applies to artist and title pairs.
    EXPECT_EQ(guesses(parse_title_only_filename_hypotheses(QString(180, u'b'))),
              std::vector{to(QString(180, u'b'))});
    EXPECT_TRUE(parse_title_only_filename_hypotheses(QString(181, u'b')).empty());
    // A title made only of digits and spaces is refused, and so is the next one, which has no
    // Latin letter.
    EXPECT_TRUE(parse_title_only_filename_hypotheses(u"1234 5678"_s).empty());
    EXPECT_TRUE(parse_title_only_filename_hypotheses(u"坂本龍一"_s).empty());
}

TEST(HypothesisParser, FolderTrees) {
    struct Case {
        QString path;
        std::vector<Guess> expected;
    };
    // The artist is the folder directly below "By Artist". That name matches in any case but not
    // with a doubled space. The artist folder is cleaned like other text, so "GLOOMY_PINES (XG)"
    // becomes "Gloomy Pines", while a generic name such as "Various" is ignored and leaves the
    // title-only fallback.
    const Case cases[] = {
        {u"/music/By Artist/Gloomy Pines/Blue Harbour.mid"_s,
         {fo(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"/music/BY ARTIST/GLOOMY_PINES (XG)/01 - Blue Harbour.mid"_s,
         {fo(u"Gloomy Pines"_s, u"Blue Harbour"_s)}},
        {u"/music/by artist/Various/Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
        {u"/music/By  Artist/Gloomy Pines/Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
        // The first "by artist" folder decides.
        {u"/By Artist/Unknown/By Artist/Gloomy Pines/Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
        {u"/music/Gloomy Pines/Blue Harbour.mid"_s, {to(u"Blue Harbour"_s)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guesses(parse_file_hypotheses(path_name(c.path), c.path, {})), c.expected)
            << ss(c.path);

    // The folder title is the whole cleaned stem, delimiters included.
    const QString path = u"/m/By Artist/Gloomy Pines/Gloomy Pines - Blue Harbour.mid"_s;
    // The delimiter guess comes before the folder guess, and as soon as one of them exists no
    // title-only guess is added.
    EXPECT_EQ(guesses(parse_file_hypotheses(u"Gloomy Pines - Blue Harbour.mid"_s, path, {})),
              (std::vector{at(u"Gloomy Pines"_s, u"Blue Harbour"_s),
                           fo(u"Gloomy Pines"_s, u"Gloomy Pines - Blue Harbour"_s)}));
}

TEST(HypothesisParser, FolderSeparatorsFollowThePlatform) {
    const QString windows_path = u"C:\\Music\\By Artist\\Gloomy Pines\\Blue Harbour.mid"_s;
    // Without the override the backslashes are ordinary characters, so the path has no "By Artist"
    // folder to find.
    EXPECT_EQ(extract_by_artist_folder_artist(windows_path), QString());
    // Changes state shared by the whole test process. The checks up to the reset use EXPECT, so a
    // failing one can't return early and leave the override in place for later tests.
    set_platform_for_tests(Platform::Windows);
    EXPECT_EQ(extract_by_artist_folder_artist(windows_path), u"Gloomy Pines"_s);
    // Under Windows rules forward slashes separate folders as well.
    EXPECT_EQ(extract_by_artist_folder_artist(u"C:/Music/By Artist/Gloomy Pines/x.mid"_s),
              u"Gloomy Pines"_s);
    reset_platform_for_tests();
}

TEST(HypothesisParser, MidiTexts) {
    test::TestEnvironment env;
    // The file has to exist for the reader to be called, but its content is never looked at, as
    // the fake reader ignores the path.
    const QString path = test::write_file(env.work() + u"/song.mid"_s, "MThd");
    FakeExtractor extractor{midi_texts({"Gloomy Pines - Blue Harbour"})};

    FilenameHypotheses found = parse_file_hypotheses(u"song.mid"_s, path, extractor.reader());
    // "song" alone would give a title-only guess; the guess from the MIDI text suppresses that
    // fallback.
    EXPECT_EQ(guesses(found), std::vector{at(u"Gloomy Pines"_s, u"Blue Harbour"_s)});
    // The MIDI strategy reuses the delimiter strategy on each text and puts its own name in front
    // of the reason.
    EXPECT_EQ(found[0].reason,
              u"MIDI/KAR metadata strategy. Filename delimiter strategy. Left side "
              u"treated as artist, right side treated as title. Delimiter: ' - '."_s);
    EXPECT_EQ(extractor.calls, 1);

    // The file is read even when the name already gave guesses, and the same guess stays twice.
    found = parse_file_hypotheses(u"Gloomy Pines - Blue Harbour.mid"_s, path, extractor.reader());
    // The first guess comes from the file name, the second from the track name.
    EXPECT_EQ(guesses(found), (std::vector{at(u"Gloomy Pines"_s, u"Blue Harbour"_s),
                                           at(u"Gloomy Pines"_s, u"Blue Harbour"_s)}));
    EXPECT_EQ(extractor.calls, 2);

    // "Track 1" gives no guess, so both results below come from the text event, which has a bare
    // hyphen and so takes the compact route, title-artist first.
    extractor.record = midi_texts({"Track 1"}, {"love_me_tonight-gloomy_pines"});
    found = parse_midi_metadata_hypotheses(path, extractor.reader());
    EXPECT_EQ(guesses(found), (std::vector{ta(u"gloomy pines"_s, u"love me tonight"_s),
                                           at(u"love me tonight"_s, u"gloomy pines"_s)}));
    EXPECT_TRUE(
        found[0].reason.startsWith(u"MIDI/KAR metadata compact-hyphen strategy. Right side"_s));
}

TEST(HypothesisParser, MidiTextSelection) {
    test::TestEnvironment env;
    // The upper-case suffix shows that the extension check ignores case.
    const QString path = test::write_file(env.work() + u"/Song.KAR"_s, "MThd");
    const std::string long_text(141, 'x');
    // Each entry exercises one selection rule. "Untitled" and " KARAOKE " are placeholder names
    // and are dropped; "Title: Blue Harbour" loses its label and then equals the next entry, so
    // only one is kept. The 141-character text and the empty one are skipped, while single letters
    // pass.
    FakeExtractor extractor{
        midi_texts({"Untitled", " KARAOKE ", "Title: Blue Harbour", "Blue Harbour"},
                   {"@T Song\r\n", long_text.c_str(), "", "a", "b"}, {"(c) 1999"},
                   {"c", "d", "e", "f", "g", "h", "i", "j", "k"})};
    EXPECT_EQ(iter_midi_metadata_candidate_texts(path, extractor.reader()),
              (QStringList{u"Blue Harbour"_s, u"@T Song"_s, u"a"_s, u"b"_s, u"(c) 1999"_s, u"c"_s,
                           u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s}));

    // Entries that aren't strings are skipped one by one, and a field that is missing or isn't a
    // list adds nothing; neither loses the valid "Gloomy".
    extractor.record["track_names"] = Json::array({Json(7), Json(nullptr), "Gloomy"});
    extractor.record["text_events"] = "not a list";
    extractor.record.erase("copyright");
    extractor.record["lyrics"] = Json::array();
    EXPECT_EQ(iter_midi_metadata_candidate_texts(path, extractor.reader()),
              QStringList{u"Gloomy"_s});

    // The return type has to be spelled out, because a body that only throws would be deduced as
    // void. The exception must not reach the caller: a failing reader simply means no texts.
    const MidiMetadataReader failing = [](const QString&) -> Json {
        throw std::runtime_error("bad");
    };
    EXPECT_TRUE(iter_midi_metadata_candidate_texts(path, failing).empty());

    // Nothing is read for a missing file, another suffix or no path.
    extractor.calls = 0;
    // This file does exist, so only its suffix can keep it from being read.
    const QString other = test::write_file(env.work() + u"/notes.txt"_s, "MThd");
    for (const QString& p : {env.work() + u"/missing.mid"_s, other, QString()})
        EXPECT_TRUE(iter_midi_metadata_candidate_texts(p, extractor.reader()).empty()) << ss(p);
    // An empty result alone wouldn't prove that the reader was left alone, so the call count is
    // checked too.
    EXPECT_EQ(extractor.calls, 0);
}
