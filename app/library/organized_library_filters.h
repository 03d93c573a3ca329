#pragma once

#include "app/library/organized_library_file.h"

#include <QString>
#include <vector>

// The search text, liked filter and genre filter over Organized Library records.
namespace vq {

inline const QString LIKED_FILTER_ALL = QStringLiteral("all");
inline const QString LIKED_FILTER_LIKED = QStringLiteral("liked");
inline const QString LIKED_FILTER_UNLIKED = QStringLiteral("unliked");
inline const QString GENRE_FILTER_ALL = QStringLiteral("all");
inline const QString GENRE_FILTER_WITH_GENRE = QStringLiteral("__with_genre__");
inline const QString GENRE_FILTER_WITHOUT_GENRE = QStringLiteral("__without_genre__");
inline const QString GENRE_FILTER_PREFIX = QStringLiteral("genre::");

struct OrganizedLibraryFilterCriteria {
    QString search_text;
    QString liked_filter = LIKED_FILTER_ALL;
    QString genre_filter = GENRE_FILTER_ALL;

    // Trimmed and fully case-folded.
    QString normalized_search_text() const;
    // "liked", "unliked" or "all".
    QString normalized_liked_filter() const;
    // Trimmed, case kept; empty becomes "all".
    QString normalized_genre_filter() const;
    bool has_active_filters() const;
};

// File name, artist folder, extension, genres, relative path and file key joined by blanks and
// case-folded.
QString build_organized_library_search_haystack(const OrganizedLibraryFile& record);

bool organized_library_row_matches_search(const OrganizedLibraryFile& record, const QString& text);
bool organized_library_row_matches_liked_filter(const OrganizedLibraryFile& record,
                                                const QString& value);
bool organized_library_row_matches_genre_filter(const OrganizedLibraryFile& record,
                                                const QString& value);
bool organized_library_row_matches_filters(const OrganizedLibraryFile& record,
                                           const OrganizedLibraryFilterCriteria& criteria);

// The records that pass all three filters, in their input order.
std::vector<OrganizedLibraryFile>
filter_organized_library_rows(const std::vector<OrganizedLibraryFile>& rows,
                              const OrganizedLibraryFilterCriteria& criteria);

// The rows of one load with their haystacks and genres folded once, so that each change of the
// filters costs substring tests only. Rebuild it when the rows or their genres change.
class OrganizedLibrarySearchIndex {
public:
    explicit OrganizedLibrarySearchIndex(std::vector<OrganizedLibraryFile> rows);

    const std::vector<OrganizedLibraryFile>& rows() const { return rows_; }
    // Positions in rows() of the records that pass, ascending.
    std::vector<qsizetype> matching_positions(const OrganizedLibraryFilterCriteria& criteria) const;
    std::vector<OrganizedLibraryFile>
    matching_rows(const OrganizedLibraryFilterCriteria& criteria) const;
    // A like changes no folded text, so the records of the file change in place.
    void set_liked(const QString& file_path, bool liked);

private:
    struct Folded {
        QString haystack;
        QStringList genres;
    };

    std::vector<OrganizedLibraryFile> rows_;
    std::vector<Folded> folded_;
};

} // namespace vq
