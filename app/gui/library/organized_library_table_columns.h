#pragma once

#include "app/gui/widgets/row_table_model.h"
#include "app/library/organized_library_file.h"

#include <functional>
#include <vector>

// The nine columns of the Organized Library table: tick box, heart, then the record's texts, each
// with the full path as tooltip. Titles are set by the page's retranslation.
namespace vq {

using OrganizedRecordOfRow = std::function<const OrganizedLibraryFile&(const TableRow&)>;

std::vector<TableColumn> organized_library_table_columns(const OrganizedRecordOfRow& record);

} // namespace vq
