#include "app/source/file_scanner_service.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vq {

const QSet<QString> SUPPORTED_EXTENSIONS = {QStringLiteral(".kar"), QStringLiteral(".mid"),
                                            QStringLiteral(".midi")};

namespace {

// Threads that list folders ahead of the ingest's walk: the status of each file found, read for
// its size, is most of a walk's time.
constexpr int LISTING_HELPERS = 3;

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

// One folder's entries as listed, kept for a later visit: the raw names point into `names`, whose
// elements never move. A folder that cannot be listed has no entries.
struct FolderListing {
    std::deque<std::string> names;
    std::vector<ListedEntry> entries;
};

// Calls `on_entry` with each entry of the folder as listed (none when it cannot be listed) until
// it returns false; false when it ended the listing so.
template <class OnEntry> bool for_each_listed(const QString& folder, OnEntry&& on_entry) {
    DirCloser dir{::opendir(folder.toUtf8().constData())};
    if (!dir.dir)
        return true;
    const int folder_fd = ::dirfd(dir.dir);
    while (const dirent* listed = ::readdir(dir.dir)) {
        const std::string_view name(listed->d_name);
        if (name == "." || name == "..")
            continue;
        if (!on_entry(examine_entry(folder_fd, *listed)))
            return false;
    }
    return true;
}

FolderListing list_folder(const QString& folder) {
    FolderListing listing;
    for_each_listed(folder, [&](ListedEntry&& entry) {
        entry.raw_name = listing.names.emplace_back(entry.raw_name);
        listing.entries.push_back(std::move(entry));
        return true;
    });
    return listing;
}

// Lists the folders a walk will enter on a few threads ahead of it. The walk asks for folders in
// the order of its stack (the last asked is entered first) and the threads take them in the same
// order; a folder no thread has begun yet the walk lists itself.
class FolderPrefetcher {
public:
    struct Job {
        QString folder;
        bool begun = false;
        bool done = false;
        FolderListing listing;
        std::exception_ptr error;
    };

    explicit FolderPrefetcher(int threads) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~FolderPrefetcher() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    FolderPrefetcher(const FolderPrefetcher&) = delete;
    FolderPrefetcher& operator=(const FolderPrefetcher&) = delete;

    std::shared_ptr<Job> ask(QString folder) {
        auto job = std::make_shared<Job>();
        job->folder = std::move(folder);
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(job);
        }
        wake_.notify_one();
        return job;
    }

    FolderListing take(Job& job) {
        std::unique_lock lock(mutex_);
        if (!job.begun) {
            job.begun = true;
            const auto waiting = std::find_if(
                waiting_.rbegin(), waiting_.rend(),
                [&](const std::shared_ptr<Job>& other) { return other.get() == &job; });
            waiting_.erase(std::next(waiting).base());
            lock.unlock();
            return list_folder(job.folder);
        }
        done_.wait(lock, [&] { return job.done; });
        if (job.error)
            std::rethrow_exception(job.error);
        return std::move(job.listing);
    }

private:
    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (stopping_)
                    return;
                job = std::move(waiting_.back());
                waiting_.pop_back();
                job->begun = true;
            }
            FolderListing listing;
            std::exception_ptr error;
            try {
                listing = list_folder(job->folder);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                job->listing = std::move(listing);
                job->error = error;
                job->done = true;
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The walk of walk_listing with each folder listed whole, ahead of the visit, on `helpers`
// threads besides this one.
void walk_listing_ahead(const QString& root, int helpers,
                        const std::function<void(const QString&, const ListedEntry&)>& visit) {
    FolderPrefetcher prefetcher(helpers);
    std::vector<std::shared_ptr<FolderPrefetcher::Job>> pending{prefetcher.ask(root)};
    std::vector<QString> subfolders;
    while (!pending.empty()) {
        const std::shared_ptr<FolderPrefetcher::Job> job = std::move(pending.back());
        pending.pop_back();
        const FolderListing listing = prefetcher.take(*job);
        subfolders.clear();
        for (const ListedEntry& entry : listing.entries) {
            visit(job->folder, entry);
            if (entry.kind == ListedEntry::Kind::Folder)
                subfolders.push_back(child_path(job->folder, entry.name));
        }
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(prefetcher.ask(std::move(*it)));
    }
}

} // namespace

bool FileScannerService::is_supported_file(const QString& path) {
    return SUPPORTED_EXTENSIONS.contains(to_lower(path_suffix(path)));
}

void FileScannerService::walk_listing(
    const QString& root, const std::function<bool(const QString&, const ListedEntry&)>& visit) {
    std::vector<QString> pending{root};
    std::vector<QString> subfolders;
    while (!pending.empty()) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        subfolders.clear();
        const bool go_on = for_each_listed(folder, [&](const ListedEntry& entry) {
            if (!visit(folder, entry))
                return false;
            if (entry.kind == ListedEntry::Kind::Folder)
                subfolders.push_back(child_path(folder, entry.name));
            return true;
        });
        if (!go_on)
            return;
        // Pushed in reverse so the first subfolder listed is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
}

ScanStats
FileScannerService::iter_scan_directory(const QString& root,
                                        const std::function<void(ScannedFile&&)>& on_file) {
    // Paths keep the root exactly as written, so stored paths match the folder filter later.
    struct stat root_status {};
    if (::stat(root.toUtf8().constData(), &root_status) != 0) {
        const int err = errno;
        throw Error(err == ENOENT ? "FileNotFoundError" : error_kind_for_errno(err), root);
    }
    if (!S_ISDIR(root_status.st_mode))
        throw Error("NotADirectoryError", root);

    ScanStats stats;
    walk_listing_ahead(root, LISTING_HELPERS, [&](const QString& folder, const ListedEntry& entry) {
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
    });
    return stats;
}

} // namespace vq
