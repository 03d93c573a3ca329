/*
 * Compares the text primitives with a JSON rule table: white space, trimming, slicing, case
 * mapping, normalisation, ordering and UTF-8 decoding. Positions and lengths are counted in code
 * points, although the text is held as UTF-16, and many checks exist to keep the two apart. Lone
 * surrogates and byte order marks have hand-written cases. Most failure messages print code
 * points, because many of the characters involved are invisible or look alike.
 */
#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "support/core/rule_table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace vq;
using vq::test::code_points_of;
using vq::test::table_text;

namespace {

// The table is loaded on first use and then shared by the tests in this file.
const Json& table() {
    static const Json loaded = vq::test::load_rule_table(QStringLiteral("text_rules.json"));
    return loaded;
}

QStringList text_list(const Json& values) {
    QStringList out;
    for (const Json& value : values)
        out.append(table_text(value));
    return out;
}

} // namespace

TEST(TextRules, StripSpaceSetIsPythonsWhiteSpace) {
    std::set<char32_t> expected;
    for (const Json& cp : table()["strip_space_set"])
        expected.insert(cp.get<char32_t>());
    std::vector<char32_t> wrong;
    // The loop covers the whole code space, surrogates included, so a character wrongly added to
    // the set is found as surely as one left out.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (is_strip_space(cp) != expected.contains(cp))
            wrong.push_back(cp);
    }
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(wrong.empty()) << "first wrong code point: U+" << std::hex
                               << static_cast<unsigned>(wrong.front());
}

TEST(TextRules, StripSplitAndLength) {
    for (const Json& c : table()["strip"]) {
        const QString text = table_text(c["text"]);
        const std::string where = code_points_of(text);
        EXPECT_EQ(strip(text), table_text(c["strip"])) << where;
        EXPECT_EQ(lstrip(text), table_text(c["lstrip"])) << where;
        EXPECT_EQ(rstrip(text), table_text(c["rstrip"])) << where;
        EXPECT_EQ(strip_blanks(text), table_text(c["strip_blanks"])) << where;
        EXPECT_EQ(split_whitespace(text), text_list(c["split"])) << where;
        EXPECT_EQ(code_point_length(text), c["length"].get<qsizetype>()) << where;
        // Going to code points and back must not lose or alter anything.
        EXPECT_EQ(from_code_points(to_code_points(text)), text) << where;
    }
}

TEST(TextRules, SlicesCountCodePoints) {
    for (const Json& c : table()["slices"]) {
        const QString text = table_text(c["text"]);
        const QString expected = table_text(c["expected"]);
        // A case with "left" gives a count from the start of the text; the others give a start and
        // an end.
        if (c.contains("left")) {
            const auto count = c["left"].get<qsizetype>();
            EXPECT_EQ(code_point_left(text, count), expected) << code_points_of(text) << count;
        } else {
            const auto start = c["start"].get<qsizetype>(), end = c["end"].get<qsizetype>();
            EXPECT_EQ(code_point_slice(text, start, end), expected)
                << code_points_of(text) << " [" << start << ":" << end << "]";
        }
    }
}

