/*
 * Turns raw text from file names, folders and MIDI metadata into artist and title candidates and
 * decides which of them are plausible. The cleaners return a changed copy and build on each other:
 * clean_title_from_filename_stem removes extensions, format codes and a leading number before it
 * runs the two general cleaners. The tests leave their input alone and grow from simple letter and
 * digit checks up to is_valid_candidate_pair, which judges an artist and a title together. Calls
 * share nothing but constant tables and regexes built on first use.
 */
#include "app/musicbrainz/hypothesis_parser_rules.h"

#include "app/core/text_rules.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Compared with case-folded words, so a new entry must be in lower case or it can never match.
const QStringList COMMON_TITLE_WORDS{
    u"boy"_s,   u"day"_s,   u"away"_s,   u"baby"_s,    u"blue"_s,    u"girl"_s,   u"life"_s,
    u"love"_s,  u"rock"_s,  u"song"_s,   u"time"_s,    u"dance"_s,   u"dream"_s,  u"heart"_s,
    u"night"_s, u"world"_s, u"moment"_s, u"believe"_s, u"forever"_s, u"tonight"_s};

const QStringList GENERIC_FOLDER_ARTIST_NAMES{u"unknown artist"_s,
                                              u"microsoft office"_s,
                                              u"incredible machine"_s,
                                              QString(),
                                              u"2"_s,
                                              u"gm"_s,
                                              u"gs"_s,
                                              u"xg"_s,
                                              u"kar"_s,
                                              u"midi"_s,
                                              u"mt32"_s,
                                              u"midis"_s,
                                              u"karaoke"_s,
                                              u"unknown"_s,
                                              u"various"_s,
                                              u"western"_s,
                                              u"anonymous"_s,
                                              u"uitzoeken"_s,
                                              u"anonimnaya"_s,
                                              u"various artists"_s};

// Looked up after trimming and lowering, as whole names: "Track" is caught, "Track of Tears" is
// not.
const QStringList SUSPICIOUS_NAMES{u"..."_s,     u"new"_s,     u"hymn"_s,    u"midi"_s,
                                   u"misc"_s,    u"test"_s,    u"hymns"_s,   u"track"_s,
                                   u"karaoke"_s, u"unknown"_s, u"various"_s, u"various artists"_s};

const QStringList IGNORED_MIDI_TEXTS{u"midi"_s, u"track"_s, u"karaoke"_s, u"unknown"_s,
                                     u"untitled"_s};

// Regular-expression alternatives, matched without regard to letter case.
const QString FORMAT_CODES =
    u"XG|GM|GS|VQ|SC-55|SC55|MT-32|MT32|KARAOKE|KAR|VANBASCO|VSC|ROLAND|YAMAHA"_s;
// Narrower than FORMAT_CODES because these are removed without parentheses: "Song GM" loses its
// code, while "Song Karaoke" keeps its last word and only "Song (Karaoke)" is shortened.
const QString BARE_TRAILING_CODES = u"XG|GM|GS|VQ|SC-55|SC55|MT-32|MT32"_s;
const QString SUFFIX_NOISE_CODES = u"xg|gs|gm|sc55|sc-55|sc88|sc-88|karaoke"_s;
const QString KEY_NAMES = u"Bb|Db|Eb|Gb|Ab|F#|C#|G#|D#|A#|A|B|C|D|E|F|G"_s;

// Removes what the regex matches and strips the edge punctuation; reports whether it matched.
bool remove_and_strip(QString& text, const QRegularExpression& regex) {
    // Only the first match is removed. The patterns passed in are anchored to the start or the
    // end, so one call takes off one piece.
    const QRegularExpressionMatch match = regex.match(text);
    if (!match.hasMatch())
        return false;
    text.remove(match.capturedStart(), match.capturedLength());
    text = strip_edge_punctuation(text);
    return true;
}

