/*
 * Converts the organizer's row from the resolver's wider row and to and from JSON. Reading is
 * lenient, so a missing or mistyped value becomes a default and does not fail the whole row. The
 * key names are written out in both from_json and to_json; a key renamed in only one of them would
 * read back as its default.
 */
#include "app/organizer/analysis_preview_row.h"

namespace vq {

namespace {

// Looking up with find neither throws nor adds the key. Null, a number and an absent key all give
// the same empty text.
QString text_of(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? json_string(*found) : QString();
}

// Unlike text_of, this keeps "no value" apart from an empty text: a stored "" comes back as a
// present, empty string.
std::optional<QString> optional_text_of(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? std::optional(json_string(*found))
                                                    : std::nullopt;
}

Json text_or_null(const std::optional<QString>& text) {
    return text ? Json(ss(*text)) : Json(nullptr);
}

} // namespace

// The values are matched to the fields by position, and most neighbours are strings, so the order
// here must follow the struct exactly. The confidence is a plain number in the source row and is
// therefore set in every row made this way.
AnalysisPreviewRow AnalysisPreviewRow::from_preview_row(const MusicBrainzResolverPreviewRow& row) {
    return {row.file_id,
            row.resolver_status,
            row.selected_direction,
            row.filename,
            row.selected_artist,
            row.selected_title,
            row.matched_artist_name,
            row.musicbrainz_match_status,
            row.confidence_score,
            row.resolver_reason,
            row.file_path,
            row.analyzer_version,
            row.parser_version};
}

AnalysisPreviewRow AnalysisPreviewRow::from_json(const Json& map) {
    AnalysisPreviewRow row;
    // Something other than an object, such as an array or null, gives a row with all fields at
    // their defaults.
    if (!map.is_object())
        return row;
    row.file_id = text_of(map, "file_id");
    row.resolver_status = text_of(map, "resolver_status");
    row.selected_direction = text_of(map, "selected_direction");
    row.filename = text_of(map, "filename");
    row.selected_artist = text_of(map, "selected_artist");
    row.selected_title = text_of(map, "selected_title");
    row.matched_artist_name = optional_text_of(map, "matched_artist_name");
    row.musicbrainz_match_status = text_of(map, "musicbrainz_match_status");
    const auto confidence = map.find("confidence_score");
    // Whole numbers are accepted too, so 1 is read as 1.0. The null that to_json writes for a
    // missing confidence fails this test and leaves the field unset.
    if (confidence != map.end() && confidence->is_number())
        row.confidence_score = confidence->get<double>();
    row.resolver_reason = text_of(map, "resolver_reason");
    row.file_path = text_of(map, "file_path");
    row.analyzer_version = text_of(map, "analyzer_version");
    row.parser_version = text_of(map, "parser_version");
    return row;
}

// Each key is written even when its value is missing. The two version keys are the ones the
// preview version LIKE patterns look for in the stored text.
Json AnalysisPreviewRow::to_json() const {
    Json map = Json::object();
    map["file_id"] = ss(file_id);
    map["resolver_status"] = ss(resolver_status);
    map["selected_direction"] = ss(selected_direction);
    map["filename"] = ss(filename);
    map["selected_artist"] = ss(selected_artist);
    map["selected_title"] = ss(selected_title);
    map["matched_artist_name"] = text_or_null(matched_artist_name);
    map["musicbrainz_match_status"] = ss(musicbrainz_match_status);
    map["confidence_score"] = confidence_score ? Json(*confidence_score) : Json(nullptr);
    map["resolver_reason"] = ss(resolver_reason);
    map["file_path"] = ss(file_path);
    map["analyzer_version"] = ss(analyzer_version);
    map["parser_version"] = ss(parser_version);
    return map;
}

} // namespace vq
