/*
 * Splits file names, MIDI texts and folder names into candidate pairs by running a fixed series of
 * strategies. parse_file_hypotheses is the entry point: it reduces the name to a stem, runs the
 * delimiter, compact-hyphen, parenthesis, metadata and folder strategies in that order, and falls
 * back to a title-only guess when they all come up empty. Artist/title pairs enter a list through
 * add_hypothesis_if_valid, which cleans, validates and deduplicates them. The metadata strategy
 * reuses the first two parsers on texts from the MIDI file. Nothing is kept between calls except
 * constant patterns and tables.
 */
#include "app/musicbrainz/hypothesis_parser.h"

#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/source/file_scanner_service.h"
#include "app/musicbrainz/hypothesis_parser_rules.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

QString clean_candidate(const QString& text) {
    return clean_artist_or_title(clean_lookup_candidate(text));
}

QString quoted(QStringView text) {
    return u'\'' + text.toString() + u'\'';
}

// Joins lists without comparing entries. Duplicates are dropped only inside one strategy's list,
// so the joined list can hold the same direction and names twice, for instance once from the
// filename and once from the metadata.
void append(FilenameHypotheses& to, const FilenameHypotheses& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::optional<ArtistTitleSplit> split_filename_artist_title_stem(const QString& stem) {
    // The order of the table decides, not the position in the stem: an earlier delimiter wins even
    // if a later one occurs further left. Only the first occurrence of each is tried, and if it
    // leaves a side empty the search moves on to the next delimiter.
    for (const QStringView delimiter : FILENAME_ARTIST_TITLE_DELIMITERS) {
        const qsizetype at = stem.indexOf(delimiter);
        if (at < 0)
            continue;
        const QString left = normalize_spaces(stem.left(at));
        const QString right = normalize_spaces(stem.mid(at + delimiter.size()));
        if (!left.isEmpty() && !right.isEmpty())
            return ArtistTitleSplit{left, right, delimiter.toString()};
    }
    return std::nullopt;
}

std::optional<CompactHyphenSplit> split_compact_hyphen_stem_once(const QString& stem) {
    const QString text = strip_edge_punctuation(normalize_spaces(stem));
    // Spaces are normalized, so " - " is also the only hyphen with white space on both sides.
    if (text.contains(u" - "_s) || text.contains(u'\u2013') || text.contains(u'\u2014') ||
        !text.contains(u'-') || text.count(u'-') > 8)
        return std::nullopt;
    // Cuts at the first hyphen only, so "one-two-three" gives "one" and "two-three". Hyphens that
    // remain on the right are left for the caller to deal with.
    const qsizetype at = text.indexOf(u'-');
    const QString left = strip_edge_punctuation(normalize_spaces(text.left(at)));
    const QString right = strip_edge_punctuation(normalize_spaces(text.mid(at + 1)));
    // Both sides need at least two code points and some letters, so "a-ha" gives no split because
    // "a" is too short.
    for (const QString& side : {left, right}) {
        if (code_point_length(side) < 2 || !candidate_has_letters(side))
            return std::nullopt;
    }
    return CompactHyphenSplit{left, right};
}

void add_hypothesis_if_valid(FilenameHypotheses& list, const QString& direction,
                             const QString& artist_candidate, const QString& title_candidate,
                             const QString& reason) {
    // The pair is validated and compared in its cleaned form, and that form is also what gets
    // stored. Candidates from the metadata strategy have been through here once already, so the
    // cleaning runs on its own output.
    const QString artist = normalize_artist_case(clean_candidate(artist_candidate));
    const QString title = clean_candidate(title_candidate);
    if (!is_valid_candidate_pair(artist, title))
        return;
    const QString folded_artist = case_fold(artist), folded_title = case_fold(title);
    // Direction is part of the key, so the same two names may stand once in each direction. On a
    // duplicate the earlier entry keeps its place and its reason.
    for (const FilenameHypothesis& held : list) {
        if (held.direction == direction && case_fold(held.artist_candidate) == folded_artist &&
            case_fold(held.title_candidate) == folded_title)
            return;
    }
    list.push_back({direction, artist, title, reason});
}

FilenameHypotheses parse_delimiter_filename_hypotheses(const QString& stem) {
    FilenameHypotheses found;
    const auto split = split_filename_artist_title_stem(stem);
    // The prefix test looks at the left side before cleaning, and a hit drops both directions.
    if (!split || starts_with_reject_prefix(split->left))
        return found;
    const QString left = clean_candidate(split->left);
    const QString right = clean_candidate(split->right);
    const QString delimiter = quoted(split->delimiter);
    add_hypothesis_if_valid(found, ARTIST_TITLE, left, right,
                            u"Filename delimiter strategy. Left side treated as artist, right "_s
                            u"side treated as title. Delimiter: "_s +
                                delimiter + u'.');
    // The reverse reading does not depend on the first one having been accepted. It has to pass an
    // additional test, made on the case-normalized artist, and it comes after the artist-first
    // guess.
    const QString reverse_artist = normalize_artist_case(right);
    const QString reverse_title = left;
    if (is_valid_candidate_pair(reverse_artist, reverse_title) &&
        should_consider_reverse_title_artist(reverse_artist, reverse_title))
        add_hypothesis_if_valid(
            found, TITLE_ARTIST, reverse_artist, reverse_title,
            u"Filename delimiter strategy. Right side treated as artist, left "_s
            u"side treated as title. Delimiter: "_s +
                delimiter + u'.');
    return found;
}

FilenameHypotheses parse_compact_hyphen_filename_hypotheses(const QString& stem,
                                                            const QString& source_label) {
    FilenameHypotheses found;
    const auto split = split_compact_hyphen_stem_once(stem);
    if (!split)
        return found;
    // Works on copies because replace edits in place and the split is const. For
    // "hello-john-smith" the sides before cleaning are "hello" and "john smith".
    const QString left = clean_candidate(QString(split->left).replace(u'-', u' '));
    const QString right = clean_candidate(QString(split->right).replace(u'-', u' '));
    // Title-first leads here, the opposite of the delimiter strategy. The artist-first reading
    // follows only when the left side looks like an artist.
    add_hypothesis_if_valid(found, TITLE_ARTIST, right, left,
                            source_label +
                                u". Right side treated as artist and left side treated as title. "_s
                                u"This supports common karaoke title-artist filenames without "_s
                                u"relying on the folder name."_s);
    if (text_has_artist_shape(left))
        add_hypothesis_if_valid(found, ARTIST_TITLE, left, right,
                                source_label +
                                    u". Left side treated as artist and right side treated as "_s
                                    u"title as a fallback for compact artist-title filenames."_s);
    return found;
}

FilenameHypotheses parse_parenthesized_artist_prefix_hypotheses(const QString& stem) {
    // The artist ends at the first closing parenthesis and some text must follow it. "(Some Band)
    // Song (Live)" gives "Some Band" and "Song (Live)".
    static const QRegularExpression prefixed = text_regex(uR"(^\s*\(([^)]+)\)\s*(.+)$)"_s);
    FilenameHypotheses found;
    const QRegularExpressionMatch match = prefixed.match(stem);
    if (!match.hasMatch())
        return found;
    const QString artist = normalize_spaces(match.captured(1));
    const QString title = normalize_spaces(match.captured(2));
    if (is_generic_folder_artist_name(artist))
        return found;
    add_hypothesis_if_valid(found, ARTIST_TITLE, artist, title,
                            u"Parenthesized artist-prefix filename strategy."_s);
    return found;
}

QStringList iter_midi_metadata_candidate_texts(const QString& file_path,
                                               const MidiMetadataReader& read_metadata) {
    // Field order matters: reading stops at the text limit, so texts in earlier fields can crowd
    // out those in later ones.
    static const std::array<const char*, 4> text_fields{"track_names", "text_events", "copyright",
                                                        "lyrics"};
    QStringList texts;
    if (file_path.isEmpty() || !FileScannerService::is_supported_file(file_path) ||
        !QFileInfo::exists(file_path) || !read_metadata)
        return texts;
    Json metadata;
    // Catches everything, whatever its type, so that an unreadable MIDI file costs only its texts
    // and the other strategies still run.
    try {
        metadata = read_metadata(file_path);
    } catch (...) {
        return texts;
    }
    if (!metadata.is_object())
        return texts;
    for (const char* field : text_fields) {
        const auto values = metadata.find(field);
        if (values == metadata.end() || !values->is_array())
            continue;
        for (const Json& value : *values) {
            if (!value.is_string())
                continue;
            // Filters and the duplicate check see the normalized text. The comparison is
            // case-sensitive, so two spellings that differ in case both count towards the limit;
            // add_hypothesis_if_valid later merges the equal pairs they lead to.
            const QString text = normalize_metadata_text_candidate(json_string(value));
            if (text.isEmpty() || code_point_length(text) > MAX_MIDI_TEXT_LENGTH ||
                is_ignored_midi_text(text) || texts.contains(text))
                continue;
            texts.append(text);
            if (texts.size() == COMPACT_HYPHEN_METADATA_TEXT_LIMIT)
                return texts;
        }
    }
    return texts;
}

FilenameHypotheses parse_midi_metadata_hypotheses(const QString& file_path,
                                                  const MidiMetadataReader& read_metadata) {
    FilenameHypotheses found;
    for (const QString& text : iter_midi_metadata_candidate_texts(file_path, read_metadata)) {
        // The delimiter parser writes a fixed reason, so the metadata source is put in front of it
        // here, while the compact-hyphen parser takes its label as an argument. Adding each result
        // again removes repeats across different texts.
        for (const FilenameHypothesis& h : parse_delimiter_filename_hypotheses(text))
            add_hypothesis_if_valid(found, h.direction, h.artist_candidate, h.title_candidate,
                                    u"MIDI/KAR metadata strategy. "_s + h.reason);
        for (const FilenameHypothesis& h : parse_compact_hyphen_filename_hypotheses(
                 text, u"MIDI/KAR metadata compact-hyphen strategy"_s))
            add_hypothesis_if_valid(found, h.direction, h.artist_candidate, h.title_candidate,
                                    h.reason);
    }
    return found;
}

QString extract_by_artist_folder_artist(const QString& file_path) {
    // A backslash separates folders only on Windows; elsewhere it can be part of a name. Skipping
    // empty parts keeps doubled or trailing separators from producing an empty artist folder.
    static const QRegularExpression windows_separators(u"[\\\\/]"_s);
    const QStringList components = current_platform() == Platform::Windows
                                       ? file_path.split(windows_separators, Qt::SkipEmptyParts)
                                       : file_path.split(u'/', Qt::SkipEmptyParts);
    // The first match settles the result. If nothing follows it, or the name below it is generic,
    // the answer is empty and a deeper "by artist" folder is not tried.
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (case_fold(components[i]) != u"by artist"_s)
            continue;
        if (i + 1 == components.size())
            return {};
        const QString artist =
            clean_candidate(strip_terminal_midi_extensions_from_stem(components[i + 1]));
        return is_generic_folder_artist_name(artist) ? QString() : artist;
    }
    return {};
}

