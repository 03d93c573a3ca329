/*
 * Reads the expected-value tables from a folder fixed at build time, and prints text as code
 * points for failure messages.
 */
#include "rule_table.h"

#include "app/core/text_rules.h"

namespace vq::test {

Json load_rule_table(const QString& name) {
    return read_json_file(QStringLiteral(VQ_TEST_DATA_DIR "/core_rules/") + name);
}

QString table_text(const Json& value) {
    return json_string(value);
}

std::string code_points_of(const QString& text) {
    std::string out = "[";
    for (char32_t cp : to_code_points(text)) {
        char buffer[16];
        // `out` holds just "[" before the first code point, so only later ones get a leading
        // blank.
        std::snprintf(buffer, sizeof buffer, out.size() > 1 ? " U+%04X" : "U+%04X",
                      static_cast<unsigned>(cp));
        out += buffer;
    }
    return out + "]";
}

} // namespace vq::test
