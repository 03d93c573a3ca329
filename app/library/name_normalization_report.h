#pragma once

#include "app/library/name_normalization_records.h"

#include <QString>

// The English texts of the name-normalization preview and the rename plan: lines joined by line
// feeds, without a final one.
namespace vq {

QString format_name_normalization_preview_report(const OrganizedLibraryNamePreviewResult& result);
QString format_name_normalization_apply_plan_report(const OrganizedLibraryRenamePlanResult& result);

} // namespace vq