FilenameHypotheses parse_by_artist_folder_hypotheses(const QString& filename,
                                                     const QString& file_path) {
    FilenameHypotheses found;
    const QString artist = extract_by_artist_folder_artist(file_path);
    if (artist.isEmpty())
        return found;
    // The title comes from the full filename's own stem, not from the stem the other strategies
    // share. The separate direction lets later code tell this guess from one whose artist came out
    // of the filename.
    add_hypothesis_if_valid(found, FOLDER_ARTIST_TITLE, artist,
                            clean_title_from_filename_stem(path_stem(filename)),
                            u"By ARTIST folder strategy. Artist was taken from the first folder "_s
                            u"below 'By ARTIST' and title was taken from the filename."_s);
    return found;
}

FilenameHypotheses parse_title_only_filename_hypotheses(const QString& stem) {
    // Builds its entry without add_hypothesis_if_valid, since there is no artist to validate, and
    // therefore checks length, suspicious names and letters itself.
    const QString title = clean_title_from_filename_stem(stem);
    if (title.isEmpty() || code_point_length(title) > MAX_TITLE_LENGTH ||
        is_suspicious_name(title) || !candidate_has_letters(title))
        return {};
    return {{TITLE_ONLY, QString(), title,
             u"Title-only filename strategy. The filename produced a usable title but no "_s
             u"reliable artist candidate, so the row requires review instead of being skipped."_s}};
}

