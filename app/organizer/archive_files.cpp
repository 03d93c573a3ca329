/*
 * Lists the files below an archive folder and deletes requested ones, writing the outcome of each
 * request to a table. For a deletion the archive folder is opened once, and each path is then
 * resolved, checked and removed relative to a folder reached from that opened one. The outcome
 * comes back as a status, which is first recorded and then decides which counter rises. The table
 * is ensured before the first file is touched, so that a result can be recorded.
 */
#include "app/organizer/archive_files.h"

#include "app/core/contained_folder.h"
#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "app/source/verified_file_copy.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

const QString OUTSIDE =
    QStringLiteral("Refused to delete a file outside the configured MIDI Archive root.");
const QString GONE = QStringLiteral("Archive file no longer exists.");
const QString DELETED =
    QStringLiteral("Archived source file permanently deleted from MIDI Archive.");

// The result of one request. The size is set only together with DELETED, and the caller relies on
// that when it adds up the bytes.
struct DeleteOutcome {
    QString status;
    QString message;
    QString relative_path;
    std::optional<qint64> size_bytes;
};

// Gives the part of the path below the folder: "/a/b/c.mid" under "/a" gives "b/c.mid". The slash
// at the end of the prefix keeps "/ab/c.mid" from passing as a child of "/a". The result is empty
// for the folder itself and for a path elsewhere.
QString relative_to(const QString& path, const QString& folder) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

// Excludes the folder itself, so a request that names the archive root is rejected instead of
// being taken for an entry in it.
bool strictly_inside(const QString& path, const QString& folder) {
    return path != folder && is_path_inside(path, folder);
}

// The tests in order; the first that hits decides. Links are judged by where they lead, and
// only a regular file (never a link) is deleted.
DeleteOutcome delete_one(const QString& path, const QString& resolved_root,
                         const ContainedFolder& root) {
    const QString resolved = resolve_non_strict(path);
    if (!strictly_inside(resolved, resolved_root))
        return {QStringLiteral("REJECTED_OUTSIDE_ARCHIVE"), OUTSIDE, QString(), {}};
    const QString relative = relative_to(resolved, resolved_root);
    // The test again, right before deleting: the folder part as it is now, walked down from the
    // archive folder by descriptor, so no folder swapped for a link can lead outside; the name
    // as requested, so a link named by the request is never followed.
    const QString folder = resolve_non_strict(path_parent(path));
    // The parent may be the root itself, as it is for a file at the top level. The relative folder
    // is then empty and there is nothing to walk down.
    if (folder != resolved_root && !strictly_inside(folder, resolved_root))
        return {QStringLiteral("REJECTED_OUTSIDE_ARCHIVE"), OUTSIDE, relative, {}};
    const ContainedFolder contained(root, relative_to(folder, resolved_root), false);
    // Asked before the error code, so a walk that left the root is reported as a rejection and not
    // as missing or failed.
    if (contained.left_root())
        return {QStringLiteral("REJECTED_OUTSIDE_ARCHIVE"), OUTSIDE, relative, {}};
    if (contained.error() == ENOENT)
        return {QStringLiteral("SKIPPED_MISSING"), GONE, relative, {}};
    if (contained.error())
        return {QStringLiteral("FAILED"),
                error_text(os_error(contained.error(), contained.failed_path())),
                relative,
                {}};
    const QByteArray name = QFile::encodeName(path_name(path));
    struct stat info;
    // Looks at the entry itself without following it, so a link fails the regular file test just
    // as a folder does. Both end as SKIPPED_MISSING, as does a failed lookup. The size is taken
    // here because the name can no longer be looked up once it is unlinked.
    if (::fstatat(contained.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return {QStringLiteral("SKIPPED_MISSING"), GONE, relative, {}};
    if (::unlinkat(contained.fd(), name.constData(), 0) != 0)
        return {QStringLiteral("FAILED"), error_text(os_error(errno, path)), relative, {}};
    return {QStringLiteral("DELETED"), DELETED, relative, qint64(info.st_size)};
}

// Stores the requested path after home expansion, while the relative path comes from the resolved
// one, so the two can differ where links are involved. The deletion time stays NULL unless the
// status is DELETED.
void record_deletion(DatabaseManager& database, const QString& root, const QString& path,
                     const DeleteOutcome& outcome) {
    const QString now = iso_utc_stamp(now_utc());
    const bool deleted = outcome.status == u"DELETED";
    database.session_scope([&](Session& session) {
        session.run(
            QStringLiteral("INSERT INTO library_organizer_archive_file_delete_actions (id, "
                           "archive_root, archive_path, relative_path, filename, size_bytes, "
                           "status, message, created_at, updated_at, deleted_at) VALUES (:id, "
                           ":root, :path, :relative, :filename, :size, :status, :message, :now, "
                           ":now, :deleted_at)"),
            {{QStringLiteral("id"), new_uuid()},
             {QStringLiteral("root"), root},
             {QStringLiteral("path"), path},
             {QStringLiteral("relative"), outcome.relative_path},
             {QStringLiteral("filename"), path_name(path)},
             {QStringLiteral("size"),
              outcome.size_bytes ? QVariant(*outcome.size_bytes) : QVariant()},
             {QStringLiteral("status"), outcome.status},
             {QStringLiteral("message"), outcome.message},
             {QStringLiteral("now"), now},
             {QStringLiteral("deleted_at"), deleted ? QVariant(now) : QVariant()}});
    });
}

// For "Rock/Song.MID" below the root this gives the folder "Rock", the filename "Song.MID" and the
// extension ".mid". A file directly in the root gets an empty folder.
MidiArchiveFileRecord listed_file(const QString& root, const QFileInfo& file) {
    MidiArchiveFileRecord record;
    record.full_path = path_join(root, relative_to(file.filePath(), root));
    record.relative_path = relative_to(file.filePath(), root);
    record.filename = path_name(record.relative_path);
    record.extension = to_lower(path_suffix(record.filename));
    record.relative_folder =
        record.relative_path.contains(u'/') ? path_parent(record.relative_path) : QString();
    struct stat info;
    // If the file vanished since the directory walk found it, the record is still returned, with
    // size 0 and no modification time. The time is cut to whole seconds.
    if (::lstat(QFile::encodeName(file.filePath()).constData(), &info) == 0) {
        record.size_bytes = info.st_size;
        record.modified_at =
            iso_utc_stamp(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC));
    }
    return record;
}

} // namespace

