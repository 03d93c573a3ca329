/*
 * Decides which library records pass a search text, a liked filter and a genre filter, all three
 * of which must hold. Filter values are normalized first, so that blank ones let everything
 * through. The row functions fold a record's text on each call, while the search index folds all
 * its records once at construction and then answers each set of criteria with positions into its
 * rows. Both ways share the helpers for the liked and genre tests, which keeps their answers
 * alike.
 */
#include "app/library/organized_library_filters.h"

#include "app/core/text_rules.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

QStringList folded_genres(const QStringList& genres) {
    QStringList folded;
    folded.reserve(genres.size());
    for (const QString& genre : genres)
        folded.append(case_fold(genre));
    return folded;
}

// " Liked " becomes "liked"; a value that is neither liked nor unliked falls back to "all" and
// filters nothing.
QString normalized_liked(const QString& value) {
    const QString folded = case_fold(strip(value));
    return folded == LIKED_FILTER_LIKED || folded == LIKED_FILTER_UNLIKED ? folded
                                                                          : LIKED_FILTER_ALL;
}

// The case stays because GenreTest compares the special values and the prefix exactly; it folds
// only the name after the prefix.
QString normalized_genre(const QString& value) {
    const QString trimmed = strip(value);
    return trimmed.isEmpty() ? GENRE_FILTER_ALL : trimmed;
}

bool liked_passes(bool is_liked, const QString& normalized) {
    if (normalized == LIKED_FILTER_LIKED)
        return is_liked;
    if (normalized == LIKED_FILTER_UNLIKED)
        return !is_liked;
    return true;
}

// A genre filter made ready for many records: the kind of test and the folded name.
struct GenreTest {
    enum class Kind { All, WithGenre, WithoutGenre, Named } kind = Kind::All;
    QString folded_name;

    // "genre::Jazz" becomes Named with the name "jazz", as mid drops the 7 characters of the
    // prefix. A value of no known form, such as a bare "Jazz", keeps Kind::All and passes every
    // record.
    explicit GenreTest(const QString& normalized) {
        if (normalized == GENRE_FILTER_WITH_GENRE) {
            kind = Kind::WithGenre;
        } else if (normalized == GENRE_FILTER_WITHOUT_GENRE) {
            kind = Kind::WithoutGenre;
        } else if (normalized.startsWith(GENRE_FILTER_PREFIX)) {
            kind = Kind::Named;
            folded_name = case_fold(normalized.mid(GENRE_FILTER_PREFIX.size()));
        }
    }

    // `folded` are the record's genres, case-folded.
    bool passes(const QStringList& folded) const {
        switch (kind) {
        case Kind::WithGenre:
            return !folded.isEmpty();
        case Kind::WithoutGenre:
            return folded.isEmpty();
        // Whole genres are compared: the name "rock" passes a record with the genre "Rock", but
        // not one that has only "Indie Rock".
        case Kind::Named:
            return folded.contains(folded_name);
        case Kind::All:
            break;
        }
        return true;
    }
};

} // namespace

QString OrganizedLibraryFilterCriteria::normalized_search_text() const {
    return case_fold(strip(search_text));
}

QString OrganizedLibraryFilterCriteria::normalized_liked_filter() const {
    return normalized_liked(liked_filter);
}

QString OrganizedLibraryFilterCriteria::normalized_genre_filter() const {
    return normalized_genre(genre_filter);
}

bool OrganizedLibraryFilterCriteria::has_active_filters() const {
    return !normalized_search_text().isEmpty() || normalized_liked_filter() != LIKED_FILTER_ALL ||
           normalized_genre_filter() != GENRE_FILTER_ALL;
}

// For "Song.mid" in the folder "Abba" the text starts with "song.mid abba .mid". A needle may run
// across a joint, so "mid abba" matches.
QString build_organized_library_search_haystack(const OrganizedLibraryFile& record) {
    const QStringList fields = {record.filename,         record.artist_folder, record.extension,
                                record.display_genres(), record.relative_path, record.file_path};
    return case_fold(fields.join(u' '));
}

// The needle is searched as one piece, inner blanks included, not word by word. An empty needle
// passes without building the haystack.
bool organized_library_row_matches_search(const OrganizedLibraryFile& record, const QString& text) {
    const QString needle = case_fold(strip(text));
    return needle.isEmpty() || build_organized_library_search_haystack(record).contains(needle);
}

bool organized_library_row_matches_liked_filter(const OrganizedLibraryFile& record,
                                                const QString& value) {
    return liked_passes(record.is_liked, normalized_liked(value));
}

bool organized_library_row_matches_genre_filter(const OrganizedLibraryFile& record,
                                                const QString& value) {
    return GenreTest(normalized_genre(value)).passes(folded_genres(record.genres));
}

bool organized_library_row_matches_filters(const OrganizedLibraryFile& record,
                                           const OrganizedLibraryFilterCriteria& criteria) {
    return organized_library_row_matches_search(record, criteria.search_text) &&
           organized_library_row_matches_liked_filter(record, criteria.liked_filter) &&
           organized_library_row_matches_genre_filter(record, criteria.genre_filter);
}

std::vector<OrganizedLibraryFile>
filter_organized_library_rows(const std::vector<OrganizedLibraryFile>& rows,
                              const OrganizedLibraryFilterCriteria& criteria) {
    // Copies and folds all rows for this one call; repeated filtering of the same rows is cheaper
    // on an index that is kept.
    return OrganizedLibrarySearchIndex(rows).matching_rows(criteria);
}

OrganizedLibrarySearchIndex::OrganizedLibrarySearchIndex(std::vector<OrganizedLibraryFile> rows)
    : rows_(std::move(rows)) {
    // The loop reads rows_ because the parameter has been moved from. folded_[i] belongs to
    // rows_[i], so neither vector may be reordered or resized alone.
    folded_.reserve(rows_.size());
    for (const OrganizedLibraryFile& record : rows_)
        folded_.push_back(
            {build_organized_library_search_haystack(record), folded_genres(record.genres)});
}

std::vector<qsizetype> OrganizedLibrarySearchIndex::matching_positions(
    const OrganizedLibraryFilterCriteria& criteria) const {
    const QString needle = criteria.normalized_search_text();
    const QString liked = criteria.normalized_liked_filter();
    const GenreTest genre(criteria.normalized_genre_filter());
    std::vector<qsizetype> positions;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // The liked and genre tests come first, as they usually cost less than a substring search
        // through the haystack.
        if (!liked_passes(rows_[i].is_liked, liked) || !genre.passes(folded_[i].genres))
            continue;
        if (!needle.isEmpty() && !folded_[i].haystack.contains(needle))
            continue;
        positions.push_back(static_cast<qsizetype>(i));
    }
    return positions;
}

std::vector<OrganizedLibraryFile>
OrganizedLibrarySearchIndex::matching_rows(const OrganizedLibraryFilterCriteria& criteria) const {
    std::vector<OrganizedLibraryFile> matching;
    for (qsizetype position : matching_positions(criteria))
        matching.push_back(rows_[static_cast<size_t>(position)]);
    return matching;
}

// The key is compared as exact text, and the loop runs to the end so that duplicate records of a
// file change together; an unknown path changes nothing. Later matches read is_liked from rows_
// and so see the new value.
void OrganizedLibrarySearchIndex::set_liked(const QString& file_path, bool liked) {
    for (OrganizedLibraryFile& record : rows_)
        if (record.file_path == file_path)
            record.is_liked = liked;
}

} // namespace vq
