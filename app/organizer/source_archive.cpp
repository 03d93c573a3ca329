#include "app/organizer/source_archive.h"

#include "app/core/contained_folder.h"
#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/path_text.h"
#include "app/core/regular_file_entry.h"
#include "app/core/run_owner.h"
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
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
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
const QString IN_BOTH_PLACES = QStringLiteral(
    "Source file copied to MIDI Archive after verified organized copy, but neither the source "
    "file nor its archive copy could be removed, so the file is in both places: %1");
const QString SOURCE_IS_LINK = QStringLiteral(
    "The source file is a symbolic link, which is not archived. It was left in place.");
const QString OUTSIDE_ROOT = QStringLiteral(
    "The recorded archive path does not lie in the archive folder %1. Nothing was touched.");
const QString INTERRUPTED = QStringLiteral(
    "An earlier archive run was interrupted before this source was archived. It was left in "
    "place.");
// The intended archive path, recorded before the source moves, with the run that moves it.
const QString MOVING = QStringLiteral("Moving the source file to the MIDI Archive (run %1).");
const QRegularExpression MOVING_OWNER(QStringLiteral("\\(run ([^ )]+)\\)\\.$"));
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

// The path is the name really taken for ARCHIVED, the name hoped for with FAILED, and none when
// the source was missing.
struct ArchiveRecord {
    QString status;
    QString message;
    std::optional<QString> archive_path;
};

// stat follows symbolic links, so a link to a regular file counts, with its target's size. An
// empty file gives 0, which is still a value: callers must test the optional, not the number.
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

// Works in the caller's session so that the row stands or falls with the file operation done in
// the same scope. Each call adds a row under a new id, so an action that failed twice has two
// FAILED rows.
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
    // After any other outcome the action keeps its status and has no ARCHIVED row, so a later run
    // can pick it up again.
    if (!archived)
        return;
    session.run(
        QStringLiteral("UPDATE library_organizer_actions SET status = 'SOURCE_ARCHIVED', "
                       "updated_at = :now WHERE id = :id AND status = 'COPIED' AND "
                       "action_mode = 'COPY'"),
        {{QStringLiteral("now"), now}, {QStringLiteral("id"), candidate.organizer_action_id}});
}

