#pragma once

#include "app/database/sql.h"

#include <QString>
#include <QStringList>
#include <optional>

// The read-only queries of the source list pages and the file detail page over `files`, each in
// its own unit of work. Every list walks the filename index in order and stops at its limit, so
// its cost does not grow with the collection beyond the rows it skips.
namespace vq {

class DatabaseManager;

inline constexpr int SEARCH_DEFAULT_LIMIT = 100;
inline constexpr int HARDWARE_DEFAULT_LIMIT = 200;
inline constexpr int DEEP_FAILED_DEFAULT_LIMIT = 100;

// The device choices of the device page, each selecting the rows whose flag of that name is 1.
inline const QStringList HARDWARE_DEVICE_FILTERS{QStringLiteral("Yamaha"), QStringLiteral("Roland"),
                                                 QStringLiteral("Korg"),   QStringLiteral("XG"),
                                                 QStringLiteral("GS"),     QStringLiteral("GM")};

// Rows whose file name contains the trimmed text (ASCII letter case ignored; '%' and '_' match
// only themselves), by file name in code-point order.
SqlRows search_files(DatabaseManager& database, const QString& search_text,
                     int limit = SEARCH_DEFAULT_LIMIT);
// Rows flagged for one of HARDWARE_DEVICE_FILTERS; any other text selects every row.
SqlRows get_hardware_files(DatabaseManager& database, const QString& device_filter,
                           int limit = HARDWARE_DEFAULT_LIMIT);
// Rows whose deep analysis failed.
SqlRows get_deep_failed_files(DatabaseManager& database, int limit = DEEP_FAILED_DEFAULT_LIMIT);

// Every stored column of the row with exactly this path, then is_in_review_queue (its number of
// ACTIVE review queue rows); none when the path is not indexed.
std::optional<SqlRow> get_file_detail_by_path(DatabaseManager& database, const QString& file_path);

} // namespace vq
