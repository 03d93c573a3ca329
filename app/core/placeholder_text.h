#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

// The "{name}" placeholder grammar of interface texts: "{{" and "}}" stand for one brace; a
// replacement field is "{", a field name, optionally "!" and one conversion character,
// optionally ":" and a format specification, and "}".
namespace vq {

struct PlaceholderField {
    QString field_name; // as written, attribute and index parts included
    std::optional<char32_t> conversion;
    QString format_spec; // nested fields kept as written
};

// Literal text (doubled braces already made single) followed by at most one field.
struct PlaceholderPiece {
    QString literal;
    std::optional<PlaceholderField> field;
};

// The names set of a malformed text.
inline constexpr QStringView INVALID_FORMAT_MARKER = u"<invalid-format-string>";

// Throws Error("ValueError") describing the first fault when the text is malformed.
std::vector<PlaceholderPiece> parse_placeholder_text(const QString& text);
bool is_well_formed_placeholder_text(const QString& text);

// The field name trimmed, then cut before the first "." and the first "[".
QString placeholder_name(const QString& field_name);
// The placeholder names of a text, sorted by code point without repeats (empty names left out),
// or only INVALID_FORMAT_MARKER when the text is malformed.
QStringList extract_placeholders(const QString& text);

// Fills every field from the value of its placeholder name and makes doubled braces single.
// Conversions and format specifications are accepted and ignored: the value is written as
// placeholder_value_text. A specification of two forms, "one|other", writes instead the first
// form when the value is 1 and the second otherwise, so that words agree with a count:
// "{count} {count:file|files}". Throws Error("KeyError") for a value that was not given and
// Error("ValueError") for a malformed text, a field without a name or an attribute or index
// lookup.
QString fill_placeholders(const QString& text, const QVariantMap& values);

// A named value as text: whole numbers in plain decimal, floating point in the shortest
// round-trip form, everything else through QVariant::toString.
QString placeholder_value_text(const QVariant& value);

} // namespace vq
