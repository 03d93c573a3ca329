#pragma once

#include "app/core/json_text.h"

#include <QDateTime>
#include <QString>

// What the file system says about one file on disk, for the file detail page.
namespace vq {

// "%Y-%m-%d %H:%M:%S" in local time.
QString format_modified_timestamp(const QDateTime& modified);

// An object of detail_source ("physical_file"), filename, file_path, extension, file_size_bytes
// (null when unknown), file_exists, is_file, modified_at (empty when unknown) and parent_folder.
// Size and time are read only for an existing regular file.
Json build_physical_file_detail(const QString& file_path);

} // namespace vq
