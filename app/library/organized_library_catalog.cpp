/*
 * Walks the library folder with directory calls, turns the supported regular files into sorted
 * records and keeps the user's likes in a database table. The full scan and the physical count
 * share one walk and differ only in what they do with an entry. The full scan reads the likes
 * before walking, so that it can flag a record as it is made, and hands the sorted list to the
 * file index at the end. Likes are found by the normalized full path, which therefore has to have
 * the same spelling in the table and in the scan. Trouble with the index or the genre map is only
 * logged, whereas a failure to read the likes ends the scan.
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
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString FAVORITES_TABLE = u"organized_library_favorites"_s;
const QString SCAN_STOPPED = u"Organized Library scan stopped"_s;

// Closes the folder however a round of the walk ends, including an exception thrown by the
// visitor. A null handle, from a folder that could not be opened, is left alone.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir)
            ::closedir(dir);
    }
};

// A folder of the walk: its path below the root and its artist folder (the first component of
// that path; empty for the root itself), both shared by every file found in it.
struct WalkFolder {
    QString relative_path;
    QString artist_folder;
};

// Follows links, so the root itself may be a link to a folder, although the walk enters no such
// link further down.
bool is_folder(const QString& path) {
    struct stat status {};
    return ::stat(path.toUtf8().constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Every non-folder entry below `root` whose name has a supported suffix, in walk order, with its
// folder, the open folder's descriptor and its raw and decoded name. Links to folders are not
// entered; folders that cannot be listed and names that are not valid UTF-8 are passed over.
template <class OnEntry>
void walk_library(const QString& root, const std::stop_token& stop, OnEntry&& on_entry) {
    // The empty path stands for the root. Subfolders wait in this list and are not visited
    // recursively, so only one folder is open at a time however deep the tree is. The last one
    // added is read first.
    std::vector<QString> pending{QString()};
    while (!pending.empty()) {
        // Checked once per folder, so a stop request during a very large folder takes effect only
        // when that folder is done.
        throw_if_stop_requested(stop, SCAN_STOPPED);
        WalkFolder folder{std::move(pending.back()), {}};
        pending.pop_back();
        folder.artist_folder = folder.relative_path.section(u'/', 0, 0);
        const QString folder_path =
            folder.relative_path.isEmpty() ? root : path_join(root, folder.relative_path);
        DirCloser dir{::opendir(folder_path.toUtf8().constData())};
        if (!dir.dir)
            continue;
        while (dirent* entry = ::readdir(dir.dir)) {
            const std::string_view raw(entry->d_name);
            if (raw == "." || raw == "..")
                continue;
            // A name decoded with replacement characters would no longer lead back to the file,
            // hence the strict form, which gives nothing for invalid bytes.
            const auto name =
                decode_utf8_strict(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
            if (!name)
                continue;
            unsigned char type = entry->d_type;
            // Some file systems do not report the type with the entry, so it is asked for here.
            // Links are not followed, otherwise a link to a folder would pass as a folder and
            // could lead the walk in a circle.
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(::dirfd(dir.dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                // DT_REG only means "not a folder" here. Whether the entry really is a regular
                // file is checked by the visitors through read_regular_file_status.
                type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            }
            // The folder test comes first, so a folder called "x.mid" is entered and not reported
            // as a file. The raw name handed to the visitor belongs to the open folder and may be
            // overwritten by the next readdir, so a visitor must not keep the pointer.
            if (type == DT_DIR)
                pending.push_back(
                    folder.relative_path.isEmpty() ? *name : folder.relative_path + u'/' + *name);
            else if (is_supported_organized_path(*name))
                on_entry(folder, ::dirfd(dir.dir), entry->d_name, *name);
        }
    }
}

// The status of a folder entry, links followed; false unless it is a regular file.
bool read_regular_file_status(int dir_fd, const char* name, struct stat& status) {
    // With flags 0 a link to a regular file counts, with the size and time of its target. A
    // dangling link or one to a folder gives false.
    return ::fstatat(dir_fd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// The case-folded path below the root (UTF-8, so code-point order) and the record's walk index.
// Folding is per code point, so the folded relative paths order the full paths alike.
using SortKey = std::pair<std::string, std::uint32_t>;

// Orders the records by their keys; equal keys keep their walk order through the index. The
// records are moved along the cycles of the order, so they are never held twice.
void sort_by_keys(std::vector<OrganizedLibraryFile>& records, std::vector<SortKey> keys) {
    std::sort(keys.begin(), keys.end());
    // order[i] is the walk index of the record that belongs at place i. Records b, c, a give order
    // 2, 0, 1.
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.second);
    // Frees the key texts before the records are moved; clear() would keep the list's memory.
    std::vector<SortKey>().swap(keys);
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        // Either the record was in its place from the start or an earlier cycle has put it there
        // and marked the place as done.
        if (order[start] == start)
            continue;
        // Lifting one record out opens a gap that travels along the cycle. For b, c, a with order
        // 2, 0, 1: b is held, a moves to place 0, c to place 2, and b is put down at place 1,
        // where the cycle returns to its start.
        OrganizedLibraryFile held = std::move(records[start]);
        std::uint32_t place = start;
        while (order[place] != start) {
            const std::uint32_t from = order[place];
            records[place] = std::move(records[from]);
            order[place] = place;
            place = from;
        }
        records[place] = std::move(held);
        order[place] = place;
    }
}

qint64 expected_file_count(DatabaseManager& database, const QString& root) {
    try {
        return OrganizedLibraryFileIndex(database).get_active_file_count(root);
    } catch (const std::exception&) {
        return 0; // only a size hint
    }
}

} // namespace

std::vector<OrganizedLibraryFile>
OrganizedLibraryCatalog::scan_organized_library(const QString& organized_root,
                                                std::stop_token stop) {
    const QString root = normalize_file_path(organized_root);
    if (!is_folder(root))
        return {};
    const QSet<QString> liked = get_liked_organized_library_file_paths();

    // Sized by what the last scan found, a rescan grows no list (and so never holds one twice).
    const auto expected = static_cast<size_t>(expected_file_count(database_, root));
    std::vector<OrganizedLibraryFile> records;
    records.reserve(expected);
    std::vector<SortKey> sort_keys;
    sort_keys.reserve(expected);
    walk_library(root, stop,
                 [&](const WalkFolder& folder, int dir_fd, const char* raw, const QString& name) {
                     struct stat status {};
                     // The one status read serves both as the check and as the source of the
                     // record's size and time.
                     if (!read_regular_file_status(dir_fd, raw, status))
                         return;
                     QString relative =
                         folder.relative_path.isEmpty() ? name : folder.relative_path + u'/' + name;
                     // Likes are stored under normalize_file_path, while this key is joined from
                     // the normalized root without normalizing it again. The look-up below needs
                     // both ways to give the same text.
                     QString key = path_join(root, relative);
                     const bool is_liked = liked.contains(key);
                     // Must run before the record is added, while records.size() is still the
                     // index it will get, and before the relative path is moved away.
                     sort_keys.emplace_back(case_fold(relative).toStdString(),
                                            static_cast<std::uint32_t>(records.size()));
                     records.push_back(make_organized_library_file(
                         std::move(key), std::move(relative), name, folder.artist_folder,
                         *supported_organized_extension(name), status, is_liked));
                 });
    sort_by_keys(records, std::move(sort_keys));
    // A folder that lost most of its files since the last scan leaves no idle room in the list.
    if (records.capacity() > 2 * records.size())
        records.shrink_to_fit();

    // A stopped scan has thrown before this point, so the index never receives a half-finished
    // list. The records are already complete here, which is why a failure costs only a warning.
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
    // The empty stop token can never be triggered, so this count always runs through the whole
    // tree.
    walk_library(root, {},
                 [&](const WalkFolder& folder, int dir_fd, const char* raw, const QString&) {
                     struct stat status {};
                     if (!read_regular_file_status(dir_fd, raw, status))
                         return;
                     ++summary.file_count;
                     // Artist names are compared without surrounding blanks. A file directly in
                     // the root raises the file count but adds no artist, and a folder without
                     // supported files adds neither.
                     const QString artist = strip_blanks(folder.artist_folder);
                     if (!artist.isEmpty())
                         artists.insert(artist);
                 });
    summary.artist_count = artists.size();
    return summary;
}

void OrganizedLibraryCatalog::ensure_organized_library_favorites_schema() {
    ensure_runtime_table(database_, FAVORITES_TABLE);
}

bool OrganizedLibraryCatalog::set_organized_library_file_liked(const OrganizedLibraryFile& record,
                                                               bool liked) {
    ensure_organized_library_favorites_schema();
    const QString now = utc_seconds_stamp(now_utc());
    database_.session_scope([&](Session& session) {
        // An unlike keeps the row and only changes its status. created_at is missing from the
        // update part on purpose, so a later change leaves the first time in place. Unliking a
        // file that has no row yet inserts an INACTIVE one.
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

bool OrganizedLibraryCatalog::toggle_organized_library_file_liked(
    const OrganizedLibraryFile& record) {
    // Goes by the flag in the record passed in, not by the stored row. Calling this twice with the
    // same unchanged record whose flag is false stores LIKED both times.
    return set_organized_library_file_liked(record, !record.is_liked);
}

std::vector<OrganizedLibraryFavorite>
OrganizedLibraryCatalog::get_liked_organized_library_favorite_rows() {
    ensure_organized_library_favorites_schema();
    std::vector<OrganizedLibraryFavorite> rows;
    database_.session_scope([&](Session& session) {
        // The status text in the query has to match FAVORITE_STATUS_LIKED, and the column order
        // has to match the fields of OrganizedLibraryFavorite, which the callback fills by
        // position.
        session.for_each_row(
            u"SELECT file_path, relative_path, filename, artist_folder, status, created_at, "
            u"updated_at FROM organized_library_favorites WHERE status = 'LIKED' ORDER BY "
            u"artist_folder COLLATE NOCASE, filename COLLATE NOCASE, file_path COLLATE NOCASE"_s,
            {}, [&rows](const SqlRow& row) {
                rows.push_back({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                                row.at(3).toString(), row.at(4).toString(), row.at(5).toString(),
                                row.at(6).toString()});
            });
    });
    return rows;
}

QSet<QString> OrganizedLibraryCatalog::get_liked_organized_library_file_paths() {
    QSet<QString> paths;
    for (const OrganizedLibraryFavorite& row : get_liked_organized_library_favorite_rows()) {
        // Trimming serves only the test for a blank path. The path goes in exactly as stored,
        // because the scan looks for an exact match.
        if (!strip(row.file_path).isEmpty())
            paths.insert(row.file_path);
    }
    return paths;
}

// Looks up the liked paths one by one without walking the folder, so the cost depends on the
// number of likes. A like whose file is gone is left out, but its row stays. A liked file outside
// the given root is still returned, with its bare name as relative path.
std::vector<OrganizedLibraryFile>
OrganizedLibraryCatalog::get_liked_organized_library_files(const QString& organized_root) {
    std::vector<OrganizedLibraryFile> records;
    for (const OrganizedLibraryFavorite& row : get_liked_organized_library_favorite_rows()) {
        if (strip(row.file_path).isEmpty())
            continue;
        if (auto record =
                build_organized_library_file_from_path(organized_root, row.file_path, true))
            records.push_back(std::move(*record));
    }
    return records;
}

// A caller cannot tell a failed read from a library without genres except by the warning on
// stderr.
QHash<QString, QStringList> OrganizedLibraryCatalog::get_organized_library_genre_map() {
    try {
        return read_organized_library_genre_map(database_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WARNING: the Organized Library genres could not be read: %s\n",
                     error_text(error).toUtf8().constData());
        return {};
    }
}

} // namespace vq
