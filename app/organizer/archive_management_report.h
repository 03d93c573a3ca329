#pragma once

#include <QString>

// The fixed English plain-text report of the archive management preview.
namespace vq {

struct ArchiveManagementPreviewResult;

// Lines joined with a line feed, ending with one; counts as "12,345", sizes up to " GB".
QString format_archive_management_preview_report(const ArchiveManagementPreviewResult& result);

} // namespace vq
