#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <tuple>
#include <vector>

namespace vq {
class DatabaseManager;
}

// Rows that the organizer's copy jobs would write, for tests of their readers.
namespace vq::test {

// One copy job row; returns its id.
QString insert_organizer_job(DatabaseManager& database);

// One action of `job_id` for the `files` row `file_id`, copied from that row (path, name, size,
// digest). `overrides` sets any other column (status, action_mode, target_path, target_hash,
// target_size_bytes, executed_at, source_path, ...). Returns the action id.
QString insert_organizer_action(DatabaseManager& database, const QString& job_id,
                                const QString& file_id, const QVariantMap& overrides = {});

// A verified copy: writes `bytes` to `target_path` and inserts a COPIED action with the
// target's size and digest. Returns the action id.
QString insert_verified_copy(DatabaseManager& database, const QString& job_id,
                             const QString& file_id, const QString& target_path,
                             const QByteArray& bytes, const QVariantMap& overrides = {});

// The `files` row at `file_path` as a map (id, file_path, filename, file_hash, ...).
QVariantMap indexed_file(DatabaseManager& database, const QString& file_path);

} // namespace vq::test

namespace vq::test {

// Indexes `source_root` with the real ingest, saves a verified correction (artist, title) for
// each given file below it, then plans and executes one copy job into `library_root`. Returns
// the job id.
QString copy_into_library(DatabaseManager& database, const QString& source_root,
                          const QString& library_root,
                          const std::vector<std::tuple<QString, QString, QString>>& files);

} // namespace vq::test
