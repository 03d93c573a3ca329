/*
 * Turns file sizes into disk numbers and positions by arithmetic alone, without touching files or
 * the database. The format found by exact image size supplies the cluster size and limits that
 * plan_floppy_disks applies in one pass.
 */
#include "app/floppy/floppy_disk_packing.h"

#include "app/core/errors.h"

namespace vq {

const Fat12Format& get_fat12_format_for_capacity(qint64 capacity_bytes) {
    if (capacity_bytes == FAT12_720K.image_size_bytes)
        return FAT12_720K;
    if (capacity_bytes == FAT12_1440K.image_size_bytes)
        return FAT12_1440K;
    raise_error("ValueError",
                QStringLiteral("Unsupported floppy capacity: %1").arg(capacity_bytes));
}

qint64 get_cluster_size_for_capacity(qint64 capacity_bytes) {
    return get_fat12_format_for_capacity(capacity_bytes).cluster_size_bytes();
}

FloppyPackPlan plan_floppy_disks(const std::vector<qint64>& sizes_bytes,
                                 const Fat12Format& fat_format) {
    const qint64 cluster_size = fat_format.cluster_size_bytes();
    const qint64 data_capacity = fat_format.data_capacity_bytes();
    const qint64 file_limit = fat_format.root_entry_count;
    FloppyPackPlan plan;
    plan.places.reserve(sizes_bytes.size());
    qint64 disk = 1;
    qint64 position = 1;
    qint64 used = 0;
    for (const qint64 size : sizes_bytes) {
        const qint64 allocation = fat_format.clusters_for_size(size) * cluster_size;
        if (allocation > data_capacity) {
            // An oversized file leaves the current disk untouched; if all are oversized,
            // disk_count stays 0.
            plan.places.push_back({});
            ++plan.oversized_count;
            continue;
        }
        // With 10 clusters per disk, files of 6, 5 and 4 clusters get disk 1 position 1, disk 2
        // position 1 and disk 2 position 2.
        if (allocation > data_capacity - used || position > file_limit) {
            ++disk;
            position = 1;
            used = 0;
        }
        plan.places.push_back({disk, position});
        plan.disk_count = disk;
        used += allocation;
        ++position;
    }
    return plan;
}

} // namespace vq
