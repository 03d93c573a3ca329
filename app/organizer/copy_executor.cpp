#include "app/organizer/copy_executor.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/guard.h"
#include "app/core/ordered_pipeline.h"
#include "app/core/path_text.h"
#include "app/core/stop_token.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/organizer/planned_source.h"
#include "app/source/hash_service.h"
#include "app/source/verified_file_copy.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vq {

namespace {

const QString SOURCE_GONE = QStringLiteral("Source file no longer exists.");
const QString TARGET_EXISTS =
    QStringLiteral("Target file already exists at execution time. No overwrite performed.");
const QString SOURCE_CHANGED = QStringLiteral("Source hash changed since planning. Copy skipped.");
const QString HASH_MISMATCH =
    QStringLiteral("Hash mismatch after copy. Copied target was removed.");

// Actions are carried out in groups: every copy of a group is written, then every one synced and
// proven, then published, then the group's folders are synced and its outcomes recorded in one
// transaction. Writing all before syncing any, and publishing none while copies are being synced,
// lets the disk's waits overlap as they do for a bulk copy followed by one sync.
const int GROUP_SIZE = 256;
// Copies written or synced at once: mostly waits for the disk.
const int COPY_THREADS = 8;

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

// Whatever is neither copied nor failed counts as skipped.
void count(RunCounts& counts, QLatin1StringView status) {
    if (status == ACTION_STATUS_COPIED)
        ++counts.copied;
    else if (status == ACTION_STATUS_FAILED)
        ++counts.failed;
    else
        ++counts.skipped;
}

Outcome failed(const std::exception& error) {
    return {ACTION_STATUS_FAILED, error_text(error), {}, {}};
}

void record(Session& session, const QString& action_id, const Outcome& outcome,
            const QString& now) {
    const bool executed = outcome.status != ACTION_STATUS_SKIPPED;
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
}

// The target already holds the planned content: the copy of an earlier run that was published
// but not yet recorded when that run ended (killed, or its record failed).
std::optional<Outcome> earlier_copy(const QString& target, const QString& planned_hash) {
    struct stat entry;
    if (::lstat(QFile::encodeName(target).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return std::nullopt;
    try {
        const PlannedSource found = measure_planned_source(target);
        if (found.hash == planned_hash)
            return Outcome{ACTION_STATUS_COPIED, QString(), qint64(found.size_bytes), found.hash};
    } catch (const Error&) {
        // Unreadable: it is not shown to be the copy, so it stays untouched as another file.
    }
    return std::nullopt;
}

// Steps in order; a copy is attempted only for a source that still matches its plan.
std::optional<Outcome> precheck(const SqlRow& action) {
    const QString source = action[QStringLiteral("source_path")].toString();
    const QString target = action[QStringLiteral("target_path")].toString();
    const QString planned_hash = action[QStringLiteral("source_hash")].toString();
    const bool target_taken = path_entry_exists(target);
    if (target_taken)
        if (auto copied = earlier_copy(target, planned_hash))
            return copied;
    if (!is_existing_regular_file(source))
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_GONE, {}, {}};
    if (target_taken)
        return Outcome{ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}};
    if (HashService::hash_file(source) != planned_hash)
        return Outcome{ACTION_STATUS_SKIPPED, SOURCE_CHANGED, {}, {}};
    return std::nullopt;
}

// One action of a group: decided, or a copy on its way under its temporary name.
struct GroupItem {
    std::optional<Outcome> outcome;
    std::unique_ptr<StagedCopy> copy;
    QString digest;
    // The target this run has given the proven copy to.
    std::optional<QString> published;
};

// Runs `work(i)` for every item on the copy threads and waits for all.
void on_copy_threads(std::vector<GroupItem>& items,
                     const std::function<void(GroupItem&, qsizetype)>& work) {
    OrderedPipeline<bool> pipeline(
        qsizetype(items.size()),
        [&](qsizetype i) {
            work(items[size_t(i)], i);
            return true;
        },
        COPY_THREADS, int(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        pipeline.next();
}

// Files only, no database: each step catches its item's error as that item's outcome.
void write_copy(GroupItem& item, const SqlRow& action) {
    try {
        item.outcome = precheck(action);
        if (!item.outcome)
            item.copy = std::make_unique<StagedCopy>(
                action[QStringLiteral("source_path")].toString(),
                action[QStringLiteral("target_path")].toString(), StagedSync::Later);
    } catch (const std::exception& e) {
        item.outcome = failed(e);
    }
}

void sync_and_prove(GroupItem& item, const SqlRow& action) {
    if (item.outcome)
        return;
    try {
        item.copy->sync();
        item.digest = item.copy->read_back_digest();
        if (item.digest != action[QStringLiteral("source_hash")].toString()) {
            item.outcome =
                Outcome{ACTION_STATUS_FAILED, HASH_MISMATCH, item.copy->size(), item.digest};
            item.copy.reset();
        }
    } catch (const std::exception& e) {
        item.outcome = failed(e);
        item.copy.reset();
    }
}

// Gives the proven copy its name; a name taken meanwhile leaves it unpublished.
void publish(GroupItem& item, const QString& target) {
    if (item.outcome)
        return;
    try {
        item.copy->publish();
        item.outcome = Outcome{ACTION_STATUS_COPIED, QString(), item.copy->size(), item.digest};
        item.published = target;
    } catch (const Error& e) {
        item.outcome = e.kind() == "FileExistsError"
                           ? Outcome{ACTION_STATUS_SKIPPED, TARGET_EXISTS, {}, {}}
                           : failed(e);
    }
}

// Makes the group's new names durable (one sync per folder) before their records can be, then
// records every outcome in one transaction. When the records cannot be written, the group's new
// copies are taken back, so that no copy exists that no row knows, and the error ends the run. A
// kill before the commit leaves published copies whose actions are still PLANNED: the next run
// finds each at its target with the planned digest and records it COPIED.
void record_group(DatabaseManager& database, const SqlRows& actions, std::size_t first,
                  const std::vector<GroupItem>& items) {
    QSet<QString> folders;
    for (const GroupItem& item : items)
        if (item.published)
            folders.insert(path_parent(*item.published));
    for (const QString& folder : folders)
        sync_folder(folder);
    const QString now = iso_utc_stamp(now_utc());
    try {
        database.session_scope([&](Session& session) {
            for (std::size_t i = 0; i < items.size(); ++i)
                record(session, actions[first + i][QStringLiteral("id")].toString(),
                       *items[i].outcome, now);
        });
    } catch (...) {
        for (const GroupItem& item : items)
            if (item.published)
                ::unlink(QFile::encodeName(*item.published).constData());
        throw;
    }
}

// A set, so a folder shared by many actions is swept and synced once.
QSet<QString> target_folders_of(const SqlRows& actions) {
    QSet<QString> folders;
    for (const SqlRow& action : actions)
        folders.insert(path_parent(action[QStringLiteral("target_path")].toString()));
    return folders;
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

CopyExecutionOutcome execute_planned_copy_actions(DatabaseManager& database, const QString& job_id,
                                                  const AfterCopyHook& after_copy,
                                                  const std::stop_token& stop) {
    const SqlRows actions = database.session_scope([&](Session& session) {
        return session.execute(
            QStringLiteral("SELECT id, source_path, source_hash, target_path FROM "
                           "library_organizer_actions WHERE job_id = :job_id AND action_mode = "
                           "'COPY' AND status = 'PLANNED' ORDER BY target_path"),
            {{QStringLiteral("job_id"), job_id}});
    });
    for (const QString& folder : target_folders_of(actions))
        remove_abandoned_staged_copies(folder);
    RunCounts counts;
    for (std::size_t first = 0; first < actions.size(); first += GROUP_SIZE) {
        // Closing the application must not wait for every copy of a large job.
        throw_if_stop_requested(stop, QStringLiteral("the copy run was stopped"));
        std::vector<GroupItem> items(std::min<std::size_t>(GROUP_SIZE, actions.size() - first));
        on_copy_threads(items, [&](GroupItem& item, qsizetype i) {
            write_copy(item, actions[first + size_t(i)]);
        });
        on_copy_threads(items, [&](GroupItem& item, qsizetype i) {
            sync_and_prove(item, actions[first + size_t(i)]);
        });
        for (std::size_t i = 0; i < items.size(); ++i)
            publish(items[i], actions[first + i][QStringLiteral("target_path")].toString());
        record_group(database, actions, first, items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            count(counts, items[i].outcome->status);
            if (items[i].outcome->status == ACTION_STATUS_COPIED && after_copy)
                guarded("after a copy",
                        [&] { after_copy(actions[first + i][QStringLiteral("id")].toString()); });
        }
    }
    const QString status = run_status(counts);
    finish_job(database, job_id, counts, status);
    return {job_id, counts.copied, counts.failed, counts.skipped, status};
}

} // namespace vq
