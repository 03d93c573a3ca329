/*
 * Walks a folder tree with the POSIX directory calls and hands over the supported files one by
 * one. walk_listing drives the walk with a stack of folders, examine_entry classifies each listed
 * name, and iter_scan_directory turns the classified entries into ScannedFile values, warnings or
 * exceptions. Checks run from cheap to costly: the listed type first, then the suffix bytes, and
 * the file status only where it is needed. Entries are delivered while the walk is still running,
 * so a scan that throws may already have passed on files.
 */
#include "app/source/file_scanner_service.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace vq {

const QSet<QString> SUPPORTED_EXTENSIONS = {QStringLiteral(".kar"), QStringLiteral(".mid"),
                                            QStringLiteral(".midi")};

namespace {

// The suffix as written (from the last dot unless it is the first or last character).
std::string_view raw_suffix(std::string_view name) {
    // "a.b.mid" gives ".mid", while ".mid" and "song." give nothing.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

bool ascii_only(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Cheap test on the raw bytes; non-ASCII suffixes go through full Unicode lower-casing.
bool supported_name_bytes(std::string_view name) {
    const std::string_view suffix = raw_suffix(name);
    // The shortest supported suffixes have four bytes, so anything shorter is turned away before
    // any copying.
    if (suffix.size() < 4)
        return false;
    // Unicode lower-casing can turn a non-ASCII character into an ASCII one: the Kelvin sign
    // U+212A becomes a plain k. A suffix that is not valid UTF-8 is simply unsupported.
    if (!ascii_only(suffix)) {
        const auto decoded =
            decode_utf8_strict(QByteArray(suffix.data(), static_cast<qsizetype>(suffix.size())));
        return decoded && SUPPORTED_EXTENSIONS.contains(to_lower(*decoded));
    }
    std::string lower(suffix);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower == ".mid" || lower == ".midi" || lower == ".kar";
}

void warn_invalid_name(const QByteArray& folder) {
    std::fprintf(stderr, "Warning: skipped an entry whose name is not valid UTF-8 in folder %s\n",
                 folder.constData());
}

QString child_path(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Closes the folder on every way out of a loop pass, including an early return or an exception
// from the visitor.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir)
            ::closedir(dir);
    }
};

// The kind stays Other until a branch sets it, so each early return without a kind means the entry
// is passed over, with error set if a status call failed.
ListedEntry examine_entry(int folder_fd, const dirent& listed) {
    ListedEntry entry;
    entry.raw_name = listed.d_name;
    unsigned char type = listed.d_type;
    struct stat status {};
    bool have_status = false;
    // The status is taken of the entry itself, not of a link's target, so links still reach the
    // branch for them below.
    if (type == DT_UNKNOWN) {
        // Some file systems leave the type out of the listing.
        if (::fstatat(folder_fd, listed.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.error = errno;
            return entry;
        }
        have_status = true;
        if (S_ISLNK(status.st_mode))
            type = DT_LNK;
        else if (S_ISDIR(status.st_mode))
            type = DT_DIR;
        else if (S_ISREG(status.st_mode))
            type = DT_REG;
        else
            return entry;
    }
    if (type == DT_LNK) {
        // A link to a file counts as that file; a link to a folder is not entered.
        if (::fstatat(folder_fd, listed.d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            return entry; // dangling, or not a file
        // The status now describes the target, so the size reported later is the target's and not
        // that of the link.
        have_status = true;
        type = DT_REG;
    }
    // The suffix is tested before the name is decoded, so an undecodable name is reported only for
    // folders and supported files; other files with such names are passed over silently.
    if (type != DT_DIR && (type != DT_REG || !supported_name_bytes(entry.raw_name)))
        return entry;
    const auto decoded = decode_utf8_strict(
        QByteArray(entry.raw_name.data(), static_cast<qsizetype>(entry.raw_name.size())));
    if (!decoded) {
        entry.kind = ListedEntry::Kind::InvalidName;
        return entry;
    }
    entry.name = *decoded;
    if (type == DT_DIR) {
        entry.kind = ListedEntry::Kind::Folder;
        return entry;
    }
    // Reached without a status when the listing itself gave the type. A file removed since it was
    // listed fails here and carries its errno to the visitor.
    if (!have_status && ::fstatat(folder_fd, listed.d_name, &status, 0) != 0) {
        entry.error = errno;
        return entry;
    }
    entry.kind = ListedEntry::Kind::SupportedFile;
    entry.size_bytes = static_cast<qint64>(status.st_size);
    return entry;
}

} // namespace

bool FileScannerService::is_supported_file(const QString& path) {
    return SUPPORTED_EXTENSIONS.contains(to_lower(path_suffix(path)));
}

void FileScannerService::walk_listing(
    const QString& root, const std::function<bool(const QString&, const ListedEntry&)>& visit) {
    // Used as a stack: the last folder pushed is walked next, so a subfolder's whole tree is
    // finished before its next sibling starts.
    std::vector<QString> pending{root};
    std::vector<QString> subfolders;
    while (!pending.empty()) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        DirCloser dir{::opendir(folder.toUtf8().constData())};
        if (!dir.dir)
            continue;
        // Status calls resolve names against this open folder, so no full path has to be built for
        // them.
        const int folder_fd = ::dirfd(dir.dir);
        subfolders.clear();
        while (const dirent* listed = ::readdir(dir.dir)) {
            const std::string_view name(listed->d_name);
            if (name == "." || name == "..")
                continue;
            // raw_name points into the record readdir returned, which the next readdir call may
            // overwrite; a visitor that needs the bytes longer must copy them.
            const ListedEntry entry = examine_entry(folder_fd, *listed);
            if (!visit(folder, entry))
                return;
            // Links to folders arrive as Other and are never pushed, so a link back to a parent
            // cannot make the walk endless.
            if (entry.kind == ListedEntry::Kind::Folder)
                subfolders.push_back(child_path(folder, entry.name));
        }
        // Pushed in reverse so the first subfolder listed is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
}

// The root is checked before the walk because walk_listing passes over folders it cannot open: a
// missing root would otherwise look like an empty one.
ScanStats
FileScannerService::iter_scan_directory(const QString& root,
                                        const std::function<void(ScannedFile&&)>& on_file) {
    // Paths keep the root exactly as written, so stored paths match the folder filter later.
    struct stat root_status {};
    if (::stat(root.toUtf8().constData(), &root_status) != 0) {
        // Saved at once, since later calls may change errno.
        const int err = errno;
        throw Error(err == ENOENT ? "FileNotFoundError" : error_kind_for_errno(err), root);
    }
    if (!S_ISDIR(root_status.st_mode))
        throw Error("NotADirectoryError", root);

    ScanStats stats;
    walk_listing(root, [&](const QString& folder, const ListedEntry& entry) {
        // The exception leaves through walk_listing and ends the scan. The name is decoded
        // leniently because an entry with an error may not have passed the strict decoding.
        if (entry.error != 0)
            throw os_error(entry.error,
                           child_path(folder, QString::fromUtf8(entry.raw_name.data(),
                                                                qsizetype(entry.raw_name.size()))));
        if (entry.kind == ListedEntry::Kind::InvalidName) {
            warn_invalid_name(folder.toUtf8());
            ++stats.invalid_name_count;
        } else if (entry.kind == ListedEntry::Kind::SupportedFile) {
            on_file(ScannedFile{child_path(folder, entry.name), entry.name,
                                to_lower(path_suffix(entry.name)), entry.size_bytes});
        }
        return true;
    });
    return stats;
}

} // namespace vq
