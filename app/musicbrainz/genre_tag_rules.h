#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <optional>
#include <vector>

// How a MusicBrainz user tag becomes an accepted genre or a rejected tag: its normal and display
// forms, the reason for a rejection and its weight by source and votes.
namespace vq {

inline const QString SOURCE_TYPE_ARTIST = QStringLiteral("ARTIST");
inline const QString SOURCE_TYPE_RECORDING = QStringLiteral("RECORDING");
inline const QString TAG_TYPE_GENRE = QStringLiteral("GENRE");
inline const QString TAG_TYPE_REJECTED = QStringLiteral("REJECTED");
inline const QString SOURCE_MUSICBRAINZ_ARTIST = QStringLiteral("MUSICBRAINZ_ARTIST");
inline const QString SOURCE_MUSICBRAINZ_RECORDING = QStringLiteral("MUSICBRAINZ_RECORDING");

// One tag of one matched artist or recording.
struct MusicBrainzGenreTag {
    QString source_type;
    QString source_table;
    QString musicbrainz_id;
    QString matched_name;
    QString tag_name; // as MusicBrainz gave it, trimmed
    QString normalized_tag;
    QString display_tag;
    std::optional<qint64> tag_count;
    QString tag_type;
    QString source;
    double confidence_weight = 0.0;
    std::optional<QString> rejection_reason;
};

// Lower-cased, "_" as a blank, en and em dashes as "-", no white space around "/" and "-",
// single blanks, then the tag aliases (hip hop -> hip-hop).
QString normalize_tag_name(const QString& value);
// The display alias, else each word (and each part between hyphens) capitalized, except "of",
// "and" and "the" after the first word.
QString display_tag_name(const QString& normalized_tag);
// "empty", "known_non_genre", "period_or_decade", "likely_nationality",
// "not_in_genre_allowlist", or none for a genre.
std::optional<QString> reject_tag_reason(const QString& normalized_tag);
// The vote count as a whole number; none when missing or unreadable.
std::optional<qint64> tag_count_to_int(const Json& value);
double confidence_weight_for_tag(const QString& source_type, std::optional<qint64> tag_count);

// The tag objects of the item under `collection_key` ("artists", "recordings") whose id is
// `matched_id`; nothing for an empty text or id, invalid JSON or no such item.
std::vector<Json> get_matching_item_tags(const QString& response_json_text,
                                         const char* collection_key, const QString& matched_id);

MusicBrainzGenreTag build_genre_tag_from_raw_tag(const QString& source_type,
                                                 const QString& source_table, const QString& source,
                                                 const QString& musicbrainz_id,
                                                 const QString& matched_name, const Json& raw_tag);

} // namespace vq
