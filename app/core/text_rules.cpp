/*
 * Trims, splits, measures, maps, orders and decodes text, keeping no state between calls.
 * is_strip_space decides what the trimming and splitting functions treat as white space, and
 * WHITESPACE_REGEX_MEMBERS repeats the same set for patterns, so the two must change together.
 * Work that counts characters goes through to_code_points and from_code_points, while case mapping
 * and normalization pass through ICU strings and back.
 */
#include "app/core/text_rules.h"

#include "app/core/errors.h"

#include <QStringDecoder>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vq {

// The ranges are inclusive. U+200B, right after the U+2000 to U+200A range, does not count as
// white space.
bool is_strip_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

namespace {
// All strip-space code points lie in the BMP, so a UTF-16 unit test is exact.
bool unit_is_space(QChar c) {
    return is_strip_space(c.unicode());
}
} // namespace

QString strip(const QString& text) {
    // A text of white space alone is already empty after lstrip, and rstrip then stops at its zero
    // length.
    return rstrip(lstrip(text));
}

QString lstrip(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && unit_is_space(text[i]))
        ++i;
    return text.mid(i);
}

QString rstrip(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && unit_is_space(text[n - 1]))
        --n;
    return text.left(n);
}

QString strip_blanks(const QString& text) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    // Stopping at i keeps the ends from crossing: three blanks give i = 3 and n = 3, hence an
    // empty result.
    while (n > i && text[n - 1] == u' ')
        --n;
    return text.mid(i, n - i);
}

QString strip_chars(const QString& text, QStringView chars) {
    // Compared per UTF-16 unit, so `chars` holds characters of the BMP only.
    qsizetype i = 0, n = text.size();
    while (i < n && chars.contains(text[i]))
        ++i;
    while (n > i && chars.contains(text[n - 1]))
        --n;
    return text.mid(i, n - i);
}

QStringList split_whitespace(const QString& text) {
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && unit_is_space(text[i]))
            ++i;
        qsizetype start = i;
        while (i < n && !unit_is_space(text[i]))
            ++i;
        // Trailing white space leaves start at the end of the text, which must not add an empty
        // part.
        if (i > start)
            parts.append(text.mid(start, i - start));
    }
    return parts;
}

namespace {
// The members of the white-space set, for use inside a regular-expression character class.
const QString WHITESPACE_REGEX_MEMBERS =
    QStringLiteral("\\x{09}-\\x{0D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                   "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}");
} // namespace

QString whitespace_regex_class() {
    return u'[' + WHITESPACE_REGEX_MEMBERS + u']';
}

// Rewrites the pattern before compiling it: outside a class "\s" becomes a class of its own, while
// inside one the bare members are added, so "[\s,]" becomes "[", the members, "," and "]". Nested
// brackets there would change the meaning of the class.
QRegularExpression text_regex(const QString& pattern, bool ignore_case) {
    const QString& space_set = WHITESPACE_REGEX_MEMBERS;
    QString out;
    bool in_class = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // An escape is consumed as a pair, so "\[" and "\]" do not switch in_class, and "\\s"
        // stays an escaped backslash followed by a plain s. A lone backslash at the end is copied
        // as it stands, and the compile check rejects it.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u's') {
                out += in_class ? space_set : u'[' + space_set + u']';
            } else {
                out += c;
                out += next;
            }
            continue;
        }
        if (!in_class && c == u'[') {
            in_class = true;
            out += c;
            // A "]" right after "[" or "[^" is a member, not the end of the class.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']')
                out += pattern[++i];
            continue;
        }
        if (in_class && c == u']')
            in_class = false;
        out += c;
    }
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignore_case)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression regex(out, options);
    // An invalid QRegularExpression would simply match nothing, so the mistake is reported here.
    // The two-argument arg fills both places in one pass, which leaves a "%2" inside the pattern
    // untouched.
    if (!regex.isValid())
        raise_error("ValueError",
                    QStringLiteral("invalid pattern %1: %2").arg(pattern, regex.errorString()));
    return regex;
}

