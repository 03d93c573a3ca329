/*
 * Builds the choices of the genre filter from the genres held by the records, narrows them by a
 * search text and fills the records from the cached map. The merge has to come before the build,
 * which sees only what the records already hold.
 */
#include "app/library/organized_library_genre_options.h"

#include "app/core/text_rules.h"
#include "app/library/organized_library_filters.h"
#include "app/library/organized_library_genre_map.h"

#include <algorithm>

namespace vq {

std::vector<GenreFilterOption>
build_genre_filter_options(const std::vector<OrganizedLibraryFile>& records,
                           const QStringList& fixed_labels) {
    // value() gives an empty label where the list is too short, so the three options are there in
    // any case.
    std::vector<GenreFilterOption> options{{GENRE_FILTER_ALL, fixed_labels.value(0)},
                                           {GENRE_FILTER_WITH_GENRE, fixed_labels.value(1)},
                                           {GENRE_FILTER_WITHOUT_GENRE, fixed_labels.value(2)}};
    QStringList every_genre;
    for (const OrganizedLibraryFile& record : records)
        every_genre.append(record.genres);
    std::vector<std::pair<QString, QString>> genres; // folded, first spelling
    for (const QString& text : normalize_genres(every_genre))
        genres.emplace_back(case_fold(text), text);
    std::stable_sort(genres.begin(), genres.end(), [](const auto& a, const auto& b) {
        return code_point_less(a.first, b.first);
    });
    for (const auto& [folded, label] : genres)
        options.push_back({GENRE_FILTER_PREFIX + folded, label});
    return options;
}

std::vector<GenreFilterOption> filter_genre_options(const std::vector<GenreFilterOption>& options,
                                                    const QString& search_text) {
    // The fixed options are searched like the others and can drop out; a blank search text keeps
    // the whole list.
    const QString needle = case_fold(strip(search_text));
    std::vector<GenreFilterOption> shown;
    for (const GenreFilterOption& option : options) {
        if (needle.isEmpty() || case_fold(option.label).contains(needle))
            shown.push_back(option);
    }
    return shown;
}

void merge_cached_genres(std::vector<OrganizedLibraryFile>& records,
                         const QHash<QString, QStringList>& genre_map) {
    // Replaces and does not add, so a file missing from the map loses its earlier genres.
    for (OrganizedLibraryFile& record : records)
        record.genres = genre_map.value(record.file_path);
}

} // namespace vq
