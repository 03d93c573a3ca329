#pragma once

#include <QString>
#include <QStringList>
#include <utility>

// Which indexed files the MusicBrainz preview run examines first: never-analysed files, files
// below a "By Artist" folder whose name starts with the folder's artist, tidy names.
namespace vq {

inline constexpr QLatin1StringView LIBRARY_ORGANIZER_ANALYZER_VERSION{"musicbrainz_resolver_v6"};
inline constexpr QLatin1StringView LIBRARY_ORGANIZER_PARSER_VERSION{"filename_parser_v8"};

// LIKE patterns that find stored rows of the current versions inside their row_json text.
struct PreviewVersionPatterns {
    QString analyzer_version_pattern;
    QString parser_version_pattern;
};
PreviewVersionPatterns get_preview_version_like_patterns();

// One indexed file the run may examine.
struct PreviewCandidate {
    QString id;
    QString filename;
    QString file_path;
    QString extension;
    QString deep_analysis_status;
    int has_previous_preview = 0;
};

// Compared part by part, smaller first; the texts by code point.
struct CandidatePriorityKey {
    int has_previous_preview = 0;
    int source_rank = 0;
    int direction_rank = 0;
    int weirdness = 0;
    qsizetype filename_length = 0;
    QString folded_path;

    bool operator<(const CandidatePriorityKey& other) const;
    bool operator==(const CandidatePriorityKey&) const = default;
};

CandidatePriorityKey candidate_priority_key(const PreviewCandidate& candidate);
int candidate_noise_score(const QString& filename, const QString& file_path);
// Up to three components after the first "by artist" folder, in priority text form.
QStringList get_by_artist_path_segments(const QString& file_path);
// The two sides of the file name's artist/title split, cleaned; two empty texts without a split.
std::pair<QString, QString> filename_candidate_parts(const QString& filename);

} // namespace vq
