/*
 * Builds the JSON description of one path from a single QFileInfo, giving an answer for missing
 * paths and folders as well instead of failing.
 */
#include "app/source/file_detail_provider_service.h"

#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vq {

QString format_modified_timestamp(const QDateTime& modified) {
    return local_stamp(modified, u"%Y-%m-%d %H:%M:%S"_s);
}

Json build_physical_file_detail(const QString& file_path) {
    const QString written = path_text_form(file_path);
    const QFileInfo info(written);
    // exists() follows links; a dangling link still counts as something at the path.
    const bool exists = info.exists() || info.isSymLink();
    // Follows links, so a link to a file counts as a file. A folder gives file_exists true and
    // is_file false, with null size and empty time.
    const bool is_file = info.isFile();

    // Stays null unless a size was read, so an empty file (0) can be told from an unknown size.
    Json size = nullptr;
    QString modified_at;
    if (is_file) {
        if (const qint64 bytes = info.size(); bytes >= 0)
            size = bytes;
        if (const QDateTime modified = info.lastModified(); modified.isValid())
            modified_at = format_modified_timestamp(modified);
    }

    Json detail = Json::object();
    detail["detail_source"] = "physical_file";
    detail["filename"] = ss(path_name(written));
    detail["file_path"] = ss(written);
    detail["extension"] = ss(to_lower(path_suffix(written)));
    detail["file_size_bytes"] = size;
    detail["file_exists"] = exists;
    detail["is_file"] = is_file;
    detail["modified_at"] = ss(modified_at);
    detail["parent_folder"] = ss(path_parent(written));
    return detail;
}

} // namespace vq
