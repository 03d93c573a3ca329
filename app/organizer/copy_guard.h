#pragma once

#include "app/database/sql.h"
#include "app/organizer/organizer_vocabulary.h"

#include <QLatin1StringView>
#include <QString>
#include <optional>
#include <vector>

// Does an indexed source file already have a good copy in the Organized Library? A good copy is
// a COPY action in COPIED or SOURCE_ARCHIVED whose target still exists on disk with the recorded
// size and digest. Nothing is cached: every question re-reads the action rows and re-checks the
// files, so a copy deleted or changed by hand stops counting at once.
namespace vq {

class DatabaseManager;
class Session;

inline constexpr QLatin1StringView COPY_VERIFIED{"VERIFIED"};
inline constexpr QLatin1StringView COPY_MISSING_TARGET_PATH{"MISSING_TARGET_PATH"};
inline constexpr QLatin1StringView COPY_TARGET_MISSING{"TARGET_MISSING"};
inline constexpr QLatin1StringView COPY_TARGET_NOT_FILE{"TARGET_NOT_FILE"};
inline constexpr QLatin1StringView COPY_TARGET_STAT_FAILED{"TARGET_STAT_FAILED"};
inline constexpr QLatin1StringView COPY_TARGET_SIZE_MISMATCH{"TARGET_SIZE_MISMATCH"};
inline constexpr QLatin1StringView COPY_TARGET_HASH_FAILED{"TARGET_HASH_FAILED"};
inline constexpr QLatin1StringView COPY_TARGET_HASH_MISMATCH{"TARGET_HASH_MISMATCH"};

struct CopyVerification {
    QString status;
    QString message;

    bool operator==(const CopyVerification&) const = default;
};

// One successful copy action, verified again on disk.
struct OrganizedCopyRecord {
    QString action_id;
    QString file_id;
    QString source_path;
    QString source_hash;
    QString target_path;
    std::optional<qint64> target_size_bytes;
    std::optional<QString> target_hash;
    QString status;
    QString action_mode;
    std::optional<QString> executed_at;
    QString verification_status;
    QString verification_message;

    bool is_verified() const { return verification_status == COPY_VERIFIED; }
};

// Checks the target against the stored size and the expected digest (the stored target digest,
// else the source digest of the plan; neither: no digest check). Never throws for a target that
// cannot be measured or read: that is a status of its own.
CopyVerification verify_target_copy(const QString& source_hash, const QString& target_path,
                                    std::optional<qint64> stored_target_size_bytes,
                                    const std::optional<QString>& stored_target_hash);

// The columns of a library_organizer_actions row that a copy record is made of, as stored (null
// texts empty).
struct CopyActionRow {
    QString id;
    QString file_id;
    QString source_path;
    QString source_hash;
    QString target_path;
    std::optional<qint64> target_size_bytes;
    QString target_hash;
    QString status;
    QString action_mode;
    QString executed_at;
};

// Reads those columns by name from a row that selected them; a target_size_bytes that is no
// whole number throws ValueError.
CopyActionRow copy_action_row_of(const SqlRow& row);

// Trimmed and verified.
OrganizedCopyRecord row_to_copy_record(const CopyActionRow& row);

class CopyGuard {
public:
    // Each question reads in a unit of work of its own.
    explicit CopyGuard(DatabaseManager& database) : database_(&database) {}
    // Reads through a unit of work that the caller holds open (a planner's walk).
    explicit CopyGuard(Session& session) : session_(&session) {}

    // The successful copies of one source (matched by file id or by exact path), newest first;
    // both keys empty: none, without reading the database.
    std::vector<OrganizedCopyRecord>
    get_successful_copy_records_for_source(const std::optional<QString>& file_id,
                                           const std::optional<QString>& source_path);
    // The copy guard: verifies the source's copies newest first and stops at the first good one.
    bool has_verified_organized_copy(const std::optional<QString>& file_id,
                                     const std::optional<QString>& source_path);
    // Every successful copy, newest first, at most `limit`, each with its verification.
    std::vector<OrganizedCopyRecord> get_all_successful_copy_records(int limit = 1000);

private:
    // Each row is turned into a record only when it is looked at: the guard stops at the first
    // good copy.
    SqlRows read_source_actions(const QString& file_id, const QString& source_path);
    SqlRows read(const QString& sql, const SqlParams& params);

    DatabaseManager* database_ = nullptr;
    Session* session_ = nullptr;
};

} // namespace vq