// One pass over the trailing patterns in a fixed order. A removal can uncover a code that an
// earlier step has already looked for, which is why clean_lookup_candidate repeats the pass.
QString remove_trailing_lookup_noise_once(QString text) {
    static const QRegularExpression format_code =
        text_regex(uR"(\s*\((?:%1)\)\s*$)"_s.arg(FORMAT_CODES), true);
    static const QRegularExpression bare_codes =
        text_regex(uR"(\s+(?:%1)+$)"_s.arg(BARE_TRAILING_CODES), true);
    static const QRegularExpression bracket_number = text_regex(uR"(\s*\[\s*\d{1,5}\s*\]\s*$)"_s);
    // Three digits at most, so a year such as "(1999)" stays while a copy number such as "(2)"
    // goes.
    static const QRegularExpression paren_number = text_regex(uR"(\s+\(\s*\d{1,3}\s*\)\s*$)"_s);
    static const QRegularExpression key_and_tempo =
        text_regex(uR"(\s*-\s*(?:%1)\s*\d{2,3}\s*$)"_s.arg(KEY_NAMES), true);
    static const QRegularExpression digits_after_letter =
        text_regex(uR"((?<=[A-Za-z])\s*\d{1,2}$)"_s);

    remove_and_strip(text, format_code);
    remove_and_strip(text, bare_codes);
    remove_and_strip(text, bracket_number);
    remove_and_strip(text, paren_number);
    const QRegularExpressionMatch tail = key_and_tempo.match(text);
    // A trailing number of one or two digits is dropped only when a key and tempo followed it:
    // "Song 2 - Bb 120" becomes "Song 2" and then "Song", but a plain "Song 2" keeps its number.
    if (tail.hasMatch()) {
        text.remove(tail.capturedStart(), tail.capturedLength());
        text.remove(digits_after_letter);
        text = strip_edge_punctuation(text);
    }
    return normalize_spaces(text);
}

