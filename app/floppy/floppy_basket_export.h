#pragma once

#include "app/core/json_text.h"

#include <QList>
#include <QString>

// One FAT12 image per disk of the packed floppy basket, in a new folder per export.
namespace vq {

class FloppyBasketService;

struct FloppyExportImage {
    qint64 disk_number = 0;
    QString image_path;
    qint64 file_count = 0;
    qint64 used_bytes = 0;
    qint64 free_bytes_estimate = 0;
};

struct FloppyExportResult {
    bool success = false;
    QString message;
    QString output_dir; // empty when nothing was created
    qint64 image_count = 0;
    qint64 oversized_count = 0;
    QList<FloppyExportImage> images;
};

// exports/floppy_images in the folder "Kestrowyn Vorlaquinte" of the home folder.
QString default_floppy_images_folder();
// Where the floppy pages keep images: generated_files_root (trimmed, ~ expanded) plus
// floppy_images; else floppy_img_output_root; else default_floppy_images_folder().
QString get_floppy_image_output_root(const Json& settings);

// Creates output_root (and its parents) and in it a new folder named by the local time as
// "%Y%m%d_%H%M%S", or that name with "_2", "_3", ... when it is taken; an existing folder is
// never reused. Returns the new folder's path; throws the OSError family.
QString create_export_folder(const QString& output_root);

// Packs the basket, then writes Disk_001.img, Disk_002.img, ... for every disk. Refuses to write
// anything when a file is too large for a disk. Stops at the first image that cannot be written
// and reports the images written before. Throws ValueError for an unsupported capacity.
FloppyExportResult export_floppy_basket_images(FloppyBasketService& basket, qint64 capacity_bytes,
                                               const QString& output_root = {});

} // namespace vq
