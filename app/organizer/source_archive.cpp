#include "app/organizer/source_archive.h"

#include "app/core/contained_folder.h"
#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "app/organizer/copy_guard.h"
#include "app/source/hash_service.h"
#include "app/source/verified_file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

const QString SOURCE_GONE = QStringLiteral("Source file no longer exists.");
const QString MOVED =
    QStringLiteral("Source file moved to MIDI Archive after verified organized copy.");
const QString SOURCE_CHANGED =
    QStringLiteral("Source file changed after its verified copy was made. Nothing was moved.");
const QString ARCHIVE_COPY_MISMATCH = QStringLiteral(
    "Archive copy does not match the source's recorded digest. The source was left in place.");
const QString LEAVES_ARCHIVE = QStringLiteral(
    "The archive folder %1 leads outside the MIDI Archive through a link. The source was left "
    "in place.");
const QString SOURCE_NOT_REMOVED = QStringLiteral(
    "The source file could not be removed after its archive copy was made, so the copy was "
    "removed again and the source was left in place: %1");
const QString INTERRUPTED = QStringLiteral(
    "An earlier archive run was interrupted before this source was archived. It was left in "
    "place.");
// The intended archive path, recorded before the source moves.
const QString MOVING = QStringLiteral("Moving the source file to the MIDI Archive.");
const int CANDIDATE_PAGE = 500;
const QString SOURCE_ARCHIVE_TABLE = QStringLiteral("library_organizer_source_archive_actions");

// Successful copies whose action has no ARCHIVED record, newest first.
const QString UNARCHIVED_COPIES = QStringLiteral(
    "SELECT id, file_id, source_path, source_hash, target_path, target_size_bytes, target_hash, "
    "status, action_mode, executed_at FROM library_organizer_actions a "
    "WHERE status IN ('COPIED', 'SOURCE_ARCHIVED') AND action_mode = 'COPY' AND NOT EXISTS ("
    "SELECT 1 FROM library_organizer_source_archive_actions r WHERE r.organizer_action_id = a.id "
    "AND r.status = 'ARCHIVED') ORDER BY executed_at DESC, updated_at DESC "
    "LIMIT :limit OFFSET :offset");

struct ArchiveRecord {
    QString status;
    QString message;
    std::optional<QString> archive_path;
};

