#pragma once

#include "app/musicbrainz/genre_tag_rules.h"

#include <QString>
#include <stop_token>
#include <utility>
#include <vector>

// musicbrainz_genre_tag_cache: the genre tags derived from the answers already stored in the two
// lookup caches, without any request. The table holds exactly what the last rebuild derived.
namespace vq {

class DatabaseManager;

struct MusicBrainzGenreTagBuildReport {
    qint64 artist_rows_processed = 0;
    qint64 recording_rows_processed = 0;
    qint64 artist_rows_with_tags = 0;
    qint64 recording_rows_with_tags = 0;
    qint64 inserted_or_updated_count = 0;
    qint64 rejected_count = 0;
    qint64 usable_tag_count = 0;
    // At most 50 each, most frequent first, ties in order of first appearance.
    std::vector<std::pair<QString, qint64>> top_genres;   // display forms of genre tags
    std::vector<std::pair<QString, qint64>> top_rejected; // normalized forms of rejected tags
};

// The tags of one cache table and the number of its rows that had at least one tag.
struct ExtractedGenreTags {
    std::vector<MusicBrainzGenreTag> tags;
    qint64 rows_with_tags = 0;
};

class MusicBrainzGenreTagCache {
public:
    explicit MusicBrainzGenreTagCache(DatabaseManager& database) : database_(database) {}

    void ensure_musicbrainz_genre_tag_schema();
    void clear_musicbrainz_genre_tag_cache();
    // Inserts or updates each tag with an id and a normalized form, in one unit of work;
    // returns how many it wrote. An empty list touches nothing.
    qint64 upsert_genre_tags(const std::vector<MusicBrainzGenreTag>& tags);

    // The matched item's tags of every cached row with an id and an answer, whatever its status.
    // Answers are read one row at a time. Stops with InterruptedError when `stop` is requested.
    ExtractedGenreTags extract_genre_tags_from_artist_rows(std::stop_token stop = {});
    ExtractedGenreTags extract_genre_tags_from_recording_rows(std::stop_token stop = {});

    // Extracts all tags first, then empties the table and stores them in one unit of work, so a
    // failure anywhere leaves the previous tags in place.
    MusicBrainzGenreTagBuildReport build_musicbrainz_genre_tag_cache(std::stop_token stop = {});

private:
    DatabaseManager& database_;
};

} // namespace vq
