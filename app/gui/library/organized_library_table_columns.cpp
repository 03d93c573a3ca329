/*
 * Describes the library table's columns as functions that compute each cell from its row when
 * asked. Position gives a column its meaning: 0 keeps its defaults, 1 is the favorite symbol, and
 * 2 to 8 are the record's texts.
 */
#include "app/gui/library/organized_library_table_columns.h"

#include "app/shell/language_service.h"

using namespace Qt::StringLiterals;

namespace vq {

std::vector<TableColumn> organized_library_table_columns(const OrganizedRecordOfRow& record) {
    std::vector<TableColumn> columns(2);
    columns[1] = {
        {},
        [record](const TableRow& row) {
            return t(record(row).is_liked ? u"organized_library.favorite.liked_symbol"_s
                                          : u"organized_library.favorite.unliked_symbol"_s);
        },
        [](const TableRow&) { return t(u"organized_library.favorite.row_toggle.tooltip"_s); },
        Qt::AlignCenter};
    const auto path_tip = [record](const TableRow& row) { return record(row).file_path; };
    // The order here fixes the column indexes: filename lands at 2, relative_path at 7 and
    // file_path at 8.
    const std::function<QString(const OrganizedLibraryFile&)> texts[] = {
        [](const OrganizedLibraryFile& r) { return r.filename; },
        [](const OrganizedLibraryFile& r) { return r.artist_folder; },
        [](const OrganizedLibraryFile& r) { return r.display_genres(); },
        [](const OrganizedLibraryFile& r) { return r.display_size(); },
        [](const OrganizedLibraryFile& r) { return r.display_modified_time(); },
        [](const OrganizedLibraryFile& r) { return r.relative_path; },
        [](const OrganizedLibraryFile& r) { return r.file_path; },
    };
    for (const auto& text : texts) {
        // The lambda captures record and text by copy because it outlives this call, while text
        // refers into a local array.
        columns.push_back(
            {{}, [record, text](const TableRow& row) { return text(record(row)); }, path_tip});
    }
    return columns;
}

} // namespace vq