// Both paths are resolved first so that they are compared in the same form. With the root
// /music/in, the source /music/in/a/b.mid gives a/b.mid, while a source outside the root, or no
// root at all, gives just b.mid.
QString relative_archive_path(const QString& source, const std::optional<QString>& source_root) {
    if (source_root) {
        const QString resolved_source = resolve_non_strict(source);
        const QString resolved_root = resolve_non_strict(*source_root);
        if (resolved_source != resolved_root && is_path_inside(resolved_source, resolved_root)) {
            // The root "/" already ends in a slash. Adding another would make the prefix two
            // characters long, and "/a.mid" would be cut to ".mid".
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

// The regular file at the name, links not followed, holds the bytes of `digest`.
bool holds_digest(int folder, const QString& name, const QString& path, const QString& digest) {
    const RegularFileEntry file(folder, name);
    return file.fd() >= 0 && HashService::hash_open_file(file.fd(), path) == digest;
}

// The archive folder, opened once for a whole run so that swapping it for a link meanwhile
// cannot send the remaining sources elsewhere.
std::unique_ptr<ContainedFolder> opened_root(const QString& root) {
    auto folder = std::make_unique<ContainedFolder>(root, true);
    if (folder->error())
        throw os_error(folder->error(), root);
    return folder;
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
// in between leaves intents that the next run settles from the disk; the intents name the run,
// so a run still at work in another process is left alone.
class Archiver {
public:
    Archiver(DatabaseManager& database, QString archive_root, std::optional<QString> source_root,
             QSet<QString> taken)
        : database_(database), archive_root_(std::move(archive_root)),
          source_root_(std::move(source_root)), root_(opened_root(archive_root_)),
          chosen_(std::move(taken)) {}

    std::vector<PlannedMove> run(const std::vector<SourceArchiveCandidate>& candidates) {
        std::vector<PlannedMove> moves;
        for (const SourceArchiveCandidate& candidate : candidates)
            if (!candidate.organizer_action_id.isEmpty() && !candidate.source_path.isEmpty())
                moves.push_back(planned(candidate));
        record_all(moves, [this](const PlannedMove& move) {
            return move.intended ? std::optional<ArchiveRecord>(intent(*move.intended))
                                 : std::nullopt;
        });
        for (PlannedMove& move : moves)
            if (!move.outcome)
                move.outcome = outcome_of(move);
        record_all(moves, [](const PlannedMove& move) { return move.outcome; });
        return moves;
    }

private:
    ArchiveRecord intent(const QString& path) const {
        return {QStringLiteral("MOVING"), MOVING.arg(run_.owner()), path};
    }

    template <class RecordOf>
    void record_all(const std::vector<PlannedMove>& moves, RecordOf record_of) {
        database_.session_scope([&](Session& session) {
            for (const PlannedMove& move : moves)
                if (const std::optional<ArchiveRecord> record = record_of(move))
                    insert_record(session, *move.candidate, archive_root_, *record);
        });
    }

    // Opens its own scope, so a FAILED row is kept although the move's unit of work was given up
    // before it.
    void record(const SourceArchiveCandidate& candidate, const ArchiveRecord& outcome) {
        database_.session_scope(
            [&](Session& session) { insert_record(session, candidate, archive_root_, outcome); });
    }

    // The archive path chosen for the candidate: the first free name, also among the names this
    // run (or a live one) has chosen already; or the outcome when there is none to choose.
    PlannedMove planned(const SourceArchiveCandidate& candidate) {
        PlannedMove move{&candidate, {}, {}, {}, {}};
        if (!regular_file_size(candidate.source_path)) {
            move.outcome = {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
            return move;
        }
        const QString relative = relative_archive_path(candidate.source_path, source_root_);
        move.relative_folder = relative.contains(u'/') ? path_parent(relative) : QString();
        move.wanted = path_join(archive_root_, relative);
        const ContainedFolder folder(*root_, move.relative_folder, false);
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
        try {
            // The bytes hashed are those of the file that moves: it is read through the
            // descriptor, and its name is checked to still be this file right before it goes.
            const RegularFileEntry source(AT_FDCWD, candidate.source_path);
            if (source.error() == ELOOP)
                return {QStringLiteral("FAILED"), SOURCE_IS_LINK, move.wanted};
            if (source.error() == ENOENT)
                return {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
            if (source.error())
                throw os_error(source.error(), candidate.source_path);
            if (HashService::hash_open_file(source.fd(), candidate.source_path) !=
                candidate.source_hash)
                return {QStringLiteral("FAILED"), SOURCE_CHANGED, move.wanted};
            // Opened by descriptor below the archive folder, so a link inside the archive can
            // never take the source elsewhere.
            const ContainedFolder folder(*root_, move.relative_folder, true);
            if (folder.left_root())
                return {QStringLiteral("FAILED"), LEAVES_ARCHIVE.arg(folder.failed_path()),
                        move.wanted};
            if (folder.error())
                throw os_error(folder.error(), folder.failed_path());
            return moved(move, folder, source);
        } catch (const std::exception& e) {
            return {QStringLiteral("FAILED"), error_text(e), move.wanted};
        }
    }

    // The outcome for a source whose name no longer leads to the file that was hashed.
    static ArchiveRecord source_gone_or_changed(const PlannedMove& move) {
        struct stat info;
        if (::lstat(QFile::encodeName(move.candidate->source_path).constData(), &info) != 0 &&
            errno == ENOENT)
            return {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
        return {QStringLiteral("FAILED"), SOURCE_CHANGED, move.wanted};
    }

    // Puts the file under the intended name with `publish` (0 or an errno value, given the
    // name in `folder`); when that name was taken meanwhile, under the next free one, recorded
    // as intended first. None, with the errno value in `error`, when publishing fails otherwise
    // than by EEXIST.
    template <class Publish>
    std::optional<QString> publish_under_free_name(PlannedMove& move, const ContainedFolder& folder,
                                                   Publish publish, int& error) {
        for (qint64 n = 0;; ++n) {
            const QString path = n == 0 ? *move.intended : numbered(move.wanted, n);
            if (n > 0) {
                if (chosen_.contains(path) || entry_exists(folder, path_name(path)))
                    continue;
                record(*move.candidate, intent(path));
                chosen_.insert(path);
                move.intended = path;
            }
            error = publish(path_name(path));
            if (error == 0)
                return path;
            if (error != EEXIST)
                return std::nullopt;
        }
    }

    // Within one file system a rename; across file systems a proven copy first, then the
    // source goes. A source that cannot be removed takes its copy back out of the archive: it
    // was not archived.
    ArchiveRecord moved(PlannedMove& move, const ContainedFolder& folder,
                        const RegularFileEntry& source) {
        const QString& source_path = move.candidate->source_path;
        bool changed = false;
        int error = 0;
        const std::optional<QString> renamed = publish_under_free_name(
            move, folder,
            [&](const QString& name) {
                changed = !source.still_at(source_path);
                return changed ? ESTALE
                               : try_rename_no_replace_at(AT_FDCWD, source_path, folder.fd(), name);
            },
            error);
        if (renamed)
            return {QStringLiteral("ARCHIVED"), MOVED, *renamed};
        if (changed)
            return source_gone_or_changed(move);
        if (error != EXDEV)
            throw os_error(error, *move.intended);
        remove_abandoned_staged_copies(folder.fd());
        StagedCopy copy(source.fd(), source_path, folder.fd(), *move.intended);
        if (copy.read_back_digest() != move.candidate->source_hash)
            raise_error("ValueError", ARCHIVE_COPY_MISMATCH);
        const std::optional<QString> published = publish_under_free_name(
            move, folder, [&](const QString& name) { return copy.try_publish_as(name); }, error);
        if (!published)
            throw os_error(error, *move.intended);
        // The archive copy's name is on disk for good before the source goes.
        ::fsync(folder.fd());
        const QByteArray copy_name = QFile::encodeName(path_name(*published));
        // A source gone meanwhile leaves its proven copy archived; another file under its name
        // is none of the source's, so the copy goes again.
        if (!source.still_at(source_path) && path_entry_exists(source_path)) {
            ::unlinkat(folder.fd(), copy_name.constData(), 0);
            return {QStringLiteral("FAILED"), SOURCE_CHANGED, move.wanted};
        }
        if (::unlink(QFile::encodeName(source_path).constData()) != 0 && errno != ENOENT) {
            const QString failure = error_text(os_error(errno, source_path));
            if (::unlinkat(folder.fd(), copy_name.constData(), 0) != 0)
                return {QStringLiteral("ARCHIVED"), IN_BOTH_PLACES.arg(failure), *published};
            return {QStringLiteral("FAILED"), SOURCE_NOT_REMOVED.arg(failure), move.wanted};
        }
        return {QStringLiteral("ARCHIVED"), MOVED, *published};
    }

    DatabaseManager& database_;
    QString archive_root_;
    std::optional<QString> source_root_;
    std::unique_ptr<ContainedFolder> root_;
    const LiveRun run_;
    QSet<QString> chosen_;
};

// The intended moves whose outcome is not recorded: the latest record of their action is still
// the intent, from a run still at work or from one that was killed.
const QString INTERRUPTED_MOVES = QStringLiteral(
    "SELECT r.organizer_action_id, r.file_id, r.source_path, r.archive_root, r.archive_path, "
    "a.source_hash, r.message FROM library_organizer_source_archive_actions r JOIN "
    "library_organizer_actions a ON a.id = r.organizer_action_id WHERE r.status = 'MOVING' AND "
    "NOT EXISTS (SELECT 1 FROM library_organizer_source_archive_actions later WHERE "
    "later.organizer_action_id = r.organizer_action_id AND later.rowid > r.rowid)");

// The archive path below the archive folder, both in their written form; none when it does not
// lie below it.
std::optional<QString> path_below(const QString& path, const QString& root) {
    const QString written_path = path_text_form(path);
    const QString written_root = path_text_form(root);
    if (written_path == written_root || !is_path_inside(written_path, written_root))
        return std::nullopt;
    const QString prefix = written_root.endsWith(u'/') ? written_root : written_root + u'/';
    return written_path.mid(prefix.size());
}

// What a killed run left, recorded as it is on disk: an archive copy holding the source's bytes
// is archived unless the source still holds them too, in which case the copy is removed again,
// so the source stays a candidate without a second copy being made. Both are read without
// following a link in their place; the archive copy is reached by descriptor below the archive
// folder, as when it was made.
ArchiveRecord settled_move(const QString& source_path, const ContainedFolder& root,
                           const QString& archive_path, const QString& source_hash) {
    const std::optional<QString> relative = path_below(archive_path, root.path());
    if (!relative)
        return {QStringLiteral("FAILED"), OUTSIDE_ROOT.arg(root.path()), archive_path};
    const ContainedFolder folder(
        root, relative->contains(u'/') ? path_parent(*relative) : QString(), false);
    const QString name = path_name(*relative);
    const bool copy_in_archive =
        !folder.error() && holds_digest(folder.fd(), name, archive_path, source_hash);
    const RegularFileEntry source(AT_FDCWD, source_path);
    const bool source_in_place =
        source.fd() >= 0 && HashService::hash_open_file(source.fd(), source_path) == source_hash;
    if (copy_in_archive && !source_in_place)
        return {QStringLiteral("ARCHIVED"), MOVED, archive_path};
    if (!copy_in_archive && source.error() == ENOENT)
        return {QStringLiteral("SKIPPED_SOURCE_MISSING"), SOURCE_GONE, {}};
    if (copy_in_archive && ::unlinkat(folder.fd(), QFile::encodeName(name).constData(), 0) != 0)
        return {QStringLiteral("ARCHIVED"),
                IN_BOTH_PLACES.arg(error_text(os_error(errno, archive_path))), archive_path};
    return {QStringLiteral("FAILED"), INTERRUPTED, archive_path};
}

// What the runs still at work in other processes hold: their sources and archive paths.
struct HeldByLiveRuns {
    QSet<QString> action_ids;
    QSet<QString> source_paths;
    QSet<QString> archive_paths;
};

HeldByLiveRuns settle_interrupted_moves(DatabaseManager& database) {
    struct Settled {
        SourceArchiveCandidate move;
        QString archive_root;
        ArchiveRecord record;
    };
    std::vector<Settled> settled;
    HeldByLiveRuns held;
    std::map<QString, std::unique_ptr<ContainedFolder>> roots;
    for (const SqlRow& row : database.session_scope(
             [](Session& session) { return session.execute(INTERRUPTED_MOVES); })) {
        Settled one;
        one.move.organizer_action_id = row.at(0).toString();
        one.move.file_id = row.at(1).toString();
        one.move.source_path = row.at(2).toString();
        one.archive_root = row.at(3).toString();
        const QString archive_path = row.at(4).toString();
        if (run_owner_alive(MOVING_OWNER.match(row.at(6).toString()).captured(1))) {
            held.action_ids.insert(one.move.organizer_action_id);
            held.source_paths.insert(one.move.source_path);
            held.archive_paths.insert(archive_path);
            continue;
        }
        try {
            auto& root = roots[one.archive_root];
            if (!root)
                root = std::make_unique<ContainedFolder>(one.archive_root, true);
            one.record =
                settled_move(one.move.source_path, *root, archive_path, row.at(5).toString());
        } catch (const std::exception& e) {
            one.record = {QStringLiteral("FAILED"), error_text(e), archive_path};
        }
        settled.push_back(std::move(one));
    }
    database.session_scope([&](Session& session) {
        for (const Settled& one : settled)
            insert_record(session, one.move, one.archive_root, one.record);
    });
    return held;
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
    // Only the comparison uses the resolved form. The caller gets the expanded text back, and that
    // is what the records hold as archive_root.
    const QString resolved = resolve_non_strict(root);
    for (const auto& folder : {protected_folders.source_root, protected_folders.organized_root}) {
        const auto given = given_folder(folder);
        // With /music/in as the source folder, both /music/in/old and /music are refused, while
        // /music/archive passes.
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
            const OrganizedCopyRecord copy = row_to_copy_record(copy_action_row_of(row));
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
    const HeldByLiveRuns held = settle_interrupted_moves(database);
    std::vector<SourceArchiveCandidate> candidates =
        get_verified_source_archive_candidates(database, limit);
    std::erase_if(candidates, [&](const SourceArchiveCandidate& candidate) {
        return held.action_ids.contains(candidate.organizer_action_id) ||
               held.source_paths.contains(candidate.source_path);
    });
    SourceArchiveResult result{int(candidates.size()), 0, 0, 0, root};
    Archiver archiver(database, root, given_folder(protected_folders.source_root),
                      held.archive_paths);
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

std::optional<ArchivedSourceAction>
find_archived_source_action_for_source_path(DatabaseManager& database, const QString& source_path) {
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
    return ArchivedSourceAction{row->at(0).toString(), row->at(1).toString(),
                                row->at(2).toString(), row->at(3).toString(),
                                row->at(4).toString(), row->at(5).toString()};
}

} // namespace vq
