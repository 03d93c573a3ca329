/*
 * Predicts whether a changed file list still fits an image and picks the extracted file that best
 * matches an image entry. The projection adds up whole clusters for kept and added files and
 * compares the sum with the image's data area and root directory size. The playback search turns
 * an entry's names into a set of keys, scores each playable file under a folder against them, and
 * accepts a result only when a name matches or one file is left as the clear choice. Nothing here
 * changes the image or the folder.
 */
#include "app/floppy/fat12_image_staging.h"

#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Case-folded, every run of characters outside a-z and 0-9 removed.
QString normalized_name(const QString& text) {
    // Lets names match despite different punctuation: "My_Song.mid" and "MY SONG MID" both become
    // "mysongmid".
    static const QRegularExpression outside(u"[^a-z0-9]+"_s);
    return case_fold(text).remove(outside);
}

// Puts exact and normalized forms of both names, with and without extension, into one set, so a
// single lookup tests a file name against all of them.
QSet<QString> entry_keys(const Fat12ImageFileEntry& entry) {
    QSet<QString> keys;
    for (const QString& text : {entry.display_name, entry.dos_name, path_stem(entry.display_name),
                                path_stem(entry.dos_name)}) {
        const QString trimmed = strip(text);
        if (trimmed.isEmpty())
            continue;
        keys.insert(case_fold(trimmed));
        const QString normalized = normalized_name(trimmed);
        // A name made only of marks normalizes to nothing. An empty key would match every file
        // whose own normalized name is empty.
        if (!normalized.isEmpty())
            keys.insert(normalized);
    }
    return keys;
}

} // namespace

qint64 staged_allocation(qint64 size_bytes, qint64 cluster_size) {
    // A cluster size of 0 or less is taken as 1, which avoids dividing by zero. With 1024-byte
    // clusters, 1025 bytes take 2048 and 0 bytes take 1024.
    const qint64 cluster = std::max<qint64>(1, cluster_size);
    return std::max<qint64>(1, (size_bytes + cluster - 1) / cluster) * cluster;
}

// Removed names that match no file have no effect, and equal added sizes are counted separately.
// Rounding is done per file, since files never share a cluster: two 100-byte files need two
// clusters.
Fat12StagingProjection project_staging(const Fat12ImageListing& listing,
                                       const QSet<QString>& removed_dos_names,
                                       const std::vector<qint64>& added_sizes) {
    Fat12StagingProjection projection;
    projection.cluster_size = listing.info.bytes_per_sector * listing.info.sectors_per_cluster;
    for (const Fat12ImageFileEntry& file : listing.files) {
        if (removed_dos_names.contains(file.dos_name))
            continue;
        ++projection.projected_file_count;
        projection.projected_allocation +=
            staged_allocation(file.file_size_bytes, projection.cluster_size);
    }
    for (const qint64 size : added_sizes) {
        ++projection.projected_file_count;
        projection.projected_allocation += staged_allocation(size, projection.cluster_size);
    }
    projection.projected_free = listing.info.data_size_bytes - projection.projected_allocation;
    projection.projected_free_root_entries =
        listing.info.root_entry_count - projection.projected_file_count;
    // Both limits count: many tiny files can use up the root directory while data space remains.
    // Exactly 0 left over still fits.
    projection.fits = projection.projected_free >= 0 && projection.projected_free_root_entries >= 0;
    return projection;
}

QString format_signed_bytes(qint64 size_bytes) {
    const QString magnitude = format_bytes(size_bytes < 0 ? -size_bytes : size_bytes);
    return size_bytes < 0 ? u"-"_s + magnitude : magnitude;
}

// Separators are replaced before the dots are trimmed, so the result is a single folder name:
// "../a" becomes ".._a" and then "_a", while ".." ends up empty.
QString sanitize_extract_folder_name(const QString& name) {
    QString cleaned = strip(name);
    cleaned.replace(u'/', u'_').replace(u'\\', u'_');
    return strip_chars(cleaned, u" .");
}

bool is_playable_image_name(const QString& name) {
    const QString suffix = to_lower(path_suffix(name));
    return suffix == u".kar"_s || suffix == u".mid"_s || suffix == u".midi"_s;
}

std::vector<PlaybackCandidate> rank_playback_candidates(const QString& folder,
                                                        const Fat12ImageFileEntry& entry) {
    const QSet<QString> keys = entry_keys(entry);
    std::vector<PlaybackCandidate> candidates;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        // Symbolic links are skipped, so a link to a playable file is not a second candidate for
        // it.
        if (!info.isFile() || info.isSymLink() || !is_playable_image_name(info.fileName()))
            continue;
        const QString name = info.fileName();
        const QString stem = path_stem(name);
        // The points add up. For an entry shown as "SONG.MID", a file "song.kar" gets 90 + 80 =
        // 170 for its stem. Equal size alone gives 45, below the weakest name match of 80.
        int score = 0;
        score += keys.contains(case_fold(name)) ? 100 : 0;
        score += keys.contains(case_fold(stem)) ? 90 : 0;
        score += keys.contains(normalized_name(name)) ? 85 : 0;
        score += keys.contains(normalized_name(stem)) ? 80 : 0;
        score += info.size() == entry.file_size_bytes ? 45 : 0;
        candidates.push_back({info.filePath(), score});
    }
    // Breaking ties by path keeps the choice independent of the order in which the folder is read,
    // unless two paths differ only in case.
    std::sort(candidates.begin(), candidates.end(),
              [](const PlaybackCandidate& a, const PlaybackCandidate& b) {
                  if (a.score != b.score)
                      return a.score > b.score;
                  return compare_code_points(case_fold(a.path), case_fold(b.path)) > 0;
              });
    return candidates;
}

std::optional<QString> find_extracted_playback_file(const QString& folder,
                                                    const Fat12ImageFileEntry& entry) {
    const std::vector<PlaybackCandidate> candidates = rank_playback_candidates(folder, entry);
    if (candidates.empty())
        return std::nullopt;
    // Any name match reaches 80, so the steps below run only when no candidate matches by name.
    if (candidates.front().score >= 80)
        return candidates.front().path;
    std::optional<QString> same_size;
    int same_size_count = 0;
    for (const PlaybackCandidate& candidate : candidates) {
        if (QFileInfo(candidate.path).size() == entry.file_size_bytes) {
            same_size = candidate.path;
            ++same_size_count;
        }
    }
    // Two or more files of the right size are ambiguous, so none of them is chosen on size.
    if (same_size_count == 1)
        return same_size;
    if (candidates.size() == 1)
        return candidates.front().path;
    return std::nullopt;
}

} // namespace vq