qsizetype code_point_length(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once and an unpaired surrogate also counts as one, in agreement
        // with the size of to_code_points. "a" followed by U+1F600 has three units and length 2.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

std::u32string to_code_points(const QString& text) {
    std::u32string out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // An unpaired surrogate is kept as its own value, so from_code_points restores the same
        // text.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// By hand: QString::fromUcs4 drops a leading U+FEFF.
QString from_code_points(const std::u32string& cps) {
    QString out;
    out.reserve(static_cast<qsizetype>(cps.size()));
    for (const char32_t cp : cps) {
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
    }
    return out;
}

QString code_point_slice(const QString& text, qsizetype start, qsizetype end) {
    const std::u32string cps = to_code_points(text);
    const auto n = static_cast<qsizetype>(cps.size());
    // For five code points, -2 becomes 3, -9 becomes 0 and 8 becomes 5. This holds for the end as
    // well as the start.
    auto clamp = [n](qsizetype v) {
        if (v < 0)
            v += n;
        return std::clamp<qsizetype>(v, 0, n);
    };
    const qsizetype b = clamp(start), e = clamp(end);
    // Crossed or equal bounds give an empty text; this also keeps the length cast below from
    // seeing a negative number.
    if (e <= b)
        return {};
    return from_code_points(cps.substr(static_cast<size_t>(b), static_cast<size_t>(e - b)));
}

QString code_point_left(const QString& text, qsizetype count) {
    // Without the lower bound, a count of -1 would mean "all but the last" instead of nothing.
    return code_point_slice(text, 0, std::max<qsizetype>(count, 0));
}

namespace {
// Copies the units, so the result does not depend on the life of the QString. ICU lengths are
// 32-bit, so the text must have fewer than 2^31 units.
icu::UnicodeString to_icu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}
// The ICU buffer need not end in a zero, so the length is passed along.
QString from_icu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
} // namespace

// QString::toLower knows no context, so a closing capital sigma would become σ instead of ς.
QString to_lower(const QString& text) {
    icu::UnicodeString u = to_icu(text);
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // example, would turn "I" into a dotless i.
    u.toLower(icu::Locale::getRoot());
    return from_icu(u);
}

// The result can be longer than the input, as ß becomes SS, so positions in one text do not carry
// over to the other.
QString to_upper(const QString& text) {
    icu::UnicodeString u = to_icu(text);
    u.toUpper(icu::Locale::getRoot());
    return from_icu(u);
}

QString case_fold(const QString& text) {
    icu::UnicodeString u = to_icu(text);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(u);
}

QString nfkc(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted. The status has to be checked
    // before the pointer is used.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        raise_error("RuntimeError", QStringLiteral("ICU NFKC normalizer unavailable"));
    icu::UnicodeString out = normalizer->normalize(to_icu(text), status);
    if (U_FAILURE(status))
        raise_error("ValueError", QStringLiteral("text cannot be normalized"));
    return from_icu(out);
}

QString replace_lone_surrogates(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Skips the low half of a valid pair, which would otherwise look unpaired on the next
        // round and be replaced.
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

int compare_code_points(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (U+D800-DFFF) encode code points above U+FFFF, which sort after U+E000-FFFF.
        auto key = [](char16_t u) -> int {
            // Moves surrogates to 0xF800-0xFFFF and U+E000-FFFF down to 0xD800-0xF7FF. U+FF01 gets
            // 0xF701 and U+1F600, through its first unit 0xD83D, gets 0xF83D, so U+FF01 sorts
            // first; the raw units would say the opposite.
            return (u >= 0xD800 && u <= 0xDFFF) ? u + 0x2000 : (u >= 0xE000 ? u - 0x800 : u);
        };
        return key(x) < key(y) ? -1 : 1;
    }
    // With equal units so far, the shorter text is a prefix of the other and sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString qs(const std::string& utf8) {
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromStdString(utf8);
    // ConvertInitialBom makes the decoder keep the mark as a character. Invalid bytes are not
    // reported on this path; they become replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::optional<QString> decode_utf8_strict(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error, rather than a remainder kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // decode returns a lazy object, and the conversion runs when it is assigned to a QString. With
    // auto here, hasError would be asked before a byte had been read.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decode_utf8_or_throw(const QByteArray& bytes, const QString& what) {
    auto text = decode_utf8_strict(bytes);
    if (!text)
        raise_error("UnicodeDecodeError", what.isEmpty()
                                              ? QStringLiteral("invalid UTF-8")
                                              : QStringLiteral("invalid UTF-8 in %1").arg(what));
    return *text;
}

} // namespace vq
