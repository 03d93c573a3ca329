/*
 * Turns a database row into a JSON record and picks from it the labelled values that the file
 * detail page shows. detail_record converts the columns, database_fields and
 * physical_summary_fields choose and order the fields, and format_value makes the text of one
 * value. A column that the record lacks passes through as null and ends as an empty text, so a
 * field keeps its place whether or not it has a value. Nothing is kept between calls.
 */
#include "app/gui/source/file_detail_fields.h"

#include "app/core/number_text.h"

#include <QMetaType>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Null is tested before the type, because a null QVariant may still carry one: a null of type int
// would otherwise come out as 0.
Json json_of(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return ss(value.toString());
    }
}

// Uses find, because indexing a const JSON object with a key it lacks is undefined.
Json field_of(const Json& record, const char* name) {
    const auto found = record.find(name);
    return found == record.end() ? Json(nullptr) : *found;
}

// Each pair is the label first and the column second. They can differ: {"tempo", "tempo_bpm"}
// shows the value of tempo_bpm under the text key file_detail.field.tempo.
std::vector<DetailField> named(const Json& record,
                               std::initializer_list<std::pair<const char*, const char*>> fields) {
    std::vector<DetailField> out;
    for (const auto& [label, column] : fields)
        out.push_back({label, field_of(record, column)});
    return out;
}

} // namespace

// Only floating values take the rounding branch; an integer such as 480 falls through to the last
// line and keeps all its digits.
QString format_value(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_boolean())
        return value.get<bool>() ? u"Yes"_s : u"No"_s;
    if (value.is_array() || value.is_object())
        return qs(json_raw(value));
    // Computed scores carry binary noise in their last digits (0.30000000000000004).
    if (value.is_number_float())
        return format_float_for_display(value.get<double>());
    return json_value_text(value);
}

Json detail_record(const SqlRow& row) {
    Json record = Json::object();
    // A column name that occurs twice keeps the value of its last occurrence, since the assignment
    // overwrites.
    for (int i = 0; i < row.columns().size(); ++i)
        record[ss(row.columns().at(i))] = json_of(row.at(i));
    return record;
}

std::vector<DetailField> database_fields(DetailGroup group, const Json& record, bool exists_now) {
    switch (group) {
    case DetailGroup::Summary: {
        std::vector<DetailField> fields = named(record, {{"filename", "filename"},
                                                         {"path", "file_path"},
                                                         {"extension", "extension"},
                                                         {"size", "file_size_bytes"}});
        // Existence is a fact of the moment and not taken from the record, so it is put in by hand
        // between size and base_status; being a bool, it reads "Yes" or "No".
        fields.push_back({"exists", exists_now});
        const auto rest = named(record, {{"base_status", "enrichment_status"},
                                         {"deep_status", "deep_analysis_status"},
                                         {"updated_at", "updated_at"}});
        fields.insert(fields.end(), rest.begin(), rest.end());
        return fields;
    }
    case DetailGroup::Midi:
        return named(record, {{"midi_type", "midi_type"},
                              {"track_count", "track_count"},
                              {"ticks_per_beat", "ticks_per_beat"},
                              {"total_notes", "total_notes"},
                              {"has_drums", "has_drums"},
                              {"tempo", "tempo_bpm"},
                              {"time_signatures", "time_signatures"},
                              {"key_signatures", "key_signatures"},
                              {"track_names", "track_names"},
                              {"program_changes", "program_changes"}});
    case DetailGroup::Deep:
        return named(record, {{"quality_score", "quality_score"},
                              {"corruption_score", "corruption_score"},
                              {"arrangement_density", "arrangement_density"},
                              {"pattern_complexity", "pattern_complexity"},
                              {"complexity_score", "complexity_score"},
                              {"dominant_channel", "dominant_channel"},
                              {"overall_polyphony", "overall_polyphony"},
                              {"drum_ratio", "drum_ratio"},
                              {"average_velocity", "average_velocity"},
                              {"velocity_range", "velocity_range"},
                              {"deep_error", "deep_analysis_error"}});
    case DetailGroup::Devices:
        return named(record, {{"yamaha", "yamaha_detected"},
                              {"roland", "roland_detected"},
                              {"korg", "korg_detected"},
                              {"xg", "xg_detected"},
                              {"gs", "gs_detected"},
                              {"gm", "gm_detected"},
                              {"manufacturers", "manufacturer_names"},
                              {"detected_modes", "detected_modes"},
                              {"sysex_count", "sysex_count"}});
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a new group that has no case.
    return {};
}

// Here existence comes from the record's own file_exists, and the source text takes the first
// place.
std::vector<DetailField> physical_summary_fields(const Json& record, const QString& source_text) {
    std::vector<DetailField> fields{{"source", ss(source_text)}};
    const auto rest = named(record, {{"filename", "filename"},
                                     {"path", "file_path"},
                                     {"extension", "extension"},
                                     {"size", "file_size_bytes"},
                                     {"exists", "file_exists"},
                                     {"modified_at", "modified_at"},
                                     {"parent_folder", "parent_folder"}});
    fields.insert(fields.end(), rest.begin(), rest.end());
    return fields;
}

} // namespace vq
