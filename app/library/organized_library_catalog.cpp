/*
 * Walks the library folder to build file records or plain counts, and keeps the user's likes in
 * the database. A scan loads the liked paths, collects and sorts the names, reads the files in
 * that order and finally hands the records to the file index. Likes are found by exact path text,
 * so the normalized path stored with a like must equal the one the scan builds from the normalized
 * root. Failures of the index refresh and the genre read are logged and passed over, while those
 * of the favorites table reach the caller.
 */
#include "app/library/organized_library_catalog.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/stop_token.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "app/library/organized_library_file_index.h"
#include "app/library/organized_library_genre_map.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString FAVORITES_TABLE = u"organized_library_favorites"_s;
const QString SCAN_STOPPED = u"Organized Library scan stopped"_s;

// Closes the folder on every way out of the loop body, also when the callback throws. It must not
// be copied, or the same stream would be closed twice.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir)
            ::closedir(dir);
    }
};

// One entry that may be a file of the library, with its place in the walk.
struct WalkEntry {
    QString relative_path;
    std::string sort_key; // case-folded relative path, UTF-8 (code-point order)
};

// stat follows links, so a link to a folder is accepted as a root. A failed call, for whatever
// reason, counts as no folder.
bool is_folder(const QString& path) {
    struct stat status {};
    return ::stat(path.toUtf8().constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Every non-folder entry below `root` whose name has a supported suffix, relative to the root,
// in walk order. Links to folders are not entered; folders that cannot be listed and names that
// are not valid UTF-8 are passed over.
template <class OnEntry>
void walk_library(const QString& root, const std::stop_token& stop, OnEntry&& on_entry) {
    // A stack of relative paths takes the place of recursion, so deep trees do not use up the call
    // stack. The empty string stands for the root. The order of visits depends on what readdir
    // delivers, so a caller that needs an order has to sort.
    std::vector<QString> pending{QString()};
    while (!pending.empty()) {
        // Checked once per folder, not per entry. A default-made token never asks to stop.
        throw_if_stop_requested(stop, SCAN_STOPPED);
        const QString folder = std::move(pending.back());
        pending.pop_back();
        const QString folder_path = folder.isEmpty() ? root : path_join(root, folder);
        DirCloser dir{::opendir(folder_path.toUtf8().constData())};
        if (!dir.dir)
            continue;
        while (dirent* entry = ::readdir(dir.dir)) {
            const std::string_view raw(entry->d_name);
            if (raw == "." || raw == "..")
                continue;
            // The name is encoded to UTF-8 again for later calls, so it must survive the round
            // trip. A lenient decoder would put in replacement characters and lead to a path that
            // does not exist.
            const auto name =
                decode_utf8_strict(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
            if (!name)
                continue;
            unsigned char type = entry->d_type;
            // Some file systems do not report the type. The link itself is examined here, so a
            // link to a folder becomes DT_REG and is not entered, just as when the type is
            // reported.
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(::dirfd(dir.dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            }
            const QString relative = folder.isEmpty() ? *name : folder + u'/' + *name;
            // Anything that is not a folder can get through by its name alone, links and special
            // files included. Both callbacks' users call stat later and keep only what leads to a
            // regular file.
            if (type == DT_DIR)
                pending.push_back(relative);
            else if (is_supported_organized_path(*name))
                on_entry(relative);
        }
    }
}

} // namespace

std::vector<OrganizedLibraryFile>
OrganizedLibraryCatalog::scan_organized_library(const QString& organized_root,
                                                std::stop_token stop) {
    const QString root = normalize_file_path(organized_root);
    if (!is_folder(root))
        return {};
    // Loaded once, so that a file's flag is a set lookup and not a query. It comes after the
    // folder check, which leaves the database alone when the root is missing.
    const QSet<QString> liked = get_liked_organized_library_file_paths();

    std::vector<WalkEntry> entries;
    walk_library(root, stop, [&entries](const QString& relative) {
        // The key is kept as UTF-8 because its byte order equals code-point order. QString
        // compares UTF-16 units, which would place characters above U+FFFF before some lower ones.
        entries.push_back({relative, case_fold(relative).toStdString()});
    });
    // Folding is per code point, so the folded relative paths order the full paths alike.
    std::stable_sort(entries.begin(), entries.end(), [](const WalkEntry& a, const WalkEntry& b) {
        // The stable sort leaves names that differ only in letter case, such as A.mid and a.mid,
        // in the order of the walk.
        return a.sort_key < b.sort_key;
    });

    std::vector<OrganizedLibraryFile> records;
    records.reserve(entries.size());
    for (const WalkEntry& entry : entries) {
        throw_if_stop_requested(stop, SCAN_STOPPED);
        const QString key = path_join(root, entry.relative_path);
        // A file that vanished since the walk, or a link that leads to no regular file, gives no
        // record and is left out without a message.
        if (auto record =
                read_organized_library_file(key, entry.relative_path, liked.contains(key)))
            records.push_back(std::move(*record));
    }
    // The records now hold what is needed, so the collected paths and sort keys are dropped before
    // the index work starts.
    entries = {};

    // Only the refresh is guarded: the records are returned even if it fails, whereas a stop
    // request raised further up still ends the scan.
    try {
        OrganizedLibraryFileIndex(database_).index_organized_library_files(root, records);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WARNING: the Organized Library file index was not refreshed: %s\n",
                     error_text(error).toUtf8().constData());
    }
    return records;
}

OrganizedLibraryPhysicalSummary
OrganizedLibraryCatalog::scan_organized_library_physical_summary(const QString& organized_root) {
    OrganizedLibraryPhysicalSummary summary;
    const QString root = normalize_file_path(organized_root);
    if (!is_folder(root))
        return summary;
    summary.root_exists = true;
    QSet<QString> artists;
    // The empty token means that this walk cannot be stopped from outside.
    walk_library(root, {}, [&](const QString& relative) {
        struct stat status {};
        if (::stat(path_join(root, relative).toUtf8().constData(), &status) != 0 ||
            !S_ISREG(status.st_mode))
            return;
        ++summary.file_count;
        const qsizetype separator = relative.indexOf(u'/');
        // A file directly in the root adds to the file count but belongs to no artist.
        if (separator < 0)
            return;
        // Abba/x.mid, Abba/Live/y.mid and z.mid give three files and one artist. Folder names that
        // differ only in outer blanks count once; those that differ in letter case count
        // separately.
        const QString artist = strip_blanks(relative.left(separator));
        if (!artist.isEmpty())
            artists.insert(artist);
    });
    summary.artist_count = artists.size();
    return summary;
}

// Runs before the favorites are read or written in this class, so callers need not prepare the
// table themselves.
void OrganizedLibraryCatalog::ensure_organized_library_favorites_schema() {
    ensure_runtime_table(database_, FAVORITES_TABLE);
}

bool OrganizedLibraryCatalog::set_organized_library_file_liked(const OrganizedLibraryFile& record,
                                                               bool liked) {
    ensure_organized_library_favorites_schema();
    const QString now = utc_seconds_stamp(now_utc());
    database_.session_scope([&](Session& session) {
        // Removing a like keeps the row and marks it inactive. The update part leaves out
        // created_at, so the time of the first insert survives later changes.
        session.run(u"INSERT INTO organized_library_favorites (file_path, relative_path, filename, "
                    u"artist_folder, status, created_at, updated_at) VALUES (:file_path, "
                    u":relative_path, :filename, :artist_folder, :status, :now, :now) "
                    u"ON CONFLICT(file_path) DO UPDATE SET relative_path = excluded.relative_path, "
                    u"filename = excluded.filename, artist_folder = excluded.artist_folder, "
                    u"status = excluded.status, updated_at = excluded.updated_at"_s,
                    {{u"file_path"_s, normalize_file_path(record.file_path)},
                     {u"relative_path"_s, record.relative_path},
                     {u"filename"_s, record.filename},
                     {u"artist_folder"_s, record.artist_folder},
                     {u"status"_s, liked ? FAVORITE_STATUS_LIKED : FAVORITE_STATUS_INACTIVE},
                     {u"now"_s, now}});
    });
    return liked;
}

// Works from the flag in the record passed in, not from the stored row. The record is not changed,
// so the caller has to take over the returned value before toggling it again.
bool OrganizedLibraryCatalog::toggle_organized_library_file_liked(
    const OrganizedLibraryFile& record) {
    return set_organized_library_file_liked(record, !record.is_liked);
}

std::vector<QVariantMap> OrganizedLibraryCatalog::get_liked_organized_library_favorite_rows() {
    ensure_organized_library_favorites_schema();
    std::vector<QVariantMap> rows;
    database_.session_scope([&](Session& session) {
        // The status is written out in the query, so it must be kept equal to
        // FAVORITE_STATUS_LIKED. Rows are copied into maps to outlive the session.
        session.for_each_row(
            u"SELECT file_path, relative_path, filename, artist_folder, status, created_at, "
            u"updated_at FROM organized_library_favorites WHERE status = 'LIKED' ORDER BY "
            u"artist_folder COLLATE NOCASE, filename COLLATE NOCASE, file_path COLLATE NOCASE"_s,
            {}, [&rows](const SqlRow& row) { rows.push_back(row.to_map()); });
    });
    return rows;
}

QSet<QString> OrganizedLibraryCatalog::get_liked_organized_library_file_paths() {
    QSet<QString> paths;
    for (const QVariantMap& row : get_liked_organized_library_favorite_rows()) {
        const QString path = row.value(u"file_path"_s).toString();
        // A blank path cannot name a file. Other paths go in exactly as stored, without being
        // normalized again.
        if (!strip(path).isEmpty())
            paths.insert(path);
    }
    return paths;
}

std::vector<OrganizedLibraryFile>
OrganizedLibraryCatalog::get_liked_organized_library_files(const QString& organized_root) {
    std::vector<OrganizedLibraryFile> records;
    // The root does not filter the likes: a liked file outside it is still returned, with its bare
    // file name as relative path.
    for (const QVariantMap& row : get_liked_organized_library_favorite_rows()) {
        const QString path = row.value(u"file_path"_s).toString();
        if (strip(path).isEmpty())
            continue;
        // Files that are gone or have an unsupported suffix are skipped, but their rows stay in
        // the table.
        if (auto record = build_organized_library_file_from_path(organized_root, path, true))
            records.push_back(std::move(*record));
    }
    return records;
}

QHash<QString, QStringList> OrganizedLibraryCatalog::get_organized_library_genre_map() {
    try {
        return read_organized_library_genre_map(database_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WARNING: the Organized Library genres could not be read: %s\n",
                     error_text(error).toUtf8().constData());
        // An empty map can also mean that no file has genres; only the warning tells the two cases
        // apart.
        return {};
    }
}

} // namespace vq
