/*
 * Carries out the planned copies of one job and writes each outcome back to its action row.
 * Pipeline threads check the sources and produce proven copies under temporary names, while the
 * calling thread takes the results in action order, publishes the names and does all the database
 * work. A copy counts as done only when both its final name and its row exist; if the row cannot
 * be written, the name is removed again. After the last action the target folders are synced and
 * the job row gets its totals.
 */
#include "app/organizer/copy_executor.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/guard.h"
#include "app/core/ordered_pipeline.h"
#include "app/core/path_text.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/source/hash_service.h"
#include "app/source/verified_file_copy.h"

#include <QFile>
#include <QSet>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace vq {

namespace {

const QString SOURCE_GONE = QStringLiteral("Source file no longer exists.");
const QString TARGET_EXISTS =
    QStringLiteral("Target file already exists at execution time. No overwrite performed.");
const QString SOURCE_CHANGED = QStringLiteral("Source hash changed since planning. Copy skipped.");
// Proven copies waiting for their name at most at once.
const int PREPARED_AHEAD = 8;
const QString HASH_MISMATCH =
    QStringLiteral("Hash mismatch after copy. Copied target was removed.");

// How one action ended. An empty message is stored as null, and an unset size or hash leaves the
// stored column as it was.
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

// The coalesce calls keep old values where null is bound, so a skip does not touch size, hash or
// execution time. The message has no such protection: a successful copy clears an earlier error.
void record(DatabaseManager& database, const QString& action_id, const Outcome& outcome,
            const QString& now) {
    // A failed action counts as executed and gets a time stamp; a skipped one does not.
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

// Steps in order; a copy is attempted only for a source that still matches its plan.
std::optional<Outcome> precheck(const SqlRow& action) {
    // The cheap checks come first, since hashing reads the whole source.
    const QString source = action[QStringLiteral("source_path")].toString();
    if (!is_existing_regular_file(source))
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_GONE, {}, {}};
    // Spares a useless copy. The name can still be taken later, which is why publishing handles
    // that case again.
    if (path_entry_exists(action[QStringLiteral("target_path")].toString()))
        return Outcome{ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}};
    if (HashService::hash_file(source) != action[QStringLiteral("source_hash")].toString())
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_CHANGED, {}, {}};
    return std::nullopt;
}

// A copy proven under its temporary name, or the outcome that stopped it before.
struct PreparedCopy {
    // Either the outcome is set and the copy is null, or the copy and its digest are set and the
    // outcome is empty.
    std::optional<Outcome> outcome;
    std::unique_ptr<StagedCopy> copy;
    QString digest;
};

// Runs on the pipeline's threads: files only, no database.
PreparedCopy prepare(const SqlRow& action) {
    if (auto skipped = precheck(action))
        return {std::move(skipped), nullptr, {}};
    auto copy = std::make_unique<StagedCopy>(action[QStringLiteral("source_path")].toString(),
                                             action[QStringLiteral("target_path")].toString());
    QString digest = copy->read_back_digest();
    // Compares what was read back with the planned hash, not with the one computed in the
    // precheck, so a source that changed between check and copy is caught here as well.
    if (digest != action[QStringLiteral("source_hash")].toString())
        return {Outcome{ACTION_STATUS_FAILED, HASH_MISMATCH, copy->size(), digest}, nullptr, {}};
    return {std::nullopt, std::move(copy), std::move(digest)};
}

// Publishes the proven copy and records it before anything else happens. When the record cannot
// be written, the new copy is taken back, so no copy exists that no row knows.
Outcome publish_and_record(DatabaseManager& database, const SqlRow& action, PreparedCopy& prepared,
                           const QString& now) {
    // Another file may have taken the name since the precheck, for example from an earlier action
    // of this run with the same target. That is a skip; other errors go up to the run loop, which
    // records a failure.
    try {
        prepared.copy->publish();
    } catch (const Error& e) {
        if (e.kind() == "FileExistsError")
            return {ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}};
        throw;
    }
    const Outcome copied{ACTION_STATUS_COPIED, QString(), prepared.copy->size(), prepared.digest};
    try {
        // The name is already published at this point, so the file removed on an error is the one
        // this call has just created. The rethrown error makes the run loop try to record the
        // action as failed.
        record(database, action[QStringLiteral("id")].toString(), copied, now);
    } catch (...) {
        ::unlink(QFile::encodeName(action[QStringLiteral("target_path")].toString()).constData());
        throw;
    }
    return copied;
}

