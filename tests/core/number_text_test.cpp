/*
 * Checks how numbers become text and how doubles are rounded. Longer lists of cases come from a
 * JSON rule table loaded through table(), while short ones stand inline beside their test. Doubles
 * in the table go through table_double, so a case starts from an exact binary value and not from a
 * decimal approximation.
 */
#include "app/core/number_text.h"
#include "support/core/rule_table.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using namespace vq;
using vq::test::table_text;

namespace {

// Loaded on first use and then shared by the tests that read it.
const Json& table() {
    static const Json loaded = vq::test::load_rule_table(QStringLiteral("number_text.json"));
    return loaded;
}

// The tables hold doubles as exact hexadecimal texts ("0x1.8p+1", "nan", "-inf").
double table_double(const Json& value) {
    // strtod reads hexadecimal floats, "nan" and "-inf" directly: "0x1.8p+1" is 1.5 times 2, so
    // 3.0.
    return std::strtod(value.get<std::string>().c_str(), nullptr);
}

} // namespace

TEST(NumberText, CountsGroupThousandsWithCommas) {
    for (const Json& c : table()["counts"]) {
        const auto value = c["value"].get<std::int64_t>();
        EXPECT_EQ(format_count(value), table_text(c["expected"])) << value;
    }
}

TEST(NumberText, ByteSizesStepAtKibiAndMebibytes) {
    // The unit follows from the byte count before rounding: 1048575 is one byte short of a
    // mebibyte, stays in KB and rounds up to "1024.0 KB". An absent size gives an empty text,
    // unlike a size of zero.
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {std::nullopt, ""},     {0, "0 bytes"},       {1, "1 byte"},
        {1023, "1023 bytes"},   {1024, "1.0 KB"},     {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {5767168, "5.50 MB"},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(format_bytes(size), QString::fromLatin1(expected)) << expected;
}

TEST(NumberText, ByteSizesWithGigabytesStepAtGibibytes) {
    // Gigabytes are the last step, so 5 TiB is written as "5120.00 GB".
    const std::pair<std::int64_t, const char*> cases[] = {
        {500, "500 bytes"},      {1536, "1.5 KB"},        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"}, {1610612736, "1.50 GB"}, {5497558138880, "5120.00 GB"},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(format_bytes_with_gigabytes(size), QString::fromLatin1(expected)) << expected;
}

TEST(NumberText, FixedDecimalsRoundTheExactBinaryValue) {
    for (const Json& c : table()["fixed"]) {
        const int decimals = c["decimals"].get<int>();
        EXPECT_EQ(format_fixed(table_double(c["value"]), decimals), table_text(c["expected"]))
            << c["value"] << " with " << decimals << " decimals";
    }
}

TEST(NumberText, FloatsUseShortestRoundTripDigits) {
    for (const Json& c : table()["floats"]) {
        const double value = table_double(c["value"]);
        EXPECT_EQ(format_float(value), table_text(c["expected"])) << c["value"];
    }
}

TEST(NumberText, DisplayedFloatsDropTheTracesOfBinaryArithmetic) {
    // The expected texts fit 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and
    // shows as "0.3". Whole values keep their ".0" unless they are written with an exponent.
    const std::pair<double, const char*> cases[] = {
        {0.6799999999999999, "0.68"},
        {0.1 + 0.2, "0.3"},
        {0.7 * 3, "2.1"},
        {2.0 / 3, "0.666666666666667"},
        {0.95, "0.95"},
        {1.0, "1.0"},
        {-12.5, "-12.5"},
        {0.0, "0.0"},
        {1e-05, "1e-05"},
        {1.0000000000000002e+16, "1e+16"},
        {123456789.123, "123456789.123"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(format_float_for_display(value), QString::fromLatin1(expected)) << expected;
    EXPECT_EQ(format_float_for_display(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberText, RoundToDecimalsLikePython) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // Rounding goes by the stored binary value. 2.675 is stored slightly below its decimal form
    // and gives 2.67, while 0.005 is stored slightly above and gives 0.01. Exact ties go to the
    // even digit: 0.125 becomes 0.12, 0.375 becomes 0.38 and -2.5 becomes -2.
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
    // EXPECT_EQ allows no tolerance, so the result must be the very double that the expected
    // literal denotes.
    for (const Case& c : cases)
        EXPECT_EQ(round_to_decimals(c.value, c.decimals), c.expected) << c.value;
}
