#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// Links a copied file's detected artist and title to the answers already in the two MusicBrainz
// lookup caches. Every cache row's compare keys are computed once, into maps from key to the
// first row of each rank, so that linking one copy costs a few hash look-ups however large the
// caches are.
namespace vq {

class DatabaseManager;

// A musicbrainz_artist_cache row with an artist id; texts as stored.
struct ArtistCacheRow {
    QString query_artist;
    QString normalized_query_artist;
    QString musicbrainz_artist_id;
    QString matched_artist_name;
    QString match_status;
    double confidence_score = 0.0;
};

// A musicbrainz_recording_cache row with a recording id; texts as stored.
struct RecordingCacheRow {
    QString query_artist;
    QString query_title;
    QString musicbrainz_artist_id;
    QString matched_artist_name;
    QString musicbrainz_recording_id;
    QString matched_recording_title;
    QString match_status;
    double confidence_score = 0.0;
};

// The rows in the tables' stored order, read one at a time.
std::vector<ArtistCacheRow> get_artist_cache_rows(DatabaseManager& database);
std::vector<RecordingCacheRow> get_recording_cache_rows(DatabaseManager& database);

class MusicBrainzCacheLinks {
public:
    MusicBrainzCacheLinks(std::vector<ArtistCacheRow> artist_rows,
                          std::vector<RecordingCacheRow> recording_rows);
    // Both caches read once.
    static MusicBrainzCacheLinks read(DatabaseManager& database);

    // The first row in read order of the highest rank: 3 when its stored normalized query
    // (trimmed) equals the artist's compare key, 2 when its matched name's key does. None for an
    // empty key or no candidate.
    const ArtistCacheRow* find_artist_cache_row(const QString& detected_artist) const;
    // Candidates are the rows whose query title (else matched title) has the title's compare
    // key; the first in read order of the highest rank: 3 when the given artist id equals the
    // row's, 2 when the artist's compare key equals that of the row's matched artist name (else
    // query artist), 1 otherwise. None for an empty title key or no candidate.
    const RecordingCacheRow* find_recording_cache_row(const QString& artist_name,
                                                      const QString& detected_title,
                                                      const QString& musicbrainz_artist_id) const;

private:
    std::vector<ArtistCacheRow> artist_rows_;
    std::vector<RecordingCacheRow> recording_rows_;
    QHash<QString, qsizetype> artist_by_query_key_;
    QHash<QString, qsizetype> artist_by_matched_key_;
    QHash<QString, qsizetype> recording_by_title_;
    // "<title key>\n<artist id>" and "<title key>\n<artist compare key>".
    QHash<QString, qsizetype> recording_by_title_and_artist_id_;
    QHash<QString, qsizetype> recording_by_title_and_artist_key_;
};

} // namespace vq