std::optional<qint64> regular_file_size(const QString& path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

bool overlaps(const QString& a, const QString& b) {
    return is_path_inside(a, b) || is_path_inside(b, a);
}

QString record_insert_sql() {
    return QStringLiteral(
        "INSERT INTO library_organizer_source_archive_actions (id, organizer_action_id, file_id, "
        "source_path, archive_root, archive_path, status, message, created_at, updated_at, "
        "archived_at) VALUES (:id, :action_id, :file_id, :source_path, :archive_root, "
        ":archive_path, :status, :message, :now, :now, :archived_at)");
}

void insert_record(Session& session, const SourceArchiveCandidate& candidate,
                   const QString& archive_root, const ArchiveRecord& record) {
    const QString now = iso_utc_stamp(now_utc());
    const bool archived = record.status == u"ARCHIVED";
    session.run(record_insert_sql(),
                {{QStringLiteral("id"), new_uuid()},
                 {QStringLiteral("action_id"), candidate.organizer_action_id},
                 {QStringLiteral("file_id"), candidate.file_id},
                 {QStringLiteral("source_path"), candidate.source_path},
                 {QStringLiteral("archive_root"), archive_root},
                 {QStringLiteral("archive_path"),
                  record.archive_path ? QVariant(*record.archive_path) : QVariant()},
                 {QStringLiteral("status"), record.status},
                 {QStringLiteral("message"), record.message},
                 {QStringLiteral("now"), now},
                 {QStringLiteral("archived_at"), archived ? QVariant(now) : QVariant()}});
    if (!archived)
        return;
    session.run(
        QStringLiteral("UPDATE library_organizer_actions SET status = 'SOURCE_ARCHIVED', "
                       "updated_at = :now WHERE id = :id AND status = 'COPIED' AND "
                       "action_mode = 'COPY'"),
        {{QStringLiteral("now"), now}, {QStringLiteral("id"), candidate.organizer_action_id}});
}

QString relative_archive_path(const QString& source, const std::optional<QString>& source_root) {
    if (source_root) {
        const QString resolved_source = resolve_non_strict(source);
        const QString resolved_root = resolve_non_strict(*source_root);
        if (resolved_source != resolved_root && is_path_inside(resolved_source, resolved_root)) {
            const QString prefix =
                resolved_root.endsWith(u'/') ? resolved_root : resolved_root + u'/';
            return resolved_source.mid(prefix.size());
        }
    }
    return path_name(source);
}

// The n-th name tried for `path`: the path itself, then "stem (n).suffix".
QString numbered(const QString& path, qint64 n) {
    if (n == 0)
        return path;
    return path_join(path_parent(path),
                     path_stem(path) + QStringLiteral(" (%1)").arg(n) + path_suffix(path));
}

bool entry_exists(const ContainedFolder& folder, const QString& name) {
    struct stat info;
    return ::fstatat(folder.fd(), QFile::encodeName(name).constData(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

// One candidate on its way: where it is meant to go and, once known, how it ended.
struct PlannedMove {
    const SourceArchiveCandidate* candidate = nullptr;
    QString relative_folder;
    QString wanted;
    std::optional<QString> intended;
    std::optional<ArchiveRecord> outcome;
};

// The run in three steps: every candidate's archive path chosen and recorded as intended in one
// unit of work, the files moved, and every outcome recorded in one unit of work. A run killed
// in between leaves intents that the next run settles from the disk.
class Archiver {
public:
    Archiver(DatabaseManager& database, QString archive_root, std::optional<QString> source_root)
        : database_(database), archive_root_(std::move(archive_root)),
          source_root_(std::move(source_root)) {}

    std::vector<PlannedMove> run(const std::vector<SourceArchiveCandidate>& candidates) {
        std::vector<PlannedMove> moves;
        for (const SourceArchiveCandidate& candidate : candidates)
            if (!candidate.organizer_action_id.isEmpty() && !candidate.source_path.isEmpty())
                moves.push_back(planned(candidate));
        record_all(moves, [](const PlannedMove& move) {
            return move.intended ? std::optional<ArchiveRecord>(ArchiveRecord{
                                       QStringLiteral("MOVING"), MOVING, *move.intended})
                                 : std::nullopt;
        });
        for (PlannedMove& move : moves)
            if (!move.outcome)
                move.outcome = outcome_of(move);
        record_all(moves, [](const PlannedMove& move) { return move.outcome; });
        return moves;
    }

private:
    template <class RecordOf>
    void record_all(const std::vector<PlannedMove>& moves, RecordOf record_of) {
        database_.session_scope([&](Session& session) {
            for (const PlannedMove& move : moves)
                if (const std::optional<ArchiveRecord> record = record_of(move))
                    insert_record(session, *move.candidate, archive_root_, *record);
        });
    }

    void record(const SourceArchiveCandidate& candidate, const ArchiveRecord& outcome) {
        database_.session_scope(
            [&](Session& session) { insert_record(session, candidate, archive_root_, outcome); });
    }

    // The archive path chosen for the candidate: the first free name, also among the names this
    // run has chosen already; or the outcome when there is none to choose.
    PlannedMove planned(const SourceArchiveCandidate& candidate) {
        PlannedMove move{&candidate, {}, {}, {}, {}};
        if (!regular_file_size(candidate.source_path)) {
            move.outcome = {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
            return move;
        }
        const QString relative = relative_archive_path(candidate.source_path, source_root_);
        move.relative_folder = relative.contains(u'/') ? path_parent(relative) : QString();
        move.wanted = path_join(archive_root_, relative);
        const ContainedFolder folder(archive_root_, move.relative_folder, false);
        if (folder.left_root()) {
            move.outcome = {QStringLiteral("FAILED"), LEAVES_ARCHIVE.arg(folder.failed_path()),
                            move.wanted};
            return move;
        }
        for (qint64 n = 0; !move.intended; ++n) {
            const QString path = numbered(move.wanted, n);
            if (!chosen_.contains(path) &&
                (folder.error() || !entry_exists(folder, path_name(path))))
                move.intended = path;
        }
        chosen_.insert(*move.intended);
        return move;
    }

    ArchiveRecord outcome_of(PlannedMove& move) {
        const SourceArchiveCandidate& candidate = *move.candidate;
        if (!regular_file_size(candidate.source_path))
            return {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
        try {
            if (HashService::hash_file(candidate.source_path) != candidate.source_hash)
                return {QStringLiteral("FAILED"), SOURCE_CHANGED, move.wanted};
            // Opened by descriptor below the archive folder, so a link inside the archive can
            // never take the source elsewhere.
            const ContainedFolder folder(archive_root_, move.relative_folder, true);
            if (folder.left_root())
                return {QStringLiteral("FAILED"), LEAVES_ARCHIVE.arg(folder.failed_path()),
                        move.wanted};
            if (folder.error())
                throw os_error(folder.error(), folder.failed_path());
            return moved(move, folder);
        } catch (const std::exception& e) {
            return {QStringLiteral("FAILED"), error_text(e), move.wanted};
        }
    }

    // Puts the file under the intended name with `publish` (0 or an errno value, given the
    // name's path through `folder`); when that name was taken meanwhile, under the next free
    // one, recorded as intended first. None, with the errno value in `error`, when publishing
    // fails otherwise than by EEXIST.
    template <class Publish>
    std::optional<QString> publish_under_free_name(PlannedMove& move, const ContainedFolder& folder,
                                                   Publish publish, int& error) {
        for (qint64 n = 0;; ++n) {
            const QString path = n == 0 ? *move.intended : numbered(move.wanted, n);
            if (n > 0) {
                if (chosen_.contains(path) || entry_exists(folder, path_name(path)))
                    continue;
                record(*move.candidate, {QStringLiteral("MOVING"), MOVING, path});
                chosen_.insert(path);
                move.intended = path;
            }
            error = publish(folder.entry_path(path_name(path)));
            if (error == 0)
                return path;
            if (error != EEXIST)
                return std::nullopt;
        }
    }

    // Within one file system a rename; across file systems a proven copy first, then the
    // source goes. A source that cannot be removed takes its copy back out of the archive: it
    // was not archived.
    ArchiveRecord moved(PlannedMove& move, const ContainedFolder& folder) {
        const SourceArchiveCandidate& candidate = *move.candidate;
        int error = 0;
        const std::optional<QString> renamed = publish_under_free_name(
            move, folder,
            [&](const QString& path) { return try_rename_no_replace(candidate.source_path, path); },
            error);
        if (renamed)
            return {QStringLiteral("ARCHIVED"), MOVED, *renamed};
        if (error != EXDEV)
            throw os_error(error, *move.intended);
        remove_abandoned_staged_copies(folder.entry_path(QString()));
        StagedCopy copy(candidate.source_path, folder.entry_path(path_name(*move.intended)));
        if (copy.read_back_digest() != candidate.source_hash)
            raise_error("ValueError", ARCHIVE_COPY_MISMATCH);
        const std::optional<QString> published = publish_under_free_name(
            move, folder, [&](const QString& path) { return copy.try_publish_as(path); }, error);
        if (!published)
            throw os_error(error, *move.intended);
        // The archive copy's name is on disk for good before the source goes.
        ::fsync(folder.fd());
        if (::unlink(QFile::encodeName(candidate.source_path).constData()) != 0) {
            const QString failure = error_text(os_error(errno, candidate.source_path));
            ::unlinkat(folder.fd(), QFile::encodeName(path_name(*published)).constData(), 0);
            return {QStringLiteral("FAILED"), SOURCE_NOT_REMOVED.arg(failure), move.wanted};
        }
        return {QStringLiteral("ARCHIVED"), MOVED, *published};
    }

    DatabaseManager& database_;
    QString archive_root_;
    std::optional<QString> source_root_;
    QSet<QString> chosen_;
};

// The intended moves of a run killed before it recorded their outcome: the latest record of
// their action is still the intent.
const QString INTERRUPTED_MOVES = QStringLiteral(
    "SELECT r.organizer_action_id, r.file_id, r.source_path, r.archive_root, r.archive_path, "
    "a.source_hash FROM library_organizer_source_archive_actions r JOIN "
    "library_organizer_actions a ON a.id = r.organizer_action_id WHERE r.status = 'MOVING' AND "
    "NOT EXISTS (SELECT 1 FROM library_organizer_source_archive_actions later WHERE "
    "later.organizer_action_id = r.organizer_action_id AND later.rowid > r.rowid)");

// What a killed run left, recorded as it is on disk: a source found only in the archive is
// archived there; an archive copy beside its source still in place is removed again, so the
// source stays a candidate without a second copy being made. The archive copy is reached by
// descriptor below the archive folder, as when it was made.
ArchiveRecord settled_move(const QString& source_path, const QString& archive_root,
                           const QString& archive_path, const QString& source_hash) {
    const QString prefix = archive_root.endsWith(u'/') ? archive_root : archive_root + u'/';
    const QString relative =
        archive_path.startsWith(prefix) ? archive_path.mid(prefix.size()) : path_name(archive_path);
    const ContainedFolder folder(
        archive_root, relative.contains(u'/') ? path_parent(relative) : QString(), false);
    const QString copy = folder.entry_path(path_name(relative));
    const bool copy_in_archive =
        !folder.error() && regular_file_size(copy) && HashService::hash_file(copy) == source_hash;
    const bool source_in_place = regular_file_size(source_path).has_value();
    if (copy_in_archive && !source_in_place)
        return {QStringLiteral("ARCHIVED"), MOVED, archive_path};
    if (!source_in_place)
        return {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
    if (copy_in_archive)
        ::unlinkat(folder.fd(), QFile::encodeName(path_name(relative)).constData(), 0);
    return {QStringLiteral("FAILED"), INTERRUPTED, archive_path};
}

void settle_interrupted_moves(DatabaseManager& database) {
    struct Settled {
        SourceArchiveCandidate move;
        QString archive_root;
        ArchiveRecord record;
    };
    std::vector<Settled> settled;
    for (const SqlRow& row : database.session_scope(
             [](Session& session) { return session.execute(INTERRUPTED_MOVES); })) {
        Settled one;
        one.move.organizer_action_id = row.at(0).toString();
        one.move.file_id = row.at(1).toString();
        one.move.source_path = row.at(2).toString();
        one.archive_root = row.at(3).toString();
        const QString archive_path = row.at(4).toString();
        try {
            one.record = settled_move(one.move.source_path, one.archive_root, archive_path,
                                      row.at(5).toString());
        } catch (const std::exception& e) {
            one.record = {QStringLiteral("FAILED"), error_text(e), archive_path};
        }
        settled.push_back(std::move(one));
    }
    database.session_scope([&](Session& session) {
        for (const Settled& one : settled)
            insert_record(session, one.move, one.archive_root, one.record);
    });
}

std::optional<QString> given_folder(const std::optional<QString>& text) {
    if (!text || strip(*text).isEmpty())
        return std::nullopt;
    return expand_user(strip(*text));
}

} // namespace

QString checked_archive_root(const QString& archive_root,
                             const ProtectedFolders& protected_folders) {
    if (strip(archive_root).isEmpty())
        raise_error("ValueError", QStringLiteral("archive_root must not be empty."));
    const QString root = expand_user(strip(archive_root));
    const QString resolved = resolve_non_strict(root);
    for (const auto& folder : {protected_folders.source_root, protected_folders.organized_root}) {
        const auto given = given_folder(folder);
        if (given && overlaps(resolved, resolve_non_strict(*given)))
            raise_error("ValueError",
                        QStringLiteral("The MIDI Archive folder must not be, contain or lie inside "
                                       "the source folder or the Organized Library folder: ") +
                            root);
    }
    return root;
}

std::vector<SourceArchiveCandidate>
get_verified_source_archive_candidates(DatabaseManager& database, int limit) {
    ensure_runtime_table(database, SOURCE_ARCHIVE_TABLE);
    std::vector<SourceArchiveCandidate> candidates;
    for (int offset = 0; int(candidates.size()) < limit; offset += CANDIDATE_PAGE) {
        const SqlRows rows = database.session_scope([&](Session& session) {
            return session.execute(UNARCHIVED_COPIES, {{QStringLiteral("limit"), CANDIDATE_PAGE},
                                                       {QStringLiteral("offset"), offset}});
        });
        for (const SqlRow& row : rows) {
            const OrganizedCopyRecord copy = row_to_copy_record(row.to_map());
            if (!copy.is_verified() || copy.source_path.isEmpty())
                continue;
            const auto size = regular_file_size(copy.source_path);
            if (!size)
                continue;
            candidates.push_back({copy.action_id, copy.file_id, path_name(copy.source_path),
                                  copy.source_path, true, size, copy.source_hash, copy.target_path,
                                  copy.verification_status, copy.verification_message});
            if (int(candidates.size()) == limit)
                break;
        }
        if (int(rows.size()) < CANDIDATE_PAGE)
            break;
    }
    return candidates;
}

SourceArchiveResult archive_verified_source_candidates(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const ProtectedFolders& protected_folders,
                                                       int limit) {
    const QString root = checked_archive_root(archive_root, protected_folders);
    create_folders(root);
    ensure_runtime_table(database, SOURCE_ARCHIVE_TABLE);
    settle_interrupted_moves(database);
    const std::vector<SourceArchiveCandidate> candidates =
        get_verified_source_archive_candidates(database, limit);
    SourceArchiveResult result{int(candidates.size()), 0, 0, 0, root};
    Archiver archiver(database, root, given_folder(protected_folders.source_root));
    const std::vector<PlannedMove> moves = archiver.run(candidates);
    for (const PlannedMove& move : moves) {
        if (move.outcome->status == u"ARCHIVED")
            ++result.archived_count;
        else if (move.outcome->status == u"SKIPPED_SOURCE_MISSING")
            ++result.skipped_count;
        else
            ++result.failed_count;
    }
    // Candidates without action id or source path are skipped without a record.
    result.skipped_count += result.total_candidates - int(moves.size());
    return result;
}

std::optional<QVariantMap> find_archived_source_action_for_source_path(DatabaseManager& database,
                                                                       const QString& source_path) {
    const QString path = strip(source_path);
    if (path.isEmpty())
        return std::nullopt;
    ensure_runtime_table(database, SOURCE_ARCHIVE_TABLE);
    const auto row = database.session_scope([&](Session& session) {
        return session.fetch_one(
            QStringLiteral("SELECT source_path, archive_root, archive_path, status, message, "
                           "archived_at FROM library_organizer_source_archive_actions WHERE "
                           "status = 'ARCHIVED' AND source_path = :path ORDER BY archived_at "
                           "DESC, updated_at DESC LIMIT 1"),
            {{QStringLiteral("path"), path}});
    });
    if (!row)
        return std::nullopt;
    return row->to_map();
}

} // namespace vq
