#pragma once

#include "app/core/json_text.h"
#include "qt_print.h"

#include <QString>

// Expected-value tables generated once from Python's standard library (tests/data/core_rules).
namespace vq::test {

// The table file tests/data/core_rules/<name>, parsed.
Json load_rule_table(const QString& name);
// A table string as QString (the tables hold UTF-8).
QString table_text(const Json& value);
// "U+0041 U+1F600" for failure messages, so invisible characters stay visible.
std::string code_points_of(const QString& text);

} // namespace vq::test
