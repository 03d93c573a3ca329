#pragma once

#include "app/floppy/fat12_image_reader_service.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// What the IMG viewer works out about a loaded image besides reading it: whether staged removals
// and additions still fit the image's own geometry, the name of an extraction folder, and which
// extracted file is the image entry to play.
namespace vq {

struct Fat12StagingProjection {
    qint64 cluster_size = 0;
    qint64 projected_file_count = 0;
    qint64 projected_allocation = 0;        // bytes of whole clusters
    qint64 projected_free = 0;              // may be negative
    qint64 projected_free_root_entries = 0; // may be negative
    bool fits = false;
};

// The size in whole clusters of the image's cluster size, at least one cluster.
qint64 staged_allocation(qint64 size_bytes, qint64 cluster_size);
// The image's files not staged for removal (by raw name) plus the added files of these sizes.
Fat12StagingProjection project_staging(const Fat12ImageListing& listing,
                                       const QSet<QString>& removed_dos_names,
                                       const std::vector<qint64>& added_sizes);

// format_bytes of the absolute value, with a leading "-" for a negative size.
QString format_signed_bytes(qint64 size_bytes);

// Trimmed, "/" and "\" made "_", then blanks and dots trimmed from both ends; may be empty.
QString sanitize_extract_folder_name(const QString& name);

// .kar, .mid or .midi, compared in lower case.
bool is_playable_image_name(const QString& name);

struct PlaybackCandidate {
    QString path;
    int score = 0;
};

// Every playable regular file below `folder`, scored against the entry and ordered best first
// (equal scores by their case-folded path, descending).
std::vector<PlaybackCandidate> rank_playback_candidates(const QString& folder,
                                                        const Fat12ImageFileEntry& entry);
// The best candidate when it scores 80 or more; else the only one of the entry's size; else the
// only candidate; else none.
std::optional<QString> find_extracted_playback_file(const QString& folder,
                                                    const Fat12ImageFileEntry& entry);

} // namespace vq