FilenameHypotheses parse_file_hypotheses(const QString& filename, const QString& file_path,
                                         const MidiMetadataReader& read_metadata) {
    if (!FileScannerService::is_supported_file(filename))
        return {};
    // Read from the inside out. Format noise goes before the sequence number, so a number that
    // stood behind the noise is then at the start and can be stripped too.
    const QString stem = strip_leading_sequence_number(
        strip_leading_format_noise(strip_terminal_midi_extensions_from_stem(path_stem(filename))));
    // A MIDI extension still inside the stem ends the whole parse: the MIDI file is not read, the
    // folders are not looked at and there is no title-only guess.
    if (has_embedded_midi_extension(stem))
        return {};
    FilenameHypotheses found = parse_delimiter_filename_hypotheses(stem);
    append(found, parse_compact_hyphen_filename_hypotheses(stem));
    append(found, parse_parenthesized_artist_prefix_hypotheses(stem));
    append(found, parse_midi_metadata_hypotheses(file_path, read_metadata));
    append(found, parse_by_artist_folder_hypotheses(filename, file_path));
    // The title-only guess never stands beside others; a single pair from any strategy, even the
    // folder one, suppresses it.
    if (found.empty())
        return parse_title_only_filename_hypotheses(stem);
    return found;
}

} // namespace vq
