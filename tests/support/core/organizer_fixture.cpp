/*
 * Fills the organizer tables and the library folder for tests, by two routes. The insert functions
 * write job and action rows directly, with default values that a test can override, so that a
 * chosen state exists without running the organizer. copy_into_library instead sends files through
 * the real services, from scan to copy. Rows refer to one another by id, so a job and an indexed
 * file come before an action.
 */
#include "organizer_fixture.h"

#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_executor.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/source/hash_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/scan_ingest_service.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vq::test {

QString insert_organizer_job(DatabaseManager& database) {
    const QString id = new_uuid();
    const QString now = iso_utc_stamp(now_utc());
    database.session_scope([&](Session& session) {
        session.run(u"INSERT INTO library_organizer_jobs (id, mode, status, organized_root, "_s
                    u"max_files, confidence_threshold, created_at, updated_at) VALUES (:id, "_s
                    u"'COPY', 'COMPLETED', '/organized', 100, 0.9, :now, :now)"_s,
                    {{u"id"_s, id}, {u"now"_s, now}});
    });
    return id;
}

// Builds a complete COPIED action from the indexed file and fixed defaults, then lays `overrides`
// over it. Keys are column names: a known key replaces its default, and a new one, such as
// target_hash, adds a column to the statement.
QString insert_organizer_action(DatabaseManager& database, const QString& job_id,
                                const QString& file_id, const QVariantMap& overrides) {
    const QString now = iso_utc_stamp(now_utc());
    const auto file = database.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT * FROM files WHERE id = :id"_s, {{u"id"_s, file_id}});
    });
    // The expectation does not stop the function, so the defaults below fall back to empty values
    // when the row is absent.
    EXPECT_TRUE(file) << "no files row " << file_id.toStdString();
    QVariantMap values{
        {u"id"_s, new_uuid()},
        {u"job_id"_s, job_id},
        {u"file_id"_s, file_id},
        {u"action_mode"_s, u"COPY"_s},
        {u"status"_s, u"COPIED"_s},
        {u"source_path"_s, file ? (*file)[u"file_path"_s] : QVariant(QString())},
        {u"source_filename"_s, file ? (*file)[u"filename"_s] : QVariant(QString())},
        {u"source_extension"_s, u".mid"_s},
        {u"source_size_bytes"_s, file ? (*file)[u"file_size_bytes"_s] : QVariant(0)},
        {u"source_hash"_s, file ? (*file)[u"file_hash"_s] : QVariant(QString())},
        {u"detected_artist"_s, u"Artist"_s},
        {u"detected_title"_s, u"Title"_s},
        {u"detection_source"_s, u"MUSICBRAINZ"_s},
        {u"confidence_score"_s, 1.0},
        {u"confidence_reason"_s, u"test"_s},
        {u"organized_root"_s, u"/organized"_s},
        {u"target_artist_dir"_s, u"Artist"_s},
        {u"target_filename"_s, u"Title.mid"_s},
        {u"target_path"_s, u"/organized/Artist/Title.mid"_s},
        {u"collision_strategy"_s, u"SKIP"_s},
        {u"created_at"_s, now},
        {u"planned_at"_s, now},
        {u"executed_at"_s, now},
        {u"updated_at"_s, now},
    };
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        values.insert(it.key(), it.value());
    // The map's keys give both lists, so names and placeholders stay in step: the columns "id,
    // job_id" pair with ":id, :job_id". Keys go into the SQL text as they are, while values are
    // bound.
    QStringList columns = values.keys();
    QStringList placeholders;
    for (const QString& column : columns)
        placeholders << u':' + column;
    database.session_scope([&](Session& session) {
        session.run(u"INSERT INTO library_organizer_actions (%1) VALUES (%2)"_s.arg(
                        columns.join(u", "_s), placeholders.join(u", "_s)),
                    values);
    });
    // Read from the map rather than from the generated id, because an override may have replaced
    // it.
    return values.value(u"id"_s).toString();
}

// The file is written first because its hash is then taken from disk, so by default the row agrees
// with the file. Overrides come last, which lets a test record a size or hash that differs from
// the real one.
QString insert_verified_copy(DatabaseManager& database, const QString& job_id,
                             const QString& file_id, const QString& target_path,
                             const QByteArray& bytes, const QVariantMap& overrides) {
    write_file(target_path, bytes);
    QVariantMap values{{u"target_path"_s, target_path},
                       {u"target_size_bytes"_s, bytes.size()},
                       {u"target_hash"_s, HashService::hash_file(target_path)}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        values.insert(it.key(), it.value());
    return insert_organizer_action(database, job_id, file_id, values);
}

QVariantMap indexed_file(DatabaseManager& database, const QString& file_path) {
    const auto row = database.session_scope([&](Session& session) {
        return session.fetch_one(u"SELECT * FROM files WHERE file_path = :path"_s,
                                 {{u"path"_s, file_path}});
    });
    EXPECT_TRUE(row) << "not indexed: " << file_path.toStdString();
    return row ? row->to_map() : QVariantMap();
}

// Each tuple holds a file name relative to source_root, an artist and a title. The order matters:
// the folder is scanned, the corrections are saved for the scanned paths, and only then is the job
// planned and executed. A failed correction is reported, but the run goes on.
QString copy_into_library(DatabaseManager& database, const QString& source_root,
                          const QString& library_root,
                          const std::vector<std::tuple<QString, QString, QString>>& files) {
    ScanIngestService(database).ingest_directory(source_root);
    ManualCorrectionsService corrections(database);
    for (const auto& [name, artist, title] : files)
        EXPECT_TRUE(
            corrections.save_manual_correction_for_path(source_root + u'/' + name, artist, title)
                .success)
            << name.toStdString();
    ManualPlanRequest request;
    request.organized_root = library_root;
    // The limit equals the number of tuples, so three listed files give a job with max_files 3.
    request.max_files = int(files.size());
    const QString job_id = plan_library_organizer_job(database, request).job_id;
    execute_planned_copy_actions(database, job_id);
    return job_id;
}

} // namespace vq::test
