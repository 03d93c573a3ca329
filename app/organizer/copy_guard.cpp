/*
 * Decides whether a source file still has a good copy by selecting successful COPY actions and
 * checking each target on disk. A row is read by column name into plain text fields, trimmed into
 * a record, and then verified by existence, file type, size and digest, in that order. The lookup
 * by source and the full listing verify the rows they fetch, while the yes/no question stops at
 * the first verified one. Reads go either through a session the caller holds or through a short
 * unit of work that has ended before files are hashed.
 */
#include "app/organizer/copy_guard.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/source/hash_service.h"

#include <QFile>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// copy_action_row_of looks these columns up by name, so a column it reads must stay in this list,
// while their order is free. The trailing space separates the text from the WHERE clause appended
// to it.
const QString ACTION_COLUMNS =
    u"SELECT id, file_id, source_path, source_hash, target_path, target_size_bytes, "_s
    u"target_hash, status, action_mode, executed_at FROM library_organizer_actions "_s;
const QString SUCCESSFUL_COPIES =
    u"WHERE status IN ('COPIED', 'SOURCE_ARCHIVED') AND action_mode = 'COPY' "_s;
// The unary plus keeps the planner off the status and mode indexes, which hold nearly every
// action, so one source's probe uses the file id and path indexes.
const QString SUCCESSFUL_COPIES_OF_SOURCE =
    u"WHERE +status IN ('COPIED', 'SOURCE_ARCHIVED') AND +action_mode = 'COPY' "_s;
// The leading space matters: the source conditions end in a parameter name, and without it
// ":source_path" and "ORDER" would run together into one name.
const QString NEWEST_FIRST = u" ORDER BY executed_at DESC, updated_at DESC"_s;

CopyVerification verdict(QLatin1StringView status, const QString& message) {
    return {QString(status), message};
}

QString system_error_text(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

// Makes null and blank column text the same: a null read as an empty string and a text of spaces
// both become nullopt.
std::optional<QString> text_or_none(const QString& value) {
    QString text = strip(value);
    return text.isEmpty() ? std::nullopt : std::optional(std::move(text));
}

} // namespace

CopyVerification verify_target_copy(const QString& source_hash, const QString& target_path,
                                    std::optional<qint64> stored_target_size_bytes,
                                    const std::optional<QString>& stored_target_hash) {
    const QString path = strip(target_path);
    if (path.isEmpty())
        return verdict(COPY_MISSING_TARGET_PATH, u"The organizer action has no target_path."_s);

    namespace fs = std::filesystem;
    const fs::path target(QFile::encodeName(path).toStdString());
    std::error_code error;
    // Links are followed, so a link to a regular file is judged by that file and a dangling link
    // counts as missing. The not_found test comes before the error test because a missing path may
    // set the error code too, and would then be reported as a failed stat.
    const fs::file_status status = fs::status(target, error);
    if (status.type() == fs::file_type::not_found)
        return verdict(COPY_TARGET_MISSING, u"The target file no longer exists."_s);
    // Any other failure to learn what the path is must not pass as a copy.
    if (error)
        return verdict(COPY_TARGET_STAT_FAILED,
                       u"Could not stat target file: "_s + system_error_text(error));
    if (status.type() != fs::file_type::regular)
        return verdict(COPY_TARGET_NOT_FILE, u"The target path exists but is not a file."_s);

    // The file can vanish or become unreadable between the two calls, so this one has its own
    // error check.
    const std::uintmax_t actual_size = fs::file_size(target, error);
    if (error)
        return verdict(COPY_TARGET_STAT_FAILED,
                       u"Could not stat target file: "_s + system_error_text(error));
    // Comparing sizes first spares reading the whole file when the answer is already no: stored
    // 1000 against actual 900 ends here. Without a stored size the digest alone decides.
    if (stored_target_size_bytes && *stored_target_size_bytes != static_cast<qint64>(actual_size))
        return verdict(COPY_TARGET_SIZE_MISMATCH,
                       u"Target size does not match stored copy result. Stored=%1, actual=%2."_s
                           .arg(*stored_target_size_bytes)
                           .arg(static_cast<qint64>(actual_size)));

    const QString stored_hash = strip(stored_target_hash.value_or(QString()));
    // The digest recorded for the copy takes precedence, and a blank one falls back to the planned
    // source digest. With both blank, the digest step is skipped and the target is verified by its
    // presence as a regular file and any stored size.
    const QString expected = stored_hash.isEmpty() ? strip(source_hash) : stored_hash;
    if (!expected.isEmpty()) {
        QString actual;
        // A read failure becomes a status, so one unreadable target does not end a listing of
        // many.
        try {
            actual = HashService::hash_file(path);
        } catch (const std::exception& e) {
            return verdict(COPY_TARGET_HASH_FAILED,
                           u"Could not hash target file: "_s + error_text(e));
        }
        if (actual != expected)
            return verdict(COPY_TARGET_HASH_MISMATCH,
                           u"Target hash does not match expected hash."_s);
    }
    return verdict(COPY_VERIFIED, u"Target copy exists and matches stored verification data."_s);
}

