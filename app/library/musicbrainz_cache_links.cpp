/*
 * Loads the cached MusicBrainz answers and finds the best one for an artist or a title. The
 * constructor fills the key maps once, and the find methods then ask them from the strongest match
 * to the weakest. The maps hold positions in the row vectors instead of pointers, so they stay
 * right when the object is moved or copied. The find methods return pointers into those vectors,
 * which are valid only while the object lives unchanged.
 */
#include "app/library/musicbrainz_cache_links.h"

#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_text_rules.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The line break marks where the title ends, so "ab" with "c" and "a" with "bc" give different
// keys.
QString pair_key(const QString& title_key, const QString& second) {
    return title_key + u'\n' + second;
}

// Keeps the first row of a key: a later row of equal rank never replaces it.
void keep_first(QHash<QString, qsizetype>& map, const QString& key, qsizetype position) {
    // An empty key would tie together rows that have nothing in common. A pair key is not empty
    // even when its second part is, so the constructor tests that part itself.
    if (!key.isEmpty() && !map.contains(key))
        map.insert(key, position);
}

// The query title comes first here, and a blank one falls back to the matched title: query "  "
// with match "Song" is indexed under the key of "Song".
QString recording_title_key(const RecordingCacheRow& row) {
    const QString query_title = strip(row.query_title);
    return normalize_recording_title_for_compare(
        query_title.isEmpty() ? strip(row.matched_recording_title) : query_title);
}

// The preference is the reverse of the title's: the matched name comes first and the query artist
// is the fallback.
QString recording_artist_key(const RecordingCacheRow& row) {
    const QString matched = strip(row.matched_artist_name);
    return normalize_artist_for_compare(matched.isEmpty() ? strip(row.query_artist) : matched);
}

// Returns null when the key is absent. A stored position is in range because the vectors keep
// their size after the constructor has indexed them.
template <class Row>
const Row* find_first(const std::vector<Row>& rows, const QHash<QString, qsizetype>& map,
                      const QString& key) {
    const auto found = map.constFind(key);
    return found == map.cend() ? nullptr : &rows[static_cast<std::size_t>(*found)];
}

} // namespace

// The query has no ORDER BY, so the order in which the database yields the rows decides which of
// two equal matches wins.
std::vector<ArtistCacheRow> get_artist_cache_rows(DatabaseManager& database) {
    std::vector<ArtistCacheRow> rows;
    database.session_scope([&](Session& session) {
        session.for_each_row(
            u"SELECT query_artist, normalized_query_artist, musicbrainz_artist_id, "
            "matched_artist_name, match_status, confidence_score FROM musicbrainz_artist_cache "
            "WHERE musicbrainz_artist_id IS NOT NULL"_s,
            {}, [&](const SqlRow& row) {
                // The values are placed by position: the SELECT list, these indexes and the fields
                // of ArtistCacheRow must keep the same order.
                rows.push_back({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                                row.at(3).toString(), row.at(4).toString(), row.at(5).toDouble()});
            });
    });
    return rows;
}

std::vector<RecordingCacheRow> get_recording_cache_rows(DatabaseManager& database) {
    std::vector<RecordingCacheRow> rows;
    database.session_scope([&](Session& session) {
        session.for_each_row(
            u"SELECT query_artist, query_title, musicbrainz_artist_id, matched_artist_name, "
            "musicbrainz_recording_id, matched_recording_title, match_status, confidence_score "
            "FROM musicbrainz_recording_cache WHERE musicbrainz_recording_id IS NOT NULL"_s,
            {}, [&](const SqlRow& row) {
                // Seven of the eight values are texts, so two swapped columns would still compile
                // and quietly mix up the fields.
                rows.push_back({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                                row.at(3).toString(), row.at(4).toString(), row.at(5).toString(),
                                row.at(6).toString(), row.at(7).toDouble()});
            });
    });
    return rows;
}

