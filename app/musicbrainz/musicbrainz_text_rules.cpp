/*
 * Turns artist and title texts into two kinds of form: lookup forms, which stay readable and are
 * sent as queries, and compare keys, which drop case, punctuation and spacing differences so that
 * variant spellings meet. Each compare key is built on top of its lookup form, so a change to a
 * lookup rule also changes the keys. The variant generator combines the artist helpers into an
 * ordered list of spellings to search for.
 */
#include "app/musicbrainz/musicbrainz_text_rules.h"

#include "app/core/text_rules.h"
#include "app/musicbrainz/sequence_matcher.h"

#include <QRegularExpression>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

bool is_name_letter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
}

// Has no upper case range, so the text must be lowered before its characters are filtered.
bool is_artist_key_character(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= 0xE0 && u <= 0xFF);
}

// Artist compare key -> usual written form of performers whose names are often run together.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 6> KNOWN_COMPACT_ARTIST_NAMES{{
    {u"bonjovi", u"Bon Jovi"},
    {u"depechemode", u"Depeche Mode"},
    {u"duranduran", u"Duran Duran"},
    {u"fleetwoodmac", u"Fleetwood Mac"},
    {u"pinkfloyd", u"Pink Floyd"},
    {u"simplyred", u"Simply Red"},
}};

} // namespace

QString normalize_spaces(const QString& text) {
    // Most texts are normal already: single blanks between words and none at the ends.
    bool after_space = true;
    // The flag after_space starts as true so that a leading blank is caught like a doubled one.
    bool normal = true;
    for (const QChar c : text) {
        const bool space = is_strip_space(c.unicode());
        if (space && (after_space || c != u' ')) {
            normal = false;
            break;
        }
        after_space = space;
    }
    // If after_space is still true at the end, the text has a trailing blank and must be rebuilt.
    if (normal && (text.isEmpty() || !after_space))
        return text;
    return split_whitespace(text).join(u' ');
}

QString strip_edge_punctuation(const QString& text) {
    return strip_chars(text, u" ._-");
}

QString title_case_if_all_capitals(const QString& text) {
    bool has_letter = false;
    for (const QChar c : text) {
        if (!is_name_letter(c))
            continue;
        // One lower case letter is enough to show that the text has its own casing, which is kept.
        if (c.isLower())
            return text;
        has_letter = true;
    }
    if (!has_letter || code_point_length(text) <= 3)
        return text;
    QString out = text;
    // Any character that is not a letter ends a run, so "AC/DC LIVE" becomes "Ac/Dc Live".
    bool in_run = false;
    for (QChar& c : out) {
        const bool letter = is_name_letter(c);
        if (letter)
            c = in_run ? c.toLower() : c.toUpper();
        in_run = letter;
    }
    return out;
}

QString normalize_artist_for_lookup(const QString& text) {
    // The second pass is needed because replaced underscores can leave new double or outer blanks:
    // "_A_ B" becomes " A  B" and then "A B".
    return normalize_spaces(normalize_spaces(text).replace(u'_', u' '));
}

QString normalize_artist_for_compare(const QString& text) {
    const QString lowered = to_lower(normalize_artist_for_lookup(text)).replace(u'&', u"and"_s);
    QString key;
    key.reserve(lowered.size());
    for (const QChar c : lowered) {
        if (is_artist_key_character(c))
            key += c;
    }
    // The length is tested with "the" still in place: "The Who" gives "thewho", 6 characters, and
    // becomes "who", but "The XX" gives "thexx", 5 characters, and stays.
    if (key.startsWith(u"the"_s) && key.size() > 5)
        key.remove(0, 3);
    return key;
}

double similarity_ratio(const QString& left, const QString& right) {
    return sequence_match_ratio(normalize_artist_for_compare(left),
                                normalize_artist_for_compare(right));
}

QString normalize_recording_title_for_lookup(const QString& text) {
    static const QRegularExpression trailing_number = text_regex(QStringLiteral(R"(\[\d+\]\s*$)"));
    // The number goes before the edges are stripped, so that punctuation in front of it is
    // reached: "Hello_ [3]" becomes "Hello_" and then "Hello".
    const QString without_number = normalize_spaces(text).remove(trailing_number);
    return strip_edge_punctuation(normalize_spaces(without_number));
}

QString normalize_recording_title_for_compare(const QString& text) {
    static const QRegularExpression other_characters(QStringLiteral("[^a-z0-9]+"));
    // The blanks around "and" keep words apart, so "Rock&Roll" and "Rock & Roll" both give "rock
    // and roll". Accented letters are not kept here, unlike in the artist key: "Café" gives "caf".
    QString key = to_lower(normalize_recording_title_for_lookup(text)).replace(u'&', u" and "_s);
    return normalize_spaces(key.replace(other_characters, QStringLiteral(" ")));
}

QString build_recording_lookup_key(const QString& artist_name, const QString& title,
                                   const std::optional<QString>& musicbrainz_artist_id) {
    const QString artist_id =
        musicbrainz_artist_id ? to_lower(strip(*musicbrainz_artist_id)) : QString();
    // An id that is empty after trimming counts as none, and the artist key takes its place.
    const QString artist_part =
        artist_id.isEmpty() ? normalize_artist_for_compare(artist_name) : artist_id;
    return artist_part + u"::"_s + normalize_recording_title_for_compare(title);
}

QString split_digit_letter_boundaries(const QString& text) {
    // Both alternatives match an empty position, so blanks are inserted and no character is lost:
    // "Blink182" becomes "Blink 182".
    static const QRegularExpression boundary = text_regex(
        QStringLiteral(R"((?<=\d)(?=[A-Za-z\x{C0}-\x{FF}])|(?<=[A-Za-z\x{C0}-\x{FF}])(?=\d))"));
    return normalize_spaces(QString(text).replace(boundary, QStringLiteral(" ")));
}

QString split_known_compact_artist_names(const QString& text) {
    const QString key = normalize_artist_for_compare(text);
    // Comparing keys lets "BONJOVI" and "bon_jovi" both find "Bon Jovi".
    for (const auto& [compact, written] : KNOWN_COMPACT_ARTIST_NAMES) {
        if (key == QStringView(compact))
            return QString::fromUtf16(written);
    }
    return text;
}

QStringList generate_artist_query_variants(const QString& artist_name) {
    const QString base = normalize_artist_for_lookup(artist_name);
    // The text closest to the input comes first; helpers that change nothing add duplicates, which
    // are dropped below.
    QStringList candidates{base, split_digit_letter_boundaries(base),
                           split_known_compact_artist_names(base)};
    if (!base.isEmpty() && !case_fold(base).startsWith(u"the "_s))
        candidates.append(u"The "_s + base);
    candidates.append(title_case_if_all_capitals(base));
    if (base.contains(u' '))
        candidates.append(QString(base).remove(u' '));

    QStringList variants;
    for (const QString& candidate : candidates) {
        const QString variant = normalize_artist_for_lookup(candidate);
        // The comparison is case-sensitive, so a recased form counts as new: "ABBA" yields "ABBA",
        // "The ABBA" and "Abba".
        if (!variant.isEmpty() && !variants.contains(variant))
            variants.append(variant);
    }
    return variants;
}

} // namespace vq
