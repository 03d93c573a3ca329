#pragma once

#include "app/floppy/fat12_image_service.h"

#include <QString>
#include <optional>
#include <vector>

// Which disk each basket file goes on: next fit over the files in the order given (the basket
// hands them largest first), counting whole clusters of the chosen format.
namespace vq {

inline constexpr qint64 FLOPPY_720K_CAPACITY = 737280;
inline constexpr qint64 FLOPPY_1440K_CAPACITY = 1474560;

// The format whose image size is the capacity; ValueError "Unsupported floppy capacity: N".
const Fat12Format& get_fat12_format_for_capacity(qint64 capacity_bytes);
qint64 get_cluster_size_for_capacity(qint64 capacity_bytes);

// A disk and a place on it, both from 1; none for a file too large for any disk.
struct FloppyDiskPlace {
    std::optional<qint64> disk_number;
    std::optional<qint64> disk_position;
};

struct FloppyPackPlan {
    std::vector<FloppyDiskPlace> places; // one per size, in the same order
    qint64 disk_count = 0;
    qint64 oversized_count = 0;
};

// A disk once left is never filled again. A disk holds at most the format's data clusters and its
// root directory's entries; a file of 0 bytes takes one cluster.
FloppyPackPlan plan_floppy_disks(const std::vector<qint64>& sizes_bytes,
                                 const Fat12Format& fat_format);

} // namespace vq
