#pragma once

#include "app/library/organized_library_file.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The choices of the Organized Library's genre filter and the merge of cached genres into
// scanned records.
namespace vq {

struct GenreFilterOption {
    QString value;
    QString label;

    bool operator==(const GenreFilterOption&) const = default;
};

// The three fixed options (labels given by the caller, in the order all, with, without), then one
// per genre of the records: trimmed, once per case-folded spelling (the first spelling met
// shown), sorted by case-folded text in code-point order, valued "genre::" + case-folded text.
std::vector<GenreFilterOption>
build_genre_filter_options(const std::vector<OrganizedLibraryFile>& records,
                           const QStringList& fixed_labels);

// The options whose case-folded label contains the trimmed, case-folded search text.
std::vector<GenreFilterOption> filter_genre_options(const std::vector<GenreFilterOption>& options,
                                                    const QString& search_text);

// Each record's genres replaced by the map's entry for its file key (none when absent).
void merge_cached_genres(std::vector<OrganizedLibraryFile>& records,
                         const QHash<QString, QStringList>& genre_map);

} // namespace vq
