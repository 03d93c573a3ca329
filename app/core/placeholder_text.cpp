/*
 * Parses text with {name} fields into pieces, each a run of literal text and the field after it,
 * if one follows, and fills or lists those fields. Malformed text throws ValueError; the check and
 * the name listing catch that, while filling lets it through. Filling and listing share one rule
 * for the bare name, but filling refuses the attribute and index lookups that listing cuts down to
 * their first part.
 */
#include "app/core/placeholder_text.h"

#include "app/core/errors.h"
#include "app/core/number_text.h"
#include "app/core/text_rules.h"

#include <algorithm>
#include <string>

namespace vq {

namespace {

[[noreturn]] void malformed(const char* description) {
    raise_error("ValueError", QString::fromLatin1(description));
}

QString text_of(const std::u32string& cps, size_t begin, size_t end) {
    return from_code_points(cps.substr(begin, end - begin));
}

// Reads one field; `i` points just past its opening brace and ends just past its closing one.
PlaceholderField parse_field(const std::u32string& s, size_t& i) {
    const size_t n = s.size();
    const size_t name_begin = i;
    char32_t c = 0;
    while (i < n) {
        c = s[i++];
        if (c == U'{')
            malformed("unexpected '{' in field name");
        if (c == U'[') {
            // An index may hold any character up to its "]".
            while (i < n && s[i] != U']')
                ++i;
            // The closing bracket is left for the outer loop, which reads it as an ordinary
            // character. In {a[}]} the inner brace therefore stays part of the name a[}].
            continue;
        }
        if (c == U'}' || c == U':' || c == U'!')
            break;
    }
    PlaceholderField field;
    // c still holds the last character read, so any other value here means the text ran out before
    // a terminator.
    if (c != U'}' && c != U':' && c != U'!')
        malformed("expected '}' before end of string");
    field.field_name = text_of(s, name_begin, i - 1);
    if (c == U'}')
        return field;
    if (c == U'!') {
        if (i >= n)
            malformed("end of string while looking for conversion specifier");
        field.conversion = s[i++];
        // When the text ends right after the conversion, as in {a!r, the specification loop below
        // has nothing to read and the unmatched brace is reported.
        if (i < n) {
            c = s[i++];
            if (c == U'}')
                return field;
            if (c != U':')
                malformed("expected ':' after conversion specifier");
        }
    }
    // The format specification may itself hold fields: count braces to find its end.
    const size_t spec_begin = i;
    // Starts at 1 for the field's own brace. In {n:{w}} it goes 2, 1, 0, and the specification is
    // kept as the unparsed text {w}.
    int depth = 1;
    while (i < n) {
        c = s[i++];
        if (c == U'{') {
            ++depth;
        } else if (c == U'}' && --depth == 0) {
            field.format_spec = text_of(s, spec_begin, i - 1);
            return field;
        }
    }
    malformed("unmatched '{' in format spec");
}

} // namespace

std::vector<PlaceholderPiece> parse_placeholder_text(const QString& text) {
    const std::u32string s = to_code_points(text);
    const size_t n = s.size();
    std::vector<PlaceholderPiece> pieces;
    std::u32string literal;
    size_t i = 0;
    while (i < n) {
        const char32_t c = s[i++];
        if (c != U'{' && c != U'}') {
            literal += c;
            continue;
        }
        // A doubled brace stands for one literal brace, so {{x}} adds {x} to the literal and makes
        // no field.
        if (i < n && s[i] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c == U'}')
            malformed("Single '}' encountered in format string");
        if (i >= n)
            malformed("Single '{' encountered in format string");
        PlaceholderField field = parse_field(s, i);
        pieces.push_back({from_code_points(literal), std::move(field)});
        literal.clear();
    }
    // Text after the last field gets a piece without a field; empty input gives no pieces.
    if (!literal.empty())
        pieces.push_back({from_code_points(literal), std::nullopt});
    return pieces;
}

bool is_well_formed_placeholder_text(const QString& text) {
    try {
        parse_placeholder_text(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

QString placeholder_name(const QString& field_name) {
    const QString trimmed = strip(field_name);
    qsizetype cut = trimmed.size();
    // Both stops are tried and the earlier one wins: a[0].b is cut at the bracket, giving a.
    for (QChar stop : {u'.', u'['}) {
        const qsizetype at = trimmed.indexOf(stop);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return trimmed.left(cut);
}

QStringList extract_placeholders(const QString& text) {
    std::vector<PlaceholderPiece> pieces;
    try {
        pieces = parse_placeholder_text(text);
    } catch (const Error&) {
        return {INVALID_FORMAT_MARKER.toString()};
    }
    QStringList names;
    for (const PlaceholderPiece& piece : pieces) {
        if (!piece.field)
            continue;
        const QString name = placeholder_name(piece.field->field_name);
        if (!name.isEmpty())
            names.append(name);
    }
    // std::unique drops only adjacent duplicates, so the names must be sorted first.
    std::sort(names.begin(), names.end(), code_point_less);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString fill_placeholders(const QString& text, const QVariantMap& values) {
    QString filled;
    for (const PlaceholderPiece& piece : parse_placeholder_text(text)) {
        filled += piece.literal;
        if (!piece.field)
            continue;
        const QString& field_name = piece.field->field_name;
        const QString name = placeholder_name(field_name);
        if (name.isEmpty())
            raise_error("ValueError", QStringLiteral("replacement field without a name"));
        // The name ends at the first dot or bracket, so a difference means a lookup was written:
        // a.b gives a.
        if (name != strip(field_name))
            raise_error("ValueError",
                        QStringLiteral("attribute and index lookups are not supported: '%1'")
                            .arg(field_name));
        const auto value = values.constFind(name);
        if (value == values.constEnd())
            raise_error("KeyError", QStringLiteral("no value named '%1'").arg(name));
        const QString value_text = placeholder_value_text(*value);
        const QString& spec = piece.field->format_spec;
        // A specification with a bar holds two texts: {n:file|files} gives file when the value
        // text is exactly 1 and files otherwise. A double 1.0 reads as 1.0 and so takes the
        // second. Without a bar the specification has no effect.
        const qsizetype bar = spec.indexOf(u'|');
        if (bar < 0)
            filled += value_text;
        else
            filled += value_text == QLatin1String("1") ? spec.left(bar) : spec.mid(bar + 1);
    }
    return filled;
}

QString placeholder_value_text(const QVariant& value) {
    const int type = value.metaType().id();
    // QVariant's own text for the double 2.0 is 2; format_float keeps it as 2.0.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return format_float(value.toDouble());
    return value.toString();
}

} // namespace vq