// The parameters are already moved from when the body runs, so the loops read the members.
MusicBrainzCacheLinks::MusicBrainzCacheLinks(std::vector<ArtistCacheRow> artist_rows,
                                             std::vector<RecordingCacheRow> recording_rows)
    : artist_rows_(std::move(artist_rows)), recording_rows_(std::move(recording_rows)) {
    for (qsizetype i = 0; i < static_cast<qsizetype>(artist_rows_.size()); ++i) {
        const ArtistCacheRow& row = artist_rows_[static_cast<std::size_t>(i)];
        // The stored query key is trimmed but not normalized again; a look-up finds it only if it
        // equals what normalize_artist_for_compare gives for the wanted artist.
        keep_first(artist_by_query_key_, strip(row.normalized_query_artist), i);
        keep_first(artist_by_matched_key_,
                   normalize_artist_for_compare(strip(row.matched_artist_name)), i);
    }
    for (qsizetype i = 0; i < static_cast<qsizetype>(recording_rows_.size()); ++i) {
        const RecordingCacheRow& row = recording_rows_[static_cast<std::size_t>(i)];
        const QString title_key = recording_title_key(row);
        // All three recording maps start from the title key, so a row without one could not be
        // found through them.
        if (title_key.isEmpty())
            continue;
        // With two rows of one title for artist ids A and B, this map leads to the first row
        // alone, while the pair maps below still reach both.
        keep_first(recording_by_title_, title_key, i);
        const QString artist_id = strip(row.musicbrainz_artist_id);
        if (!artist_id.isEmpty())
            keep_first(recording_by_title_and_artist_id_, pair_key(title_key, artist_id), i);
        const QString artist_key = recording_artist_key(row);
        if (!artist_key.isEmpty())
            keep_first(recording_by_title_and_artist_key_, pair_key(title_key, artist_key), i);
    }
}

// The two tables are read in separate sessions, and C++ leaves open which argument is evaluated
// first, so neither read may rely on the other.
MusicBrainzCacheLinks MusicBrainzCacheLinks::read(DatabaseManager& database) {
    return MusicBrainzCacheLinks(get_artist_cache_rows(database),
                                 get_recording_cache_rows(database));
}

const ArtistCacheRow*
MusicBrainzCacheLinks::find_artist_cache_row(const QString& detected_artist) const {
    const QString key = normalize_artist_for_compare(detected_artist);
    if (key.isEmpty())
        return nullptr;
    // A hit on the query key wins even when a row with a fitting matched name was read earlier.
    if (const ArtistCacheRow* row = find_first(artist_rows_, artist_by_query_key_, key))
        return row;
    return find_first(artist_rows_, artist_by_matched_key_, key);
}

const RecordingCacheRow*
MusicBrainzCacheLinks::find_recording_cache_row(const QString& artist_name,
                                                const QString& detected_title,
                                                const QString& musicbrainz_artist_id) const {
    const QString title_key = normalize_recording_title_for_compare(detected_title);
    if (title_key.isEmpty())
        return nullptr;
    // The id is used as passed, while the stored ids were trimmed for the map, so surrounding
    // blanks would prevent a hit. A miss falls through to the artist name.
    if (!musicbrainz_artist_id.isEmpty()) {
        if (const RecordingCacheRow* row =
                find_first(recording_rows_, recording_by_title_and_artist_id_,
                           pair_key(title_key, musicbrainz_artist_id)))
            return row;
    }
    const QString artist_key = normalize_artist_for_compare(artist_name);
    if (!artist_key.isEmpty()) {
        if (const RecordingCacheRow* row =
                find_first(recording_rows_, recording_by_title_and_artist_key_,
                           pair_key(title_key, artist_key)))
            return row;
    }
    // The last resort ignores the artist: the row may belong to someone else who has a recording
    // of the same title.
    return find_first(recording_rows_, recording_by_title_, title_key);
}

} // namespace vq