// A set, so a folder shared by many actions is swept and synced once.
QSet<QString> target_folders_of(const SqlRows& actions) {
    QSet<QString> folders;
    for (const SqlRow& action : actions)
        folders.insert(path_parent(action[QStringLiteral("target_path")].toString()));
    return folders;
}

// Whatever is neither copied nor failed counts as skipped.
void count(RunCounts& counts, QLatin1StringView status) {
    if (status == ACTION_STATUS_COPIED)
        ++counts.copied;
    else if (status == ACTION_STATUS_FAILED)
        ++counts.failed;
    else
        ++counts.skipped;
}

// Without a single copy the run reports no executed actions, even if some failed: 3 copied and 1
// failed is executed with errors, 0 copied and 4 failed is not executed.
QString run_status(const RunCounts& counts) {
    if (counts.copied > 0)
        return QString(counts.failed > 0 ? JOB_STATUS_EXECUTED_WITH_ERRORS : JOB_STATUS_EXECUTED);
    return QString(JOB_STATUS_NO_ACTIONS_EXECUTED);
}

// Replaces the executed count but adds to the failed and skipped counts, which already hold those
// from planning: 2 skipped then and 3 now give 5. An earlier start time is kept.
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
    // Only actions still planned are picked up, so a repeated run leaves finished, failed and
    // skipped ones alone.
    const SqlRows actions = database.session_scope([&](Session& session) {
        return session.execute(
            QStringLiteral("SELECT id, source_path, source_hash, target_path FROM "
                           "library_organizer_actions WHERE job_id = :job_id AND action_mode = "
                           "'COPY' AND status = 'PLANNED' ORDER BY target_path"),
            {{QStringLiteral("job_id"), job_id}});
    });
    const QSet<QString> target_folders = target_folders_of(actions);
    // Old leftovers are cleared before the pipeline starts to write new staged copies.
    for (const QString& folder : target_folders)
        remove_abandoned_staged_copies(folder);
    // Sources are read and copies written and proven a few at a time, so that waits for the disk
    // overlap; names are published and outcomes recorded here, one action after the other.
    OrderedPipeline<PreparedCopy> prepared(
        qsizetype(actions.size()), [&](qsizetype i) { return prepare(actions[size_t(i)]); },
        OrderedPipeline<PreparedCopy>::default_thread_count(), PREPARED_AHEAD);
    RunCounts counts;
    for (const SqlRow& action : actions) {
        const QString now = iso_utc_stamp(now_utc());
        const QString action_id = action[QStringLiteral("id")].toString();
        Outcome outcome;
        // Becomes true only when the row was written together with publishing, and so prevents a
        // second update below.
        bool recorded = false;
        try {
            // Must be called exactly once per action: results come in index order, and this is
            // what ties each copy to its row. An error from the preparing thread is handled as a
            // failure of this action.
            PreparedCopy copy = prepared.next();
            if (copy.outcome) {
                outcome = *copy.outcome;
            } else {
                outcome = publish_and_record(database, action, copy, now);
                // A skip decided while publishing has not been written yet, so it still goes
                // through the record call below.
                recorded = outcome.status == ACTION_STATUS_COPIED;
            }
        } catch (const std::exception& e) {
            outcome = {ACTION_STATUS_FAILED, error_text(e), {}, {}};
        }
        // Outside the try block on purpose: if even this write fails, the run ends with the error
        // and the job row gets no totals.
        if (!recorded)
            record(database, action_id, outcome, now);
        count(counts, outcome.status);
        if (recorded && after_copy)
            guarded("after a copy", [&] { after_copy(action_id); });
    }
    // One sync per folder makes the run's new names durable.
    for (const QString& folder : target_folders)
        sync_folder(folder);
    const QString status = run_status(counts);
    finish_job(database, job_id, counts, status);
    // These counts cover this run alone, unlike the failed and skipped totals in the job row.
    return {{QStringLiteral("job_id"), job_id},
            {QStringLiteral("copied_count"), counts.copied},
            {QStringLiteral("failed_count"), counts.failed},
            {QStringLiteral("skipped_count"), counts.skipped},
            {QStringLiteral("status"), status}};
}

} // namespace vq
