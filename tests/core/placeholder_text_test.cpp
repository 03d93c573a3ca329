/*
 * Checks placeholder extraction, validation and filling against a generated case table, then pins
 * by hand the behaviour that differs from Python or has no counterpart there. The table supplies
 * one set of values for all its cases, and each case runs the same text through the three
 * functions so that their answers must agree. The later tests cover refusals by error kind, the
 * choice between two word forms by count, and the pieces the parser returns.
 */
#include "app/core/errors.h"
#include "app/core/json_text.h"
#include "app/core/placeholder_text.h"
#include "app/core/text_rules.h"
#include "support/core/qt_print.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vq;

namespace {

QVariantMap json_values(const Json& object) {
    QVariantMap values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The number type is kept because it shows in the filled text: an integer 3 prints as "3",
        // while a double 2.0 prints as "2.0".
        if (it.value().is_string())
            values.insert(qs(it.key()), json_string(it.value()));
        else if (it.value().is_number_integer())
            values.insert(qs(it.key()), it.value().get<qlonglong>());
        else
            values.insert(qs(it.key()), it.value().get<double>());
    }
    return values;
}

QStringList json_names(const Json& array) {
    QStringList names;
    for (const Json& name : array)
        names.append(json_string(name));
    return names;
}

} // namespace

// The table was generated from Python's string.Formatter and str.format
// (tests/data/placeholder_cases.py).
TEST(PlaceholderText, AgreesWithGeneratedTable) {
    const Json table = read_json_file(QStringLiteral(VQ_TEST_DATA_DIR "/placeholder_cases.json"));
    const QVariantMap values = json_values(table["values"]);
    ASSERT_GT(table["cases"].size(), 0u);
    for (const Json& c : table["cases"]) {
        const QString text = json_string(c["text"]);
        const std::string label = "text: " + c["text"].get<std::string>();
        const QStringList names = json_names(c["names"]);
        EXPECT_EQ(extract_placeholders(text), names) << label;
        // A text that cannot be parsed is listed with the invalid-format marker as its only name,
        // so the expected validity follows from the names.
        EXPECT_EQ(is_well_formed_placeholder_text(text),
                  names != QStringList{INVALID_FORMAT_MARKER.toString()})
            << label;
        // A case without "filled" checks names only. A null there means that filling must throw,
        // which is different from being left out.
        if (!c.contains("filled"))
            continue;
        if (c["filled"].is_null())
            EXPECT_THROW(fill_placeholders(text, values), Error) << label;
        else
            EXPECT_EQ(fill_placeholders(text, values), json_string(c["filled"])) << label;
    }
}

// Where filling deliberately differs from str.format: names are trimmed, conversions and
// format specifications are accepted but ignored, attribute and index lookups are refused.
TEST(PlaceholderText, FillsByTrimmedNameAndIgnoresConversionAndSpec) {
    const QVariantMap values{{"count", 3}, {"name", "Ann"}, {"ratio", 2.0}};
    struct Case {
        QString text;
        QString filled; // null: refused with `kind`
        const char* kind;
    };
    const Case cases[] = {
        {"{ count } files", "3 files", nullptr},
        {"{count!r}|{count:>5}|{count!s:{name}}", "3|3|3", nullptr},
        {"{ratio}", "2.0", nullptr},
        {"{file.name}", QString(), "ValueError"},
        {"{name[0]}", QString(), "ValueError"},
        {"{}", QString(), "ValueError"},
        {"{ }", QString(), "ValueError"},
        {"{missing} and {count}", QString(), "KeyError"},
        {"{count", QString(), "ValueError"},
    };
    for (const Case& c : cases) {
        // Null, not emptiness, marks a refusal, so an empty string could still be an expected
        // result.
        if (!c.filled.isNull()) {
            EXPECT_EQ(fill_placeholders(c.text, values), c.filled) << c.text.toStdString();
            continue;
        }
        try {
            fill_placeholders(c.text, values);
            ADD_FAILURE() << "filled: " << c.text.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.text.toStdString();
        }
    }
}

TEST(PlaceholderText, TwoFormsAgreeWithTheCount) {
    const QString text = QStringLiteral("{n} {n:file|files} {n:is|are} left; {m:queda|quedan} {m}");
    // The count picks the form: 1 takes the first, while 0, -1 and 11 take the second. Text counts
    // too: "1" is singular and "1,000" plural.
    const std::pair<QVariantMap, const char*> cases[] = {
        {{{"n", 1}, {"m", 1}}, "1 file is left; queda 1"},
        {{{"n", 0}, {"m", 2}}, "0 files are left; quedan 2"},
        {{{"n", "1"}, {"m", "1,000"}}, "1 file is left; quedan 1,000"},
        {{{"n", -1}, {"m", 11}}, "-1 files are left; quedan 11"},
    };
    for (const auto& [values, expected] : cases)
        EXPECT_EQ(fill_placeholders(text, values), QString::fromUtf8(expected)) << expected;
    // The first form is empty and n is 1, so nothing is written. QString compares null and empty
    // as equal.
    EXPECT_EQ(fill_placeholders(QStringLiteral("{n:|s}"), {{"n", 1}}), QString());
}

TEST(PlaceholderText, ParsePiecesKeepConversionAndSpec) {
    // The doubled brace becomes one literal brace. Of the two closing braces, the first ends the
    // nested {w} and the second ends the field, so the specification is ">{w}".
    const auto pieces = parse_placeholder_text(QStringLiteral("a{{b{x.y!r:>{w}}c"));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].literal, "a{b");
    ASSERT_TRUE(pieces[0].field);
    EXPECT_EQ(pieces[0].field->field_name, "x.y");
    EXPECT_EQ(pieces[0].field->conversion, U'r');
    EXPECT_EQ(pieces[0].field->format_spec, ">{w}");
    EXPECT_EQ(pieces[1].literal, "c");
    EXPECT_FALSE(pieces[1].field);
}
