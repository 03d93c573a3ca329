#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// The one set of text rules: white space, code-point lengths, case mapping and ordering.
namespace vq {

// The white-space set that "strip" removes and "split" splits on.
bool is_strip_space(char32_t cp);

QString strip(const QString& text);
QString lstrip(const QString& text);
QString rstrip(const QString& text);
// Removes only U+0020 blanks.
QString strip_blanks(const QString& text);
// Removes every character of `chars` from both ends (the characters, not a sequence).
QString strip_chars(const QString& text, QStringView chars);
// Splits on runs of white space; no empty parts.
QStringList split_whitespace(const QString& text);
// The same white-space set as a regular-expression character class ("[...]"): patterns use it
// where PCRE's own \s would differ (it misses U+001C-001F and takes U+180E).
QString whitespace_regex_class();

// Compiles a pattern once per call site (keep the result in a static). "\s" in it means the
// strip set above, also inside a character class (PCRE's own \s differs at U+001C-001F);
// \d, \w and \b follow Unicode properties.
QRegularExpression text_regex(const QString& pattern, bool ignore_case = false);

// Code points, not UTF-16 units.
qsizetype code_point_length(const QString& text);
std::u32string to_code_points(const QString& text);
QString from_code_points(const std::u32string& cps);
// Slice by code points; negative start counts from the end, like a Python slice.
QString code_point_slice(const QString& text, qsizetype start, qsizetype end);
QString code_point_left(const QString& text, qsizetype count);

// Full Unicode mappings through ICU's root locale: lower (with the final-sigma rule), upper, and
// full case folding (ß -> ss).
QString to_lower(const QString& text);
QString to_upper(const QString& text);
QString case_fold(const QString& text);
// Unicode normalization form KC (ICU).
QString nfkc(const QString& text);

// Unpaired UTF-16 surrogates become U+FFFD, so that regular expressions (which refuse invalid
// UTF-16 and then match nothing) and encoders see valid text.
QString replace_lone_surrogates(const QString& text);

// Code-point order (equals UTF-8 byte order); negative, zero or positive.
int compare_code_points(const QString& a, const QString& b);
inline bool code_point_less(const QString& a, const QString& b) {
    return compare_code_points(a, b) < 0;
}

// Strict UTF-8: nullopt on any invalid sequence, never a replacement character.
std::optional<QString> decode_utf8_strict(const QByteArray& bytes);
// Throws vq::Error("UnicodeDecodeError") on invalid bytes.
QString decode_utf8_or_throw(const QByteArray& bytes, const QString& what = {});

// UTF-8 to QString keeping a leading U+FEFF (QString::fromUtf8 drops it).
QString qs(const std::string& utf8);
inline std::string ss(const QString& text) {
    return text.toStdString();
}

} // namespace vq
