/*
 * Tables of inputs with their exact expected results hold the number helpers to fixed output:
 * grouped digits for counts, and float text and rounding that agree with Python. Each test walks
 * its own table, and no state passes between them.
 */
#include "app/core/number_text.h"

#include <gtest/gtest.h>
#include <limits>

namespace vq {
namespace {

// The minimum int64 has no positive counterpart, so code that negates before grouping would
// overflow on the last row.
TEST(NumberText, FormatCount) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {16777216, "16,777,216"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(format_count(value), QString::fromLatin1(text)) << value;
}

// Expected texts from Python's repr().
TEST(NumberText, FormatFloatLikePython) {
    // The rows sit on both sides of each switch to exponent form: 0.0001 against 1e-05, and 1e15
    // against 1e16.
    const std::pair<double, const char*> cases[] = {
        {1e-05, "1e-05"},   {1.5e16, "1.5e+16"},        {1e16, "1e+16"},
        {1e100, "1e+100"},  {1.2345e-07, "1.2345e-07"}, {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"}, {-2.5e-300, "-2.5e-300"},   {123.0, "123.0"},
        {5e-324, "5e-324"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(format_float(value), QString::fromLatin1(text)) << text;
}

// Expected values from Python's round(value, decimals).
TEST(NumberText, RoundToDecimalsLikePython) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // 2.675 is stored slightly below its decimal text, hence 2.67, while 0.125 and 0.375 are exact
    // ties that go to the even digit.
    const Case cases[] = {
        {2.675, 2, 2.67},
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {1.005, 2, 1.0},
        {0.005, 2, 0.01},
        {123456.785, 2, 123456.79},
        {-2.5, 0, -2.0},
        {60000000.0 / 428571, 2, 140.0},
        {60000000.0 / 0xFFFFFF, 2, 3.58},
        {1.0000000000000002e+16, 2, 1.0000000000000002e+16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_to_decimals(c.value, c.decimals), c.expected) << c.value;
}

} // namespace
} // namespace vq
