#pragma once

#include <QString>

// One safe component of a file or folder name from any text (an artist name, a song title).
// Pure functions: no file-system access, no state, no locale.
namespace vq {

inline const QString UNKNOWN_COMPONENT = QStringLiteral("Unknown");

// The steps below in order; the result is never empty (the fallback when nothing is left),
// has no character that a file system forbids, no two blanks in a row, and does not start or
// end with a blank, full stop, hyphen-minus or low line. A null `value` counts as empty; unpaired
// surrogates become U+FFFD first.
QString normalize_filesystem_component(const QString& value,
                                       const QString& fallback = UNKNOWN_COMPONENT);

// The single steps expect valid UTF-16.
// NFKC: full-width letters, special blanks, the ellipsis, primes and fractions in plain form.
QString normalize_unicode_width(const QString& text);
// Curly quotes to apostrophes (or nothing, for double quotes), dashes to hyphen-minus, odd
// blanks and stars to a blank.
QString normalize_common_punctuation(const QString& text);
// Each of < > : " / \ | ? * and U+0000-U+001F becomes one blank.
QString replace_invalid_filesystem_characters(const QString& text);
// Four or more full stops become three, runs of two or more dashes " - ", white space one
// blank; white space at both ends removed.
QString normalize_spacing(const QString& text);
// Removes blanks, full stops, hyphen-minus and low lines from both ends.
QString strip_unsafe_edges(const QString& text);

} // namespace vq