TEST(TextRules, LoneSurrogatesCountAsOneCodePointEach) {
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    struct Case {
        QString text;
        qsizetype length;
    };
    // Only a high surrogate directly followed by a low one forms a pair. High, high, low is
    // therefore 2: the first stands alone and the other two combine. Low then high is also 2,
    // since the order is wrong for a pair.
    const Case cases[] = {
        {QString(high), 1},
        {QString(low), 1},
        {QString(high) + u'a', 2},
        {QString(low) + QString(high), 2},
        {QString(high) + QString(low), 1},
        {QString(high) + QString(high) + QString(low), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(code_point_length(c.text), c.length) << code_points_of(c.text);
        EXPECT_EQ(static_cast<qsizetype>(to_code_points(c.text).size()), c.length);
        // A slice over the full length must return lone surrogates unchanged rather than replace
        // them.
        EXPECT_EQ(code_point_slice(c.text, 0, c.length), c.text);
    }
}

TEST(TextRules, FullCaseMappingAndFolding) {
    // Full mappings may change the length of a text, as when ß becomes SS in upper case.
    for (const Json& c : table()["case"]) {
        const QString text = table_text(c["text"]);
        const std::string where = code_points_of(text);
        EXPECT_EQ(code_points_of(to_lower(text)), code_points_of(table_text(c["lower"]))) << where;
        EXPECT_EQ(code_points_of(to_upper(text)), code_points_of(table_text(c["upper"]))) << where;
        EXPECT_EQ(code_points_of(case_fold(text)), code_points_of(table_text(c["casefold"])))
            << where;
    }
}

TEST(TextRules, NormalizationFormKc) {
    for (const Json& c : table()["nfkc"]) {
        const QString text = table_text(c["text"]);
        EXPECT_EQ(code_points_of(nfkc(text)), code_points_of(table_text(c["expected"])))
            << code_points_of(text);
    }
}

TEST(TextRules, SortsByCodePointNotUtf16) {
    for (const Json& group : table()["sort"]) {
        QStringList sorted = text_list(group["input"]);
        // The two orders differ above U+FFFF. U+1F600 is stored starting with the unit D83D, so by
        // UTF-16 units it would sort before U+FF5E, although its code point is higher.
        std::stable_sort(sorted.begin(), sorted.end(), code_point_less);
        const QStringList expected = text_list(group["expected"]);
        EXPECT_EQ(sorted, expected);
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            const int order = compare_code_points(expected[i], expected[i + 1]);
            // Neighbours in the expected order are either equal, giving 0, or ascending, giving
            // exactly -1. The swapped call must give the opposite sign.
            EXPECT_EQ(order, expected[i] == expected[i + 1] ? 0 : -1)
                << code_points_of(expected[i]) << " vs " << code_points_of(expected[i + 1]);
            EXPECT_EQ(compare_code_points(expected[i + 1], expected[i]), -order);
        }
    }
}

TEST(TextRules, StrictUtf8Decoding) {
    for (const Json& c : table()["utf8"]) {
        const std::string hex = c["bytes"].get<std::string>();
        const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
        const std::optional<QString> text = decode_utf8_strict(bytes);
        // A null text marks bytes that are not valid UTF-8. The optional form returns nothing for
        // them, and the throwing form must name the source it was given.
        if (c["text"].is_null()) {
            // The dereference runs only if the expectation fails, which is when a value exists.
            EXPECT_FALSE(text) << hex << " decoded to " << code_points_of(*text);
            try {
                decode_utf8_or_throw(bytes, QStringLiteral("sample.txt"));
                ADD_FAILURE() << hex << " did not throw";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), "UnicodeDecodeError");
                EXPECT_TRUE(e.message().contains(QStringLiteral("sample.txt")));
            }
        } else {
            ASSERT_TRUE(text) << hex << " was refused";
            EXPECT_EQ(code_points_of(*text), code_points_of(table_text(c["text"]))) << hex;
            EXPECT_EQ(decode_utf8_or_throw(bytes), *text);
        }
    }
}

TEST(TextRules, Utf8TextsKeepALeadingByteOrderMark) {
    const QString bom(QChar(char16_t(0xFEFF)));
    struct Case {
        std::string utf8;
        QString text;
    };
    // The bytes EF BB BF encode U+FEFF. Two of them followed by x must give three characters, so
    // not even the first is swallowed as a signature.
    const Case cases[] = {
        {"\xEF\xBB\xBF", bom},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", bom + bom + u'x'},
        {"x\xEF\xBB\xBF", u'x' + bom},
        {"\xC3\xA9", QStringLiteral("\u00e9")},
        {"", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs(c.utf8), c.text) << code_points_of(c.text);
}
