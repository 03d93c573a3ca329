/*
 * Gives each candidate file a sort key, smaller meaning earlier. The file name is split into a
 * left and a right side, the path is searched for a "by artist" folder, and candidate_priority_key
 * joins both results with a noise score. The ranks are compared before the noise, so a well placed
 * file with an untidy name still precedes a tidy one in a worse place. The work is done on the
 * texts alone, without looking at the disk.
 */
#include "app/musicbrainz/preview_candidate_priority.h"

#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/musicbrainz/hypothesis_parser.h"
#include "app/musicbrainz/hypothesis_parser_rules.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Turns both separator styles into '/', so one "/name/" test matches a whole folder name in
// either: "D:\Midi\By Artist\x.mid" is searched as "d:/midi/by artist/x.mid".
QString folded_slash_path(const QString& file_path) {
    return case_fold(file_path).replace(u'\\', u'/');
}

// A backslash separates folders only on Windows; elsewhere it is a legal character in a name and
// must stay in its component. Leading or doubled separators give no empty components.
QStringList platform_components(const QString& file_path) {
    static const QRegularExpression windows_separators(u"[\\\\/]"_s);
    return current_platform() == Platform::Windows
               ? file_path.split(windows_separators, Qt::SkipEmptyParts)
               : file_path.split(u'/', Qt::SkipEmptyParts);
}

// "By artist" is tested first, so a path holding both folders ranks 0. A path with neither stays
// between them at 2.
int source_rank(const QString& folded_path) {
    if (folded_path.contains(u"/by artist/"_s))
        return 0;
    if (folded_path.contains(u"/uitzoeken/"_s))
        return 4;
    return 2;
}

// Under "By Artist/ABBA", "ABBA - Waterloo" ranks 0 and "Waterloo - ABBA" ranks 3. Without folder
// segments there is nothing to compare, which gives 1 and so beats a file whose folders match
// neither side, at 2.
int direction_rank(const QString& left, const QString& right, const QStringList& segments) {
    const QString left_key = normalize_priority_text(left);
    const QString right_key = normalize_priority_text(right);
    if (!left_key.isEmpty() && segments.contains(left_key))
        return 0;
    if (segments.isEmpty())
        return 1;
    if (!right_key.isEmpty() && segments.contains(right_key))
        return 3;
    return 2;
}

} // namespace

// The quotes, the colon and the single space after it belong to the pattern, so the stored JSON
// has to be written with that same spacing to be found.
PreviewVersionPatterns get_preview_version_like_patterns() {
    return {u"%\"analyzer_version\": \""_s + LIBRARY_ORGANIZER_ANALYZER_VERSION + u"\"%"_s,
            u"%\"parser_version\": \""_s + LIBRARY_ORGANIZER_PARSER_VERSION + u"\"%"_s};
}

bool CandidatePriorityKey::operator<(const CandidatePriorityKey& other) const {
    // The tied members are compared from left to right, so a later one counts only when all
    // earlier ones are equal. The folded path then settles equal numbers.
    const auto numbers = [](const CandidatePriorityKey& k) {
        return std::tie(k.has_previous_preview, k.source_rank, k.direction_rank, k.weirdness,
                        k.filename_length);
    };
    if (numbers(*this) != numbers(other))
        return numbers(*this) < numbers(other);
    return compare_code_points(folded_path, other.folded_path) < 0;
}

// The parts add up: "Song [12] (3).kar.mid" scores 3 + 2 + 2 = 7, and 47 below an "unknown"
// folder. "Anonymous" and "unknown" share one 40, while "uitzoeken" adds its own.
int candidate_noise_score(const QString& filename, const QString& file_path) {
    static const QRegularExpression bracketed_number = text_regex(u"\\[\\s*\\d{1,5}\\s*\\]"_s);
    static const QRegularExpression parenthesized_number = text_regex(u"\\(\\s*\\d{1,4}\\s*\\)"_s);
    int score = 0;
    if (case_fold(filename).contains(u".kar.mid"_s))
        score += 2;
    if (bracketed_number.match(filename).hasMatch())
        score += 3;
    if (parenthesized_number.match(filename).hasMatch())
        score += 2;
    const QString folded_path = folded_slash_path(file_path);
    if (folded_path.contains(u"/uitzoeken/"_s))
        score += 40;
    if (folded_path.contains(u"/anonymous/"_s) || folded_path.contains(u"/unknown/"_s))
        score += 40;
    return score;
}

QStringList get_by_artist_path_segments(const QString& file_path) {
    const QStringList components = platform_components(file_path);
    QStringList segments;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (case_fold(components[i]) != u"by artist"_s)
            continue;
        // The window of three can reach the file name itself: "By Artist/ABBA/x.mid" yields the
        // folder and "x", which is why MIDI extensions are stripped here.
        for (qsizetype j = i + 1; j < components.size() && j <= i + 3; ++j) {
            const QString segment =
                normalize_priority_text(strip_terminal_midi_extensions_from_stem(components[j]));
            if (!segment.isEmpty())
                segments << segment;
        }
        break;
    }
    return segments;
}

std::pair<QString, QString> filename_candidate_parts(const QString& filename) {
    const QString stem =
        strip_leading_format_noise(strip_terminal_midi_extensions_from_stem(path_stem(filename)));
    // The split needs the stem already free of extensions and format noise; each side is cleaned
    // only afterwards.
    const auto split = split_filename_artist_title_stem(stem);
    if (!split)
        return {};
    return {clean_artist_or_title(clean_lookup_candidate(split->left)),
            clean_artist_or_title(clean_lookup_candidate(split->right))};
}

CandidatePriorityKey candidate_priority_key(const PreviewCandidate& candidate) {
    const QString folded_path = folded_slash_path(candidate.file_path);
    const auto [left, right] = filename_candidate_parts(candidate.filename);
    int weirdness = candidate_noise_score(candidate.filename, candidate.file_path);
    // A poor left side costs twice a poor right one. Both together add 30, still less than one of
    // the 40 point folders.
    if (is_short_or_code_like_candidate(left))
        weirdness += 20;
    if (is_short_or_code_like_candidate(right))
        weirdness += 10;
    // The values are matched to the key's fields by position, and most are plain integers, so a
    // swapped pair would compile and silently change the order.
    return {candidate.has_previous_preview,
            source_rank(folded_path),
            direction_rank(left, right, get_by_artist_path_segments(candidate.file_path)),
            weirdness,
            code_point_length(candidate.filename),
            case_fold(candidate.file_path)};
}

} // namespace vq