qsizetype count_matches(const QString& text, const QRegularExpression& regex) {
    qsizetype count = 0;
    // The loop header advances the iterator by discarding the match, so the body only has to
    // count.
    for (auto it = regex.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

QStringList matches(const QString& text, const QRegularExpression& regex) {
    QStringList found;
    for (auto it = regex.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

} // namespace

// Takes off one code in parentheses at the very end. With two in a row, as in "Song (GM) (XG)",
// the first one remains.
QString strip_known_suffix_noise(const QString& text) {
    static const QRegularExpression suffix_noise =
        text_regex(uR"(\s*\((?:%1)\)\s*$)"_s.arg(SUFFIX_NOISE_CODES), true);
    return normalize_spaces(normalize_spaces(text).remove(suffix_noise));
}

QString clean_artist_or_title(const QString& text) {
    QString cleaned = text;
    // Dashes are unified to the hyphen, so later comparisons see one form whichever dash the
    // source used.
    cleaned.replace(u'_', u' ').replace(u'\u2013', u'-').replace(u'\u2014', u'-');
    return strip_known_suffix_noise(strip_edge_punctuation(normalize_spaces(cleaned)));
}

QString clean_lookup_candidate(const QString& text) {
    QString cleaned = text;
    // Percent sequences are replaced literally and with regard to case: "%A0" becomes a blank,
    // "%a0" stays. This must come before the space normalization, which then merges the new
    // blanks.
    cleaned.replace(u'_', u' ')
        .replace(u"%A0"_s, u" "_s)
        .replace(u"%26"_s, u"&"_s)
        .replace(u"%2B"_s, u"+"_s)
        .replace(QChar(0xA0), u' ');
    cleaned = strip_edge_punctuation(normalize_spaces(cleaned));
    // Repeats until a pass changes nothing, eight times at most. "Song GM XG" loses XG in the
    // first pass and GM in the second; the third finds no change and ends the loop.
    for (int pass = 0; pass < 8; ++pass) {
        const QString next = remove_trailing_lookup_noise_once(cleaned);
        if (next == cleaned)
            break;
        cleaned = next;
    }
    return cleaned;
}

// Turns "Beatles, The" into "The Beatles". Only the first comma splits; later ones stay in the
// part that moves to the front.
QString normalize_comma_artist_name(const QString& text) {
    const QString normalized = normalize_spaces(text);
    const qsizetype comma = normalized.indexOf(u',');
    if (comma < 0)
        return normalized;
    const QString left = normalize_spaces(normalized.left(comma));
    const QString right = normalize_spaces(normalized.mid(comma + 1));
    // A side that is empty or has more than four words is not taken for an inverted name, and the
    // text is returned with only its spaces normalized.
    if (left.isEmpty() || right.isEmpty() || split_whitespace(left).size() > 4 ||
        split_whitespace(right).size() > 4)
        return normalized;
    return right + u' ' + left;
}

// The comma swap runs first, so the capitals check sees the name in its final word order.
QString normalize_artist_case(const QString& text) {
    return title_case_if_all_capitals(normalize_spaces(normalize_comma_artist_name(text)));
}

QString strip_terminal_midi_extensions_from_stem(const QString& text) {
    static const std::array<QLatin1StringView, 3> endings{
        QLatin1StringView(".midi"), QLatin1StringView(".mid"), QLatin1StringView(".kar")};
    QString stem = strip_edge_punctuation(normalize_spaces(text));
    // Handles stacked extensions, four at most: "Song.mid.kar" loses ".kar", then ".mid".
    // Stripping the edges after each cut lets the next ending be found.
    for (int pass = 0; pass < 4; ++pass) {
        const auto ending = std::find_if(endings.begin(), endings.end(), [&](QLatin1StringView e) {
            return stem.endsWith(e, Qt::CaseInsensitive);
        });
        if (ending == endings.end())
            break;
        stem = strip_edge_punctuation(stem.chopped(ending->size()));
    }
    return normalize_spaces(stem);
}

QString strip_leading_format_noise(const QString& text) {
    static const QRegularExpression leading_code =
        text_regex(uR"(^\s*\((?:%1)\)\s*)"_s.arg(FORMAT_CODES), true);
    QString stripped = normalize_spaces(text);
    // Codes in a row are taken off one per pass, at most four, since the pattern is anchored to
    // the start.
    for (int pass = 0; pass < 4; ++pass) {
        const QString next = normalize_spaces(QString(stripped).remove(leading_code));
        if (next == stripped)
            break;
        stripped = next;
    }
    return stripped;
}

// A separator after the digits is required: "01 - Song" becomes "Song", but "99 Songs" is
// unchanged. One number goes per call, so "01-02-Song" becomes "02-Song".
QString strip_leading_sequence_number(const QString& text) {
    static const QRegularExpression sequence_number = text_regex(uR"(^\d{1,4}\s*[_\-.]+\s*)"_s);
    return normalize_spaces(normalize_spaces(text).remove(sequence_number));
}

QString clean_title_from_filename_stem(const QString& text) {
    // The innermost call runs first. The number pattern is anchored to the start, so a format code
    // in front of the number has to be gone before it. "01 - My_Song.mid" passes through "01 -
    // My_Song" and "My_Song" to "My Song".
    const QString stem = strip_leading_sequence_number(
        strip_leading_format_noise(strip_terminal_midi_extensions_from_stem(text)));
    return clean_artist_or_title(clean_lookup_candidate(stem));
}

QString normalize_metadata_text_candidate(const QString& text) {
    static const QRegularExpression title_label =
        text_regex(uR"(^(?:title|song|track|name)\s*[:=]\s*)"_s, true);
    static const QRegularExpression artist_label =
        text_regex(uR"(^(?:artist|performer|composer|author)\s*[:=]\s*)"_s, true);
    QString candidate = text;
    candidate.replace(QChar(0), u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    candidate = strip_edge_punctuation(normalize_spaces(candidate));
    // Each label kind is tried once, title before artist: "Title: Artist: X" yields "X", while
    // "Artist: Title: X" yields "Title: X".
    remove_and_strip(candidate, title_label);
    remove_and_strip(candidate, artist_label);
    return normalize_spaces(candidate);
}

QString normalize_priority_text(const QString& text) {
    QString kept;
    // Folding comes first because capitals lie outside the kept ranges. "AC/DC" becomes "acdc";
    // text in a script such as Cyrillic becomes empty.
    for (const QChar c : case_fold(text)) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= 0xE0 && u <= 0xFF))
            kept += c;
    }
    return kept;
}

// The lookahead demands that the extension ends there: "Song.mid (2)" matches, "Song.middle" does
// not.
bool has_embedded_midi_extension(const QString& text) {
    static const QRegularExpression embedded =
        text_regex(uR"(\.(?:mid|midi|kar)(?![\p{L}\p{N}_]))"_s, true);
    return embedded.match(text).hasMatch();
}

// A blank after the digits is enough here, unlike in strip_leading_sequence_number: "99 Songs" is
// matched by this test.
bool starts_with_reject_prefix(const QString& text) {
    static const QRegularExpression prefix = text_regex(uR"(^(?:\(|\d{1,4}[\s._-]))"_s);
    return prefix.match(strip(text)).hasMatch();
}

bool is_suspicious_name(const QString& text) {
    static const QRegularExpression filler = text_regex(uR"(^[\d\s._-]+$)"_s);
    const QString lowered = to_lower(strip(text));
    // Length is counted in code points, so an empty or one-character name is suspicious, as is one
    // made only of digits, blanks, dots, underscores and hyphens, such as "1999".
    return code_point_length(lowered) < 2 || SUSPICIOUS_NAMES.contains(lowered) ||
           filler.match(lowered).hasMatch();
}

// Letters are ASCII or in U+00C0 to U+00FF; text wholly in another script has none by this test.
bool candidate_has_letters(const QString& text) {
    static const QRegularExpression letter = text_regex(uR"([A-Za-z\x{C0}-\x{FF}])"_s);
    return letter.match(text).hasMatch();
}

bool is_symbolic_or_numeric_artist_candidate(const QString& text) {
    static const QRegularExpression symbolic = text_regex(uR"(^\+?\d{1,4}$)"_s);
    return symbolic.match(strip(text)).hasMatch();
}

bool is_suspicious_artist_candidate(const QString& text) {
    // The numeric exemption is needed because is_suspicious_name rejects digits: "311" is
    // acceptable as an artist but not as a title.
    return !is_symbolic_or_numeric_artist_candidate(text) && is_suspicious_name(text);
}

bool candidate_has_artist_identity(const QString& text) {
    return candidate_has_letters(text) || is_symbolic_or_numeric_artist_candidate(text);
}

bool text_has_common_title_shape(const QString& text) {
    static const QRegularExpression word = text_regex(uR"([A-Za-z\x{C0}-\x{FF}']+)"_s);
    const QStringList words = matches(text, word);
    // Either three words or a single common one suffices: "Blue Train" qualifies through "blue",
    // "Bohemian Rhapsody" does not.
    return words.size() >= 3 || std::any_of(words.begin(), words.end(), [](const QString& w) {
               return COMMON_TITLE_WORDS.contains(case_fold(w));
           });
}

bool text_has_artist_shape(const QString& text) {
    // "&" and "+" count as word characters, so "Simon & Garfunkel" has three words.
    static const QRegularExpression word = text_regex(uR"([A-Za-z\x{C0}-\x{FF}\d&+']+)"_s);
    const qsizetype count = count_matches(text, word);
    return count >= 1 && count <= 5;
}

bool is_short_or_code_like_candidate(const QString& text) {
    static const QRegularExpression digits_only(u"^[0-9]+$"_s);
    const QString priority = normalize_priority_text(text);
    // The length test works on the reduced text: "U2" has two characters and is code-like, and so
    // is a text that reduces to nothing.
    return code_point_length(priority) <= 2 || digits_only.match(priority).hasMatch() ||
           strip(text).startsWith(u'+');
}

bool is_generic_folder_artist_name(const QString& text) {
    return GENERIC_FOLDER_ARTIST_NAMES.contains(case_fold(normalize_spaces(text)));
}

// Spaces are not normalized here, so a text with surrounding blanks does not match.
bool is_ignored_midi_text(const QString& text) {
    return IGNORED_MIDI_TEXTS.contains(case_fold(text));
}

// Only says that the swapped order is worth trying; nothing is swapped here. "Queen" with
// "Bohemian Rhapsody" gives false, but a title of three or more words gives true.
bool should_consider_reverse_title_artist(const QString& artist, const QString& title) {
    return is_symbolic_or_numeric_artist_candidate(artist) ||
           is_short_or_code_like_candidate(artist) ||
           (text_has_artist_shape(artist) && text_has_common_title_shape(title));
}

// The length limits are inclusive and in code points. The order of the arguments matters: artist
// "311" with title "Down" passes, the reverse fails on the numeric title.
bool is_valid_candidate_pair(const QString& artist, const QString& title) {
    return !is_suspicious_artist_candidate(artist) && !is_suspicious_name(title) &&
           !has_embedded_midi_extension(artist) && !has_embedded_midi_extension(title) &&
           code_point_length(artist) <= MAX_ARTIST_LENGTH &&
           code_point_length(title) <= MAX_TITLE_LENGTH && candidate_has_artist_identity(artist) &&
           candidate_has_letters(title);
}

} // namespace vq
