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
    if (suffix.size() < 4)
        return false;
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

struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir)
            ::closedir(dir);
    }
};

} // namespace

bool FileScannerService::is_supported_file(const QString& path) {
    return SUPPORTED_EXTENSIONS.contains(to_lower(path_suffix(path)));
}

ScanStats
FileScannerService::iter_scan_directory(const QString& root,
                                        const std::function<void(ScannedFile&&)>& on_file) {
    // Paths keep the root exactly as written, so stored paths match the folder filter later.
    const QString root_text = root;
    const QByteArray native_root = root_text.toUtf8();
    struct stat root_status {};
    if (::stat(native_root.constData(), &root_status) != 0) {
        const int err = errno;
        throw Error(err == ENOENT ? "FileNotFoundError" : error_kind_for_errno(err), root);
    }
    if (!S_ISDIR(root_status.st_mode))
        throw Error("NotADirectoryError", root);

    ScanStats stats;
    // Each folder: its files in listing order, then its subfolders (top-down walk).
    std::vector<std::pair<QByteArray, QString>> pending{{native_root, root_text}};
    std::vector<std::pair<QByteArray, QString>> subfolders;
    while (!pending.empty()) {
        auto [native_dir, dir_text] = std::move(pending.back());
        pending.pop_back();
        DirCloser dir{::opendir(native_dir.constData())};
        if (!dir.dir)
            continue;
        const int dir_fd = ::dirfd(dir.dir);
        subfolders.clear();
        while (dirent* entry = ::readdir(dir.dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->d_type;
            struct stat status {};
            bool have_status = false;
            if (type == DT_UNKNOWN) {
                // Some file systems leave the type out of the listing.
                if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    throw os_error(errno, child_path(dir_text, QString::fromUtf8(entry->d_name)));
                have_status = true;
                if (S_ISLNK(status.st_mode))
                    type = DT_LNK;
                else if (S_ISDIR(status.st_mode))
                    type = DT_DIR;
                else if (S_ISREG(status.st_mode))
                    type = DT_REG;
                else
                    continue;
            }
            if (type == DT_LNK) {
                // A link to a file counts as that file; a link to a folder is not entered.
                if (::fstatat(dir_fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
                    continue; // dangling, or not a file
                have_status = true;
                type = DT_REG;
            }
            if (type == DT_DIR) {
                const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
                const auto decoded = decode_utf8_strict(bytes);
                if (!decoded) {
                    warn_invalid_name(native_dir);
                    ++stats.invalid_name_count;
                    continue;
                }
                subfolders.emplace_back(native_dir + '/' + bytes, child_path(dir_text, *decoded));
                continue;
            }
            if (type != DT_REG || !supported_name_bytes(name))
                continue;
            const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
            const auto filename = decode_utf8_strict(bytes);
            if (!filename) {
                warn_invalid_name(native_dir);
                ++stats.invalid_name_count;
                continue;
            }
            const QString path = child_path(dir_text, *filename);
            if (!have_status && ::fstatat(dir_fd, entry->d_name, &status, 0) != 0)
                throw os_error(errno, path);
            on_file(ScannedFile{path, *filename, to_lower(path_suffix(*filename)),
                                static_cast<qint64>(status.st_size)});
        }
        // Pushed in reverse so the first subfolder listed is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    return stats;
}

} // namespace vq
