/*
 * Turns free text into a file or folder name by passing it through a fixed chain of small text
 * steps. Characters are first reduced to plain forms, then forbidden ones are blanked, then
 * spacing is tidied and the ends trimmed. The order matters, since each step may produce
 * characters that a later one has to handle.
 */
#include "app/source/safe_filesystem_names.h"

#include "app/core/text_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace vq {

namespace {

// The replacement is a string because one character may become nothing, one character or three, as
// the ellipsis does.
struct Translation {
    char16_t from;
    const char16_t* to;
};

// Every character here lies in the Basic Multilingual Plane, so UTF-16 units can be matched.
constexpr Translation PUNCTUATION_TRANSLATION[] = {
    {u'\u2018', u"'"}, {u'\u2019', u"'"}, {u'\u201A', u"'"}, {u'\u201B', u"'"},   {u'\u2032', u"'"},
    {u'\u02BC', u"'"}, {u'\u201C', u""},  {u'\u201D', u""},  {u'\u201E', u""},    {u'\u201F', u""},
    {u'\u2033', u""},  {u'\u2010', u"-"}, {u'\u2011', u"-"}, {u'\u2012', u"-"},   {u'\u2013', u"-"},
    {u'\u2014', u"-"}, {u'\u2015', u"-"}, {u'\u2212', u"-"}, {u'\u2026', u"..."}, {u'\u00A0', u" "},
    {u'\u2007', u" "}, {u'\u202F', u" "}, {u'\u2605', u" "}, {u'\u272E', u" "},   {u'\u2736', u" "},
    {u'\u2044', u" "},
};

const QRegularExpression
    INVALID_FILESYSTEM_CHAR_PATTERN(QStringLiteral("[<>:\"/\\\\|?*\\x{00}-\\x{1F}]"));
const QRegularExpression MULTIPLE_DOTS_PATTERN(QStringLiteral("\\.{4,}"));
// White space around and between the dashes belongs to the match, so "A--B" and "A - - B" both
// become "A - B", while the single hyphen in "A-B" is untouched.
const QRegularExpression
    MULTIPLE_DASHES_PATTERN(QStringLiteral("%1*-%1*-+%1*").arg(whitespace_regex_class()));
const QRegularExpression MULTIPLE_SPACES_PATTERN(whitespace_regex_class() + u'+');

bool is_unsafe_edge(QChar c) {
    return c == u' ' || c == u'.' || c == u'-' || c == u'_';
}

} // namespace

QString normalize_unicode_width(const QString& text) {
    return nfkc(text);
}

QString normalize_common_punctuation(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto* entry =
            std::find_if(std::begin(PUNCTUATION_TRANSLATION), std::end(PUNCTUATION_TRANSLATION),
                         [c](const Translation& t) { return t.from == c.unicode(); });
        if (entry == std::end(PUNCTUATION_TRANSLATION))
            out += c;
        else
            out += QString::fromUtf16(entry->to);
    }
    return out;
}

QString replace_invalid_filesystem_characters(const QString& text) {
    return QString(text).replace(INVALID_FILESYSTEM_CHAR_PATTERN, QStringLiteral(" "));
}

// Blanks are collapsed last, after the dash step has put in its own.
QString normalize_spacing(const QString& text) {
    QString out = text;
    out.replace(MULTIPLE_DOTS_PATTERN, QStringLiteral("..."));
    out.replace(MULTIPLE_DASHES_PATTERN, QStringLiteral(" - "));
    out.replace(MULTIPLE_SPACES_PATTERN, QStringLiteral(" "));
    return strip(out);
}

QString strip_unsafe_edges(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && is_unsafe_edge(text[begin]))
        ++begin;
    while (end > begin && is_unsafe_edge(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString normalize_filesystem_component(const QString& value, const QString& fallback) {
    // Lone surrogates would make every pattern below match nothing.
    QString text = strip(replace_lone_surrogates(value));
    // Must run before the forbidden characters are replaced: NFKC turns a full-width colon or
    // slash into the plain one, which would otherwise stay in the name.
    text = normalize_unicode_width(text);
    text = normalize_common_punctuation(text);
    text = replace_invalid_filesystem_characters(text);
    text = normalize_spacing(text);
    text = strip_unsafe_edges(text);
    // Text such as "..." is trimmed to nothing and ends here. The fallback is returned as given,
    // without passing through the steps.
    return text.isEmpty() ? fallback : text;
}

} // namespace vq
