/*
 * Checks how patterns are adapted before matching, and the trimming of a given character set.
 */
#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "support/core/qt_print.h"

#include <gtest/gtest.h>

using namespace vq;
using namespace Qt::StringLiterals;

TEST(TextRegex, WhiteSpaceMeansTheStripSet) {
    struct Case {
        QString pattern, text;
        bool matches;
    };
    // White space covers U+001C and U+3000 but not U+180E or U+200B, inside character classes too.
    // An escaped backslash followed by s stays literal text, a leading ] belongs to its class, and
    // ß counts as a word character, so "wort" has no boundary before it.
    const Case cases[] = {
        {uR"(^a\sb$)"_s, u"a\u001cb"_s, true},
        {uR"(^a\sb$)"_s, u"a\u3000b"_s, true},
        {uR"(^a\sb$)"_s, u"a\u180eb"_s, false},
        {uR"(^a\sb$)"_s, u"a\u200bb"_s, false},
        {uR"(^[\s.]+$)"_s, u". \u001f\u2029"_s, true},
        {uR"(^[^\s]+$)"_s, u"ab\u001d"_s, false},
        {uR"(^[]\s]+$)"_s, u"] ]"_s, true},
        {uR"(^\\s$)"_s, u"\\s"_s, true},
        {uR"(^\d+$)"_s, u"12\u0663"_s, true},
        {uR"(\bwort\b)"_s, u"ein wortß"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_regex(c.pattern).match(c.text).hasMatch(), c.matches)
            << ss(c.pattern) << " on " << ss(c.text);
    // The second argument turns on matching without regard to case.
    EXPECT_TRUE(text_regex(u"^straße$"_s, true).match(u"STRAßE"_s).hasMatch());
    EXPECT_THROW(text_regex(u"(unclosed"_s), Error);
}

TEST(TextRegex, StripChars) {
    EXPECT_EQ(strip_chars(u"-_. a.b _-"_s, u" ._-"), u"a.b"_s);
    EXPECT_EQ(strip_chars(u"...."_s, u"."), QString());
    EXPECT_EQ(strip_chars(u"\tab\t"_s, u" "), u"\tab\t"_s);
}
