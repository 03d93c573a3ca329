/*
 * Checks parsing and writing of JSON text in both directions. Parsing is strict about UTF-8,
 * syntax and nesting depth and reports problems as an Error, whose kind is read by a small helper.
 * Writing has three forms, which are compared with a rule table starting from the same parsed
 * value. The last test reads through files, where a missing file has its own kind of error.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "support/core/rule_table.h"
#include "support/core/test_environment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vq;

namespace {

// Loaded at first use and then shared, so the tests can run in any order or alone.
const Json& table() {
    static const Json loaded = vq::test::load_rule_table(QStringLiteral("json_text.json"));
    return loaded;
}

// Gives "none" for text that parses, so good and bad inputs can stand in the same list of cases.
std::string kind_of_parse_failure(const QByteArray& bytes) {
    try {
        parse_json(bytes);
    } catch (const Error& e) {
        return e.kind();
    }
    return "none";
}

} // namespace

TEST(JsonText, ThreeWrittenForms) {
    for (const Json& c : table()["cases"]) {
        const std::string source = c["source"].get<std::string>();
        const Json value = parse_json(QByteArray::fromStdString(source));
        EXPECT_EQ(json_stored(value), c["stored"].get<std::string>()) << source;
        EXPECT_EQ(json_pretty(value), c["pretty"].get<std::string>()) << source;
        EXPECT_EQ(json_raw(value), c["raw"].get<std::string>()) << source;
    }
}

// The parser turns the escape into U+FEFF. A plain QString::fromUtf8 drops that character at the
// start of a text, so the conversion has to take care to keep it.
TEST(JsonText, StringValuesKeepALeadingByteOrderMark) {
    const Json value = parse_json("[\"\\ufeffTitle\"]");
    EXPECT_EQ(json_string(value[0]), QStringLiteral("\ufeffTitle"));
}

// Standard JSON has no such numbers, and parse_json refuses NaN, as the next test shows. Text
// written from such values therefore cannot be read back.
TEST(JsonText, NonFiniteNumbersAsJavaScriptLiterals) {
    const Json value = {std::nan(""), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
    EXPECT_EQ(json_stored(value), "[NaN, Infinity, -Infinity]");
}

TEST(JsonText, ParsingRejectsInvalidUtf8AndSyntax) {
    struct Case {
        QByteArray bytes;
        const char* kind;
    };
    // Most bad cases hold raw bytes that are wrong in themselves. The last one is plain ASCII, and
    // the fault shows only once the escape is decoded. Empty input and a second value after the
    // first are errors too.
    const Case cases[] = {
        {"\"\xc3\xa9\"", "none"},        {"\"\xed\xa0\x80\"", "ValueError"}, // a surrogate
        {"\"\xc0\xaf\"", "ValueError"},                                      // overlong
        {"\"\xe2\x82\"", "ValueError"},                                      // truncated
        {"{\"\xff\": 1}", "ValueError"}, {"{\"a\": 1,}", "ValueError"},
        {"[1] [2]", "ValueError"},       {"", "ValueError"},
        {"NaN", "ValueError"},           {"\"\\ud800\"", "ValueError"}, // a lone surrogate escape
    };
    for (const Case& c : cases)
        EXPECT_EQ(kind_of_parse_failure(c.bytes), c.kind) << c.bytes.toHex().constData();
}

// Deeper trees would overflow the stack of the parser and the writers (an answer from the
// network may be anything).
TEST(JsonText, ParsingRefusesNestingBeyondTheLimit) {
    // A depth of 2 gives "[[]]". The stored form adds no spaces to empty or singly nested arrays,
    // so its size is twice the depth.
    auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_EQ(json_stored(parse_json(nested(MAX_JSON_NESTING))).size(), 2u * MAX_JSON_NESTING);
    EXPECT_EQ(kind_of_parse_failure(nested(MAX_JSON_NESTING + 1)), "ValueError");
    EXPECT_EQ(kind_of_parse_failure("{\"x\": " + nested(200000) + "}"), "ValueError");
    // Brackets in strings, escaped quotes included, are no nesting.
    EXPECT_EQ(kind_of_parse_failure("[\"\\\"" + QByteArray(5000, '[') + "\"]"), "none");
}

TEST(JsonText, ReadingFiles) {
    vq::test::TestEnvironment env;
    const QString path = vq::test::write_file(env.work() + "/a.json", "{\"b\": [1, 2.5]}");
    EXPECT_EQ(json_stored(read_json_file(path)), "{\"b\": [1, 2.5]}");
    try {
        read_json_file(env.work() + "/missing.json");
        ADD_FAILURE() << "a missing file was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "FileNotFoundError");
    }
    // The byte FF never occurs in UTF-8, so the file that could be read a moment ago must now
    // fail.
    vq::test::write_file(path, "{\"b\": \xff}");
    EXPECT_THROW(read_json_file(path), Error);
}
