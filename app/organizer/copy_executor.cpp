#include "app/organizer/copy_executor.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/guard.h"
#include "app/core/path_text.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/source/hash_service.h"
#include "app/source/verified_file_copy.h"

#include <QFile>
#include <QSet>
#include <cstdio>
#include <unistd.h>

namespace vq {

namespace {

const QString SOURCE_GONE = QStringLiteral("Source file no longer exists.");
const QString TARGET_EXISTS =
    QStringLiteral("Target file already exists at execution time. No overwrite performed.");
const QString SOURCE_CHANGED = QStringLiteral("Source hash changed since planning. Copy skipped.");
const QString HASH_MISMATCH =
    QStringLiteral("Hash mismatch after copy. Copied target was removed.");

struct Outcome {
    QLatin1StringView status;
    QString message;
    QVariant target_size;
    QVariant target_hash;
};

struct RunCounts {
    int copied = 0;
    int failed = 0;
    int skipped = 0;
};

void record(DatabaseManager& database, const QString& action_id, const Outcome& outcome,
            const QString& now) {
    const bool executed = outcome.status != ACTION_STATUS_SKIPPED;
    database.session_scope([&](Session& session) {
        session.run(QStringLiteral("UPDATE library_organizer_actions SET status = :status, "
                                   "error_message = :message, target_size_bytes = "
                                   "coalesce(:size, target_size_bytes), target_hash = "
                                   "coalesce(:hash, target_hash), executed_at = "
                                   "coalesce(:executed_at, executed_at), updated_at = :now "
                                   "WHERE id = :id"),
                    {{QStringLiteral("status"), QString(outcome.status)},
                     {QStringLiteral("message"),
                      outcome.message.isEmpty() ? QVariant() : QVariant(outcome.message)},
                     {QStringLiteral("size"), outcome.target_size},
                     {QStringLiteral("hash"), outcome.target_hash},
                     {QStringLiteral("executed_at"), executed ? QVariant(now) : QVariant()},
                     {QStringLiteral("now"), now},
                     {QStringLiteral("id"), action_id}});
    });
}

// The copy is published only once proven, and recorded before anything else happens. When the
// record cannot be written, the new copy is taken back, so no copy exists that no row knows.
Outcome copy_and_record(DatabaseManager& database, const SqlRow& action, const QString& now) {
    const QString source = action[QStringLiteral("source_path")].toString();
    const QString target = action[QStringLiteral("target_path")].toString();
    const QString planned_hash = action[QStringLiteral("source_hash")].toString();
    StagedCopy copy(source, target);
    const QString digest = copy.read_back_digest();
    if (digest != planned_hash)
        return {ACTION_STATUS_FAILED, HASH_MISMATCH, copy.size(), digest};
    try {
        copy.publish();
    } catch (const Error& e) {
        if (e.kind() == "FileExistsError")
            return {ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}};
        throw;
    }
    const Outcome copied{ACTION_STATUS_COPIED, QString(), copy.size(), digest};
    try {
        record(database, action[QStringLiteral("id")].toString(), copied, now);
    } catch (...) {
        ::unlink(QFile::encodeName(target).constData());
        throw;
    }
    return copied;
}

// Steps in order; a copy is attempted only for a source that still matches its plan.
std::optional<Outcome> precheck(const SqlRow& action) {
    const QString source = action[QStringLiteral("source_path")].toString();
    if (!is_existing_regular_file(source))
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_GONE, {}, {}};
    if (path_entry_exists(action[QStringLiteral("target_path")].toString()))
        return Outcome{ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}};
    if (HashService::hash_file(source) != action[QStringLiteral("source_hash")].toString())
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_CHANGED, {}, {}};
    return std::nullopt;
}

void count(RunCounts& counts, QLatin1StringView status) {
    if (status == ACTION_STATUS_COPIED)
        ++counts.copied;
    else if (status == ACTION_STATUS_FAILED)
        ++counts.failed;
    else
        ++counts.skipped;
}

QString run_status(const RunCounts& counts) {
    if (counts.copied > 0)
        return QString(counts.failed > 0 ? JOB_STATUS_EXECUTED_WITH_ERRORS : JOB_STATUS_EXECUTED);
    return QString(JOB_STATUS_NO_ACTIONS_EXECUTED);
}

void finish_job(DatabaseManager& database, const QString& job_id, const RunCounts& counts,
                const QString& status) {
    const QString now = iso_utc_stamp(now_utc());
    database.session_scope([&](Session& session) {
        session.run(QStringLiteral("UPDATE library_organizer_jobs SET status = :status, "
                                   "executed_count = :copied, failed_count = failed_count + "
                                   ":failed, skipped_count = skipped_count + :skipped, "
                                   "started_at = coalesce(started_at, :now), finished_at = :now, "
                                   "updated_at = :now WHERE id = :id"),
                    {{QStringLiteral("status"), status},
                     {QStringLiteral("copied"), counts.copied},
                     {QStringLiteral("failed"), counts.failed},
                     {QStringLiteral("skipped"), counts.skipped},
                     {QStringLiteral("now"), now},
                     {QStringLiteral("id"), job_id}});
    });
}

} // namespace

QVariantMap execute_planned_copy_actions(DatabaseManager& database, const QString& job_id,
                                         const AfterCopyHook& after_copy) {
    const SqlRows actions = database.session_scope([&](Session& session) {
        return session.execute(
            QStringLiteral("SELECT id, source_path, source_hash, target_path FROM "
                           "library_organizer_actions WHERE job_id = :job_id AND action_mode = "
                           "'COPY' AND status = 'PLANNED' ORDER BY target_path"),
            {{QStringLiteral("job_id"), job_id}});
    });
    RunCounts counts;
    QSet<QString> cleaned_folders;
    for (const SqlRow& action : actions) {
        const QString now = iso_utc_stamp(now_utc());
        const QString action_id = action[QStringLiteral("id")].toString();
        const QString folder = path_parent(action[QStringLiteral("target_path")].toString());
        if (!cleaned_folders.contains(folder)) {
            remove_abandoned_staged_copies(folder);
            cleaned_folders.insert(folder);
        }
        Outcome outcome;
        bool recorded = false;
        try {
            if (const auto skipped = precheck(action)) {
                outcome = *skipped;
            } else {
                outcome = copy_and_record(database, action, now);
                recorded = outcome.status == ACTION_STATUS_COPIED;
            }
        } catch (const std::exception& e) {
            outcome = {ACTION_STATUS_FAILED, error_text(e), {}, {}};
        }
        if (!recorded)
            record(database, action_id, outcome, now);
        count(counts, outcome.status);
        if (recorded && after_copy)
            guarded("after a copy", [&] { after_copy(action_id); });
    }
    const QString status = run_status(counts);
    finish_job(database, job_id, counts, status);
    return {{QStringLiteral("job_id"), job_id},
            {QStringLiteral("copied_count"), counts.copied},
            {QStringLiteral("failed_count"), counts.failed},
            {QStringLiteral("skipped_count"), counts.skipped},
            {QStringLiteral("status"), status}};
}

} // namespace vq
