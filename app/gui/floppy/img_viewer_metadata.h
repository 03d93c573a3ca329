#pragma once

#include "app/floppy/fat12_image_reader_service.h"

#include <QString>

// The facts the IMG viewer shows about a loaded image, one "label: value" line each.
namespace vq {

// "0x" and two upper-case hexadecimal digits.
QString hex_byte_text(qint64 value);
QString img_viewer_metadata_text(const QString& image_path, const Fat12ImageListing& listing);

} // namespace vq
