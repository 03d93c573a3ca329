#pragma once

#include "app/core/json_text.h"
#include "app/musicbrainz/resolver_preview_row.h"

#include <QString>
#include <optional>

// What the organizer keeps of one analysed file: 13 of the preview row's fields.
namespace vq {

struct AnalysisPreviewRow {
    QString file_id;
    QString resolver_status;
    QString selected_direction;
    QString filename;
    QString selected_artist;
    QString selected_title;
    std::optional<QString> matched_artist_name;
    QString musicbrainz_match_status;
    std::optional<double> confidence_score;
    QString resolver_reason;
    QString file_path;
    QString analyzer_version;
    QString parser_version;

    static AnalysisPreviewRow from_preview_row(const MusicBrainzResolverPreviewRow& row);
    // Reads a row map (as stored in row_json); missing texts are empty, non-text values of the
    // optional fields none.
    static AnalysisPreviewRow from_json(const Json& map);
    // The map in key order: file_id, resolver_status, ..., parser_version; none as null.
    Json to_json() const;

    bool operator==(const AnalysisPreviewRow&) const = default;
};

} // namespace vq
