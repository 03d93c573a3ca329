/*
 * Writes JSON trees through one recursive writer and parses bytes into trees. The public writers
 * differ in the Style they pass to write_value and in the final line feed. parse_json checks the
 * encoding, then the nesting, and only then lets the library build a tree, so a tree it returns is
 * shallow enough for the recursive writer too.
 */
#include "app/core/json_text.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/number_text.h"
#include "app/core/text_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vq {

namespace {

void write_string(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void write_number(std::string& out, const Json& value) {
    // True for signed and unsigned integers alike. They skip the double below, which cannot hold
    // every integer above 2^53 exactly.
    if (value.is_number_integer()) {
        out += value.dump();
        return;
    }
    const double d = value.get<double>();
    // NaN and the infinities are handled before format_float, which would spell them "nan" and
    // "inf".
    if (std::isnan(d))
        out += "NaN";
    else if (std::isinf(d))
        out += d > 0 ? "Infinity" : "-Infinity";
    else
        out += format_float(d).toStdString();
}

bool utf8_key_less(const std::string& a, const std::string& b) {
    // Byte order of UTF-8 equals code-point order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Where plain char is signed, bytes from 0x80 up would otherwise sort before ASCII.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

struct Style {
    int indent; // < 0: one line
    bool sort_keys;
};

// `depth` is the level of the value's own closing bracket, and its items stand one level deeper.
// With indent 4, the items of an object at depth 1 start after 8 spaces and its closing brace
// after 4.
void write_value(std::string& out, const Json& value, const Style& style, int depth) {
    // Call this only when the indent is not negative: a negative product would turn into a huge
    // size_t.
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<size_t>(style.indent * level), ' ');
    };
    // With an indent, a line break follows the comma, so a space there would trail at the end of
    // the line.
    const char* item_separator = style.indent < 0 ? ", " : ",";
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        // Pointers into the tree avoid copying subtrees, and sorting them leaves the insertion
        // order of `value` itself untouched.
        std::vector<std::pair<const std::string*, const Json*>> items;
        for (auto it = value.begin(); it != value.end(); ++it)
            items.emplace_back(&it.key(), &it.value());
        if (style.sort_keys)
            std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) {
                return utf8_key_less(*x.first, *y.first);
            });
        out += '{';
        bool first = true;
        for (const auto& [key, item] : items) {
            if (!first)
                out += item_separator;
            first = false;
            if (style.indent >= 0)
                newline(depth + 1);
            write_string(out, *key);
            out += ": ";
            write_value(out, *item, style, depth + 1);
        }
        if (style.indent >= 0)
            newline(depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += item_separator;
            first = false;
            if (style.indent >= 0)
                newline(depth + 1);
            write_value(out, item, style, depth + 1);
        }
        if (style.indent >= 0)
            newline(depth);
        out += ']';
        return;
    }
    case Json::value_t::string:
        write_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        return;
    case Json::value_t::binary:
        raise_error("TypeError", QStringLiteral("binary values cannot be written as JSON"));
    // Only the signed, unsigned and floating-point number types are left here.
    default:
        write_number(out, value);
    }
}

} // namespace

// Because keys are sorted at every level, objects that differ only in insertion order give the
// same text.
std::string json_stored(const Json& value) {
    std::string out;
    write_value(out, value, Style{-1, true}, 0);
    return out;
}

std::string json_pretty(const Json& value) {
    std::string out;
    write_value(out, value, Style{4, false}, 0);
    out += '\n';
    return out;
}

std::string json_raw(const Json& value) {
    std::string out;
    write_value(out, value, Style{2, false}, 0);
    return out;
}

bool is_truthy(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // The conversion is enough for integers too, since no nonzero integer rounds to 0.0. NaN
        // compares unequal to zero and so counts as true.
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::binary:
        return !value.get_binary().empty();
    case Json::value_t::object:
    case Json::value_t::array:
        return !value.empty();
    }
    return true;
}

// Strings come out without quotes or escapes, so the text "1" and the number 1 read the same here.
QString json_value_text(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return json_string(value);
    return QString::fromStdString(json_stored(value));
}

namespace {

// Whether arrays and objects nest deeper than `limit` anywhere (brackets inside strings do not
// count). Decides before parsing, since deep trees overflow the stack in the parser and writers.
bool nests_deeper_than(const QByteArray& bytes, int limit) {
    // "[[1]]" reaches depth 2, so it passes a limit of 2 and fails a limit of 1. Closing brackets
    // are not matched to their openers and may take the depth below zero; the parser rejects such
    // text afterwards.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and an escaped backslash does not escape the quote after it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parse_json(const QByteArray& bytes, const QString& what) {
    // Valid UTF-8 also suits the byte scan that follows: the bytes of a multi-byte character are
    // all 0x80 or above and cannot be mistaken for a quote or bracket.
    if (!decode_utf8_strict(bytes))
        raise_error("ValueError", what.isEmpty() ? QStringLiteral("invalid UTF-8 in JSON text")
                                                 : QStringLiteral("invalid UTF-8 in %1").arg(what));
    if (nests_deeper_than(bytes, MAX_JSON_NESTING))
        raise_error("ValueError",
                    (what.isEmpty() ? QStringLiteral("JSON text") : what) +
                        QStringLiteral(" nests deeper than %1 levels").arg(MAX_JSON_NESTING));
    try {
        // The explicit end pointer keeps a zero byte in the data from ending the text early.
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& e) {
        // parse_error, and out_of_range for a number too large for a double ("1e999")
        raise_error("ValueError", (what.isEmpty() ? QString() : what + QStringLiteral(": ")) +
                                      QString::fromUtf8(e.what()));
    }
}

// The path doubles as the name of the source in parse errors.
Json read_json_file(const QString& path, qint64 max_bytes) {
    return parse_json(read_regular_file(path, max_bytes), path);
}

} // namespace vq
