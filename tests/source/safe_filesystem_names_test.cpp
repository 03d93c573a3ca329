/*
 * Tests how any text is turned into a usable file or folder name. The work is a chain in which
 * each step takes the result of the one before: outer blanks, Unicode width, punctuation,
 * forbidden characters, spacing, then unsafe edges, with a fallback when nothing is left. The
 * tests check the whole chain on chosen inputs, each step against a table made with Python, and
 * general properties of the result on random input. The last test checks the white-space class
 * used in patterns against is_strip_space.
 */
#include "app/core/json_text.h"
#include "app/core/text_rules.h"
#include "app/source/safe_filesystem_names.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

namespace vq {
namespace {

// Blank input, and input made only of edge characters such as "..." or "-_-", leaves nothing and
// gives the default fallback. QString() and "" both appear because Qt tells a null string from an
// empty one.
TEST(SafeFilesystemNames, EdgeCases) {
    struct Case {
        QString input;
        QString expected;
    };
    // Doubled hyphens become a spaced one, while a single long dash becomes a plain hyphen and
    // keeps its surroundings. Four dots shrink to three, and three spaced hyphens lose just one.
    // The half sign has the compatibility form 1, fraction slash, 2, and the slash ends as a
    // space, giving "1 2". The double prime splits into two primes, hence two apostrophes.
    const Case cases[] = {
        {QString(), QStringLiteral("Unknown")},
        {QStringLiteral(""), QStringLiteral("Unknown")},
        {QStringLiteral("   "), QStringLiteral("Unknown")},
        {QStringLiteral("..."), QStringLiteral("Unknown")},
        {QStringLiteral("-_-"), QStringLiteral("Unknown")},
        {QStringLiteral(" Up/Down "), QStringLiteral("Up Down")},
        {QStringLiteral("It\u2019s Late"), QStringLiteral("It's Late")},
        {QStringLiteral("\u201cHello\u201d"), QStringLiteral("Hello")},
        {QStringLiteral("Song\u2026"), QStringLiteral("Song")},
        {QStringLiteral("A....B"), QStringLiteral("A...B")},
        {QStringLiteral("Rock--Roll"), QStringLiteral("Rock - Roll")},
        {QStringLiteral("Rock -- Roll"), QStringLiteral("Rock - Roll")},
        {QStringLiteral("Rock\u2010\u2010Roll"), QStringLiteral("Rock - Roll")},
        {QStringLiteral("Rock\u2014Roll"), QStringLiteral("Rock-Roll")},
        {QStringLiteral("Rock \u2014 Roll"), QStringLiteral("Rock - Roll")},
        {QStringLiteral("a - - - b"), QStringLiteral("a - - b")},
        {QStringLiteral("_Intro_"), QStringLiteral("Intro")},
        {QStringLiteral("What?"), QStringLiteral("What")},
        {QStringLiteral("a:b"), QStringLiteral("a b")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QStringLiteral("Part 2."), QStringLiteral("Part 2")},
        {QStringLiteral("\u00bd"), QStringLiteral("1 2")},
        {QStringLiteral("x\u2033"), QStringLiteral("x''")},
        {QStringLiteral("\uff21\uff22\uff23"), QStringLiteral("ABC")},
        {QStringLiteral("x-_-y"), QStringLiteral("x-_-y")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_filesystem_component(c.input), c.expected) << c.input.toStdString();
}

TEST(SafeFilesystemNames, FallbackIsTheCallersChoice) {
    EXPECT_EQ(
        normalize_filesystem_component(QStringLiteral(" ._- "), QStringLiteral("Unknown Artist")),
        QStringLiteral("Unknown Artist"));
    // The fallback is returned as given, even when it would not pass the rule itself.
    EXPECT_EQ(normalize_filesystem_component(QString(), QStringLiteral("_x_")),
              QStringLiteral("_x_"));
}

// Every step against Python's str.strip, unicodedata, str.translate and re on the same inputs.
TEST(SafeFilesystemNames, StepsMatchPythonTable) {
    const Json cases =
        read_json_file(QStringLiteral(VQ_TEST_DATA_DIR "/safe_names/safe_name_cases.json"));
    // Guards against an empty or cut table, with which the loop below would check little or
    // nothing and still pass.
    ASSERT_GT(cases.size(), 100u);
    for (const Json& c : cases) {
        const QString input = json_string(c["input"]);
        SCOPED_TRACE(c["input"].dump());
        // Each step receives our own earlier result, not the table's, so after one mismatch the
        // later ones may fail as a consequence. Look at the first failure.
        const QString width = normalize_unicode_width(strip(input));
        EXPECT_EQ(width, json_string(c["width"]));
        const QString punctuation = normalize_common_punctuation(width);
        EXPECT_EQ(punctuation, json_string(c["punctuation"]));
        const QString invalid = replace_invalid_filesystem_characters(punctuation);
        EXPECT_EQ(invalid, json_string(c["invalid"]));
        const QString spacing = normalize_spacing(invalid);
        EXPECT_EQ(spacing, json_string(c["spacing"]));
        EXPECT_EQ(strip_unsafe_edges(spacing), json_string(c["edges"]));
        // Starts again from the raw input, which checks that the public function joins the steps
        // in the same order.
        EXPECT_EQ(normalize_filesystem_component(input), json_string(c["result"]));
    }
}

// Covers control characters and the nine printable characters that Windows does not allow in file
// names, which include the slash.
bool forbidden_in_names(QChar c) {
    return c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c);
}

// Whatever comes in, the result is a usable name component.
TEST(SafeFilesystemNames, ResultAlwaysSafe) {
    // Besides blanks, dashes and forbidden characters, the set has ones that turn into others
    // during normalization, such as the half sign and full-width letters. A forbidden character
    // could thus appear only after an early step.
    const QString alphabet = QStringLiteral(
        "aB1 ._-\t\n\u0085\u2028\u3000\u00a0\u2014\u2026<>:\"/\\|?*\u2019\u201c\u2033\u00bd"
        "\uff21\u2605\u2044\u0301\u001f");
    // The C++ standard fixes the sequence of mt19937 for a given seed, so a failure repeats on
    // each run. Lengths run from 0 to 23, so empty input occurs too.
    std::mt19937 random(20260101);
    for (int round = 0; round < 3000; ++round) {
        QString input;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            input += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        const QString name = normalize_filesystem_component(input);
        SCOPED_TRACE(input.toStdString());
        // This has to come first, since front() and back() below need a non-empty string.
        ASSERT_FALSE(name.isEmpty());
        for (const QChar c : name)
            ASSERT_FALSE(forbidden_in_names(c));
        ASSERT_FALSE(name.contains(QStringLiteral("  ")));
        for (const QChar edge : {name.front(), name.back()})
            ASSERT_FALSE(QStringLiteral(" .-_").contains(edge) || is_strip_space(edge.unicode()));
    }
}

// Unpaired surrogates (no valid UTF-16) must not switch the patterns off.
TEST(SafeFilesystemNames, LoneSurrogatesBecomeReplacementCharacters) {
    // QRegularExpression finds no match in a subject that is not valid UTF-16, so the lone half
    // must be replaced before the patterns run. Here the colon becomes a space, "--" becomes " -
    // ", and the final slash disappears at the edge.
    const QString lone_high = QStringLiteral("a:") + QChar(0xD800) + QStringLiteral("--b/");
    EXPECT_EQ(normalize_filesystem_component(lone_high), QStringLiteral("a \uFFFD - b"));
    const QString lone_low = QChar(0xDC41) + QStringLiteral(" x?");
    EXPECT_EQ(normalize_filesystem_component(lone_low), QStringLiteral("\uFFFD x"));
    // A complete pair is one valid character and must not be replaced.
    const QString paired = QStringLiteral("\U0001F600:");
    EXPECT_EQ(normalize_filesystem_component(paired), QStringLiteral("\U0001F600"));
}

// The regular-expression class used for "white space" is exactly the strip set.
TEST(WhitespaceRegexClass, MatchesStripSetOnBasicPlane) {
    const QRegularExpression pattern(QStringLiteral("^%1$").arg(whitespace_regex_class()));
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        // Half a surrogate pair alone is not valid UTF-16, so the pattern could not be tried on
        // it.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QString text(QChar(static_cast<char16_t>(cp)));
        ASSERT_EQ(pattern.match(text).hasMatch(), is_strip_space(cp))
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

} // namespace
} // namespace vq
