#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vq {

class DatabaseManager;

// The newest ARCHIVED source-archive record of exactly this source path: source_path,
// archive_root, archive_path, status, message, archived_at.
std::optional<QVariantMap> find_archived_source_record(DatabaseManager& database,
                                                       const QString& source_path);

} // namespace vq