CopyActionRow copy_action_row_of(const SqlRow& row) {
    auto text = [&](const char* column) { return row[QLatin1String(column)].toString(); };
    CopyActionRow action;
    action.id = text("id");
    action.file_id = text("file_id");
    action.source_path = text("source_path");
    action.source_hash = text("source_hash");
    action.target_path = text("target_path");
    const QVariant size = row[u"target_size_bytes"_s];
    // Null or blank means that no size was recorded, which later skips the size check. It must not
    // become 0, which would fail every non-empty target.
    if (!size.isNull() && !strip(size.toString()).isEmpty()) {
        bool ok = false;
        const qint64 value = strip(size.toString()).toLongLong(&ok);
        // "1024" is accepted, while "12.5" or "12x" throws. The guard's queries do not catch this,
        // so the error reaches their caller instead of the row being dropped.
        if (!ok)
            raise_error("ValueError", u"invalid target_size_bytes: "_s + size.toString());
        action.target_size_bytes = value;
    }
    action.target_hash = text("target_hash");
    action.status = text("status");
    action.action_mode = text("action_mode");
    action.executed_at = text("executed_at");
    return action;
}

// Verification gets the trimmed values kept in the record, so its status describes exactly the
// path, size and digests shown beside it. This reads the whole target when there is a digest to
// compare, so building a record can be slow.
OrganizedCopyRecord row_to_copy_record(const CopyActionRow& row) {
    OrganizedCopyRecord record;
    record.action_id = strip(row.id);
    record.file_id = strip(row.file_id);
    record.source_path = strip(row.source_path);
    record.source_hash = strip(row.source_hash);
    record.target_path = strip(row.target_path);
    record.target_size_bytes = row.target_size_bytes;
    record.target_hash = text_or_none(row.target_hash);
    record.status = strip(row.status);
    record.action_mode = strip(row.action_mode);
    record.executed_at = text_or_none(row.executed_at);
    const CopyVerification verification = verify_target_copy(
        record.source_hash, record.target_path, record.target_size_bytes, record.target_hash);
    record.verification_status = verification.status;
    record.verification_message = verification.message;
    return record;
}

// Each constructor sets one of the two pointers, and the other stays null. A guard built on a
// session must not outlive it.
SqlRows CopyGuard::read(const QString& sql, const SqlParams& params) {
    if (session_)
        return session_->execute(sql, params);
    return database_->session_scope([&](Session& session) { return session.execute(sql, params); });
}

// At least one key must be non-empty, which both callers check first; with two empty keys the last
// branch would search for an empty source path.
SqlRows CopyGuard::read_source_actions(const QString& file_id, const QString& source_path) {
    // One fixed statement per combination of keys, so each probe uses its own index.
    QString condition;
    SqlParams params;
    if (!file_id.isEmpty() && !source_path.isEmpty()) {
        // The parentheses are needed because AND binds tighter than OR. Without them, a row
        // matching only the path would pass whatever its status or mode.
        condition = u"AND (file_id = :file_id OR source_path = :source_path)"_s;
        params = {{u"file_id"_s, file_id}, {u"source_path"_s, source_path}};
    } else if (!file_id.isEmpty()) {
        // The empty key is left out instead of compared, so a source known only by its id does not
        // match rows that merely have an empty path.
        condition = u"AND file_id = :file_id"_s;
        params = {{u"file_id"_s, file_id}};
    } else {
        condition = u"AND source_path = :source_path"_s;
        params = {{u"source_path"_s, source_path}};
    }
    return read(ACTION_COLUMNS + SUCCESSFUL_COPIES_OF_SOURCE + condition + NEWEST_FIRST, params);
}

std::vector<OrganizedCopyRecord>
CopyGuard::get_successful_copy_records_for_source(const std::optional<QString>& file_id,
                                                  const std::optional<QString>& source_path) {
    const QString id = strip(file_id.value_or(QString()));
    const QString path = strip(source_path.value_or(QString()));
    if (id.isEmpty() && path.isEmpty())
        return {};
    std::vector<OrganizedCopyRecord> records;
    for (const SqlRow& row : read_source_actions(id, path))
        records.push_back(row_to_copy_record(copy_action_row_of(row)));
    return records;
}

bool CopyGuard::has_verified_organized_copy(const std::optional<QString>& file_id,
                                            const std::optional<QString>& source_path) {
    const QString id = strip(file_id.value_or(QString()));
    const QString path = strip(source_path.value_or(QString()));
    if (id.isEmpty() && path.isEmpty())
        return false;
    // With three copies, of which the newest was altered and the second is good, two targets are
    // checked and the third is never opened.
    for (const SqlRow& row : read_source_actions(id, path)) {
        if (row_to_copy_record(copy_action_row_of(row)).is_verified())
            return true;
    }
    return false;
}

// The limit bounds the rows fetched, not the verified ones: records that fail their check stay in
// the list with their status. It also bounds the work on disk, since each row's target is checked.
std::vector<OrganizedCopyRecord> CopyGuard::get_all_successful_copy_records(int limit) {
    const SqlRows rows =
        read(ACTION_COLUMNS + SUCCESSFUL_COPIES + NEWEST_FIRST + u" LIMIT :limit"_s,
             {{u"limit"_s, limit}});
    std::vector<OrganizedCopyRecord> records;
    records.reserve(rows.size());
    for (const SqlRow& row : rows)
        records.push_back(row_to_copy_record(copy_action_row_of(row)));
    return records;
}

} // namespace vq