std::vector<MidiArchiveFileRecord>
list_midi_archive_files(const QString& archive_root, const ProtectedFolders& protected_folders) {
    std::vector<MidiArchiveFileRecord> files;
    // A blank setting returns an empty list before the root check can judge it.
    if (strip(archive_root).isEmpty())
        return files;
    const QString root = checked_archive_root(archive_root, protected_folders);
    if (!QFileInfo(root).isDir())
        return files;
    // Hidden files are listed too. Linked folders are not entered, because the iterator is not
    // told to follow links.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // A copy still being written to the archive is no archive file yet.
        const bool staged = file.fileName().startsWith(STAGED_COPY_PREFIX) &&
                            file.fileName().endsWith(STAGED_COPY_SUFFIX);
        if (!file.isSymLink() && !staged)
            files.push_back(listed_file(root, file));
    }
    // Paths that differ only in case compare as equal, and the stable sort leaves them in the
    // order the directory walk found them.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return code_point_less(to_lower(a.full_path), to_lower(b.full_path));
    });
    return files;
}

ArchiveDeleteResult delete_selected_midi_archive_files(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const QStringList& full_paths,
                                                       const ProtectedFolders& protected_folders) {
    const QString root = checked_archive_root(archive_root, protected_folders);
    ensure_runtime_table(database, QStringLiteral("library_organizer_archive_file_delete_actions"));
    // Counts the entries as given, duplicates included. When a path is listed twice and its first
    // deletion succeeds, the second finds no entry and ends as SKIPPED_MISSING.
    ArchiveDeleteResult result{int(full_paths.size()), 0, 0, 0, 0, root};
    // Links above the archive folder are the user's layout; the archive folder itself is never
    // followed: a link swapped in for it, before the batch or during it, would lead every
    // deletion elsewhere. Opened once for the whole batch.
    const QString resolved_root = path_join(resolve_non_strict(path_parent(root)), path_name(root));
    const ContainedFolder opened_root(resolved_root, false);
    for (const QString& given : full_paths) {
        const QString path = expand_user(given);
        DeleteOutcome outcome;
        // Caught per path, so an error thrown for one request becomes its recorded outcome and the
        // rest of the batch goes on.
        try {
            outcome = delete_one(path, resolved_root, opened_root);
        } catch (const std::exception& e) {
            outcome = {QStringLiteral("SKIPPED_PATH_ERROR"), error_text(e), QString(), {}};
        }
        record_deletion(database, root, path, outcome);
        if (outcome.status == u"DELETED") {
            ++result.deleted_count;
            result.total_size_bytes += *outcome.size_bytes;
        } else if (outcome.status == u"FAILED") {
            ++result.failed_count;
        } else {
            // Rejected paths, missing files and path errors all land here, so after the loop the
            // three counters add up to the requested count.
            ++result.skipped_count;
        }
    }
    return result;
}

} // namespace vq
