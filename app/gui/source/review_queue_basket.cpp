#include "app/gui/source/review_queue_basket.h"

#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString BASKET_SOURCE_REVIEW_QUEUE = u"Review Queue"_s;

// One indexed file into the basket; false when the path is not indexed.
bool add_indexed_file_to_basket(DatabaseManager& database, const QString& file_path) {
    const QString now = iso_utc_stamp(now_utc());
    return database.session_scope([&](Session& session) {
        const auto file = session.fetch_one(
            u"SELECT id, filename, file_path, file_size_bytes FROM files WHERE file_path = :path "
            u"LIMIT 1"_s,
            {{u"path"_s, file_path}});
        if (!file)
            return false;
        const QVariant file_id = file->at(0);
        const int updated = session.run(
            u"UPDATE floppy_basket_items SET source = :source, notes = NULL, updated_at = :now "
            u"WHERE file_id = :file_id AND status = 'ACTIVE'"_s,
            {{u"source"_s, BASKET_SOURCE_REVIEW_QUEUE}, {u"now"_s, now}, {u"file_id"_s, file_id}});
        if (updated == 0)
            session.run(u"INSERT INTO floppy_basket_items (id, file_id, file_path, filename, "
                        u"file_size_bytes, source, status, disk_number, disk_position, notes, "
                        u"created_at, updated_at) VALUES (:id, :file_id, :file_path, :filename, "
                        u":size, :source, 'ACTIVE', NULL, NULL, NULL, :now, :now)"_s,
                        {{u"id"_s, new_uuid()},
                         {u"file_id"_s, file_id},
                         {u"file_path"_s, file->at(2)},
                         {u"filename"_s, file->at(1)},
                         {u"size"_s, file->at(3)},
                         {u"source"_s, BASKET_SOURCE_REVIEW_QUEUE},
                         {u"now"_s, now}});
        return true;
    });
}

} // namespace

QVariantMap hand_review_queue_records_to_floppy_basket(DatabaseManager& database,
                                                       const QStringList& record_ids) {
    if (record_ids.isEmpty())
        return {{u"success"_s, false},
                {u"message"_s, u"No review queue records selected."_s},
                {u"added_count"_s, 0}};
    QStringList paths;
    database.session_scope([&](Session& session) {
        for (const QString& id : record_ids) {
            const auto row = session.fetch_one(
                u"SELECT file_path FROM review_queue_records WHERE id = :id AND status = "
                u"'ACTIVE'"_s,
                {{u"id"_s, id}});
            if (row)
                paths.append(row->at(0).toString());
        }
    });
    qint64 added = 0;
    for (const QString& path : paths)
        added += add_indexed_file_to_basket(database, path) ? 1 : 0;
    return {{u"success"_s, true},
            {u"message"_s, u"Selected review queue files added to the floppy basket."_s},
            {u"added_count"_s, added}};
}

} // namespace vq
