#pragma once

#include "app/core/text_rules.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

// nlohmann-json holds and parses trees; these are the only writers of JSON text.
namespace vq {

using Json = nlohmann::ordered_json;

// Stored columns: one line, keys sorted by code point at every level, ", " and ": ".
std::string json_stored(const Json& value);
// Files for people and tools: indent 4, insertion order, "[]"/"{}" when empty, final line feed.
std::string json_pretty(const Json& value);
// Raw view of a record: indent 2, insertion order, no final line feed.
std::string json_raw(const Json& value);

// Deepest nesting of arrays and objects that parse_json accepts.
inline constexpr int MAX_JSON_NESTING = 1000;

// Strict parse: invalid UTF-8, JSON syntax or nesting deeper than MAX_JSON_NESTING throws
// vq::Error("ValueError").
Json parse_json(const QByteArray& bytes, const QString& what = {});
// Far above any JSON file the program reads (settings, table layouts, test tables).
inline constexpr qint64 JSON_FILE_SIZE_LIMIT = 64 * 1024 * 1024;

// Reads (read_regular_file) and parses a regular file of at most `max_bytes`; a missing file throws
// FileNotFoundError.
Json read_json_file(const QString& path, qint64 max_bytes = JSON_FILE_SIZE_LIMIT);

inline QString json_string(const Json& value) {
    return qs(value.get_ref<const Json::string_t&>());
}

// Truthiness of stored values: false, 0, "", null, [] and {} are false; everything else (the
// text "false" too) is true.
bool is_truthy(const Json& value);
// A stored value read as text: a string as it is, null as empty, anything else in its stored form.
QString json_value_text(const Json& value);

} // namespace vq
