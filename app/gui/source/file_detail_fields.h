#pragma once

#include "app/core/json_text.h"
#include "app/database/sql.h"

#include <QString>
#include <vector>

// The record shown by the file detail page and how its values read.
namespace vq {

// Empty for null, "Yes"/"No" for true/false, indented JSON (2, non-ASCII kept) for a list or a
// map, the plain text of anything else.
QString format_value(const Json& value);

// The row's values in column order; a value JSON cannot hold is written as its plain text.
Json detail_record(const SqlRow& row);

// One grid row of a field group: the label key after "file_detail.field." and the value.
struct DetailField {
    const char* label;
    Json value;
};

enum class DetailGroup { Summary, Midi, Deep, Devices };

// The fields of a group for an indexed record; `exists_now` is whether its path is on disk.
std::vector<DetailField> database_fields(DetailGroup group, const Json& record, bool exists_now);
// The summary fields of a file on disk; `source_text` names where it was found.
std::vector<DetailField> physical_summary_fields(const Json& record, const QString& source_text);

} // namespace vq
