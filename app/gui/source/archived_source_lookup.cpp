/*
 * Looks up the latest successful archive record of a source path, making sure the table exists
 * before the query reads it.
 */
#include "app/gui/source/archived_source_lookup.h"

#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"

using namespace Qt::StringLiterals;

namespace vq {

std::optional<QVariantMap> find_archived_source_record(DatabaseManager& database,
                                                       const QString& source_path) {
    const QString path = strip(source_path);
    // A blank path gives no record without touching the database.
    if (path.isEmpty())
        return std::nullopt;
    ensure_runtime_table(database, u"library_organizer_source_archive_actions"_s);
    const auto row = database.session_scope([&](Session& session) {
        // Equal archived_at values are settled by updated_at, and the trimmed path is bound as a
        // parameter rather than joined into the SQL.
        return session.fetch_one(
            u"SELECT source_path, archive_root, archive_path, status, message, archived_at "
            u"FROM library_organizer_source_archive_actions WHERE status = 'ARCHIVED' AND "
            u"source_path = :path ORDER BY archived_at DESC, updated_at DESC LIMIT 1"_s,
            {{u"path"_s, path}});
    });
    if (!row)
        return std::nullopt;
    return row->to_map();
}

} // namespace vq
