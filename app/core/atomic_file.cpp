#include "app/core/atomic_file.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/uuid_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vq {

namespace {

// Closes the descriptor and removes the temporary file unless it was published.
class TemporaryFile {
public:
    TemporaryFile(QByteArray path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile() {
        close();
        if (!published_)
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }
    // Returns false with errno set when the final close reports a failed write.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    void mark_published() { published_ = true; }

private:
    QByteArray path_;
    int fd_;
    bool published_ = false;
};

bool is_temporary_name(std::string_view entry, const QByteArray& prefix) {
    const std::string_view start(prefix.constData(), static_cast<size_t>(prefix.size()));
    if (entry.size() != start.size() + 12 || entry.substr(0, start.size()) != start ||
        entry.substr(start.size() + 8) != ".tmp")
        return false;
    const std::string_view random_part = entry.substr(start.size(), 8);
    return std::all_of(random_part.begin(), random_part.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A writer holds a lock on its temporary file until it is published or removed; the lock ends
// with the process, so a temporary file nobody holds was left by a replacement that was killed.
void remove_abandoned_temporaries(const QString& parent, const QString& prefix) {
    const QByteArray native_prefix = QFile::encodeName(prefix);
    const int folder =
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_temporary_name(entry->d_name, native_prefix))
            continue;
        const int fd = ::openat(folder, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

TemporaryFile create_temporary(const QString& parent, const QString& prefix, const QString& path) {
    for (int attempt = 0;; ++attempt) {
        const QByteArray temp = QFile::encodeName(
            path_join(parent, prefix + new_uuid().left(8) + QStringLiteral(".tmp")));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Where the file system has no locks the file goes unlocked (and is never taken for
            // abandoned). A lock already held means that another replacement took the fresh
            // file for abandoned and removes it: try a new name.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
                return TemporaryFile(temp, fd);
            ::close(fd);
            if (attempt == 10)
                throw os_error(EWOULDBLOCK, path);
            continue;
        }
        if (errno != EEXIST || attempt == 10)
            throw os_error(errno, path);
    }
}

void write_all(int fd, const QByteArray& data, const QString& path) {
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw os_error(errno, path);
        }
        next += written;
        left -= written;
    }
}

bool is_symbolic_link(const QByteArray& path) {
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

QString temporary_name_prefix(const QString& target_name) {
    // Long names keep their start and a digest of the whole name: room is left for the rest of
    // the temporary name, and no two targets share a prefix.
    if (code_point_length(target_name) <= 32)
        return u'.' + target_name + u'.';
    const QByteArray digest =
        QCryptographicHash::hash(target_name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return u'.' + code_point_left(target_name, 24) + u'~' + QString::fromLatin1(digest) + u'.';
}

void write_file_atomically(const QString& path, const QByteArray& data) {
    // A link (a settings file kept elsewhere) stays a link: its target is replaced.
    const QString final_path =
        is_symbolic_link(QFile::encodeName(path)) ? resolve_non_strict(path) : path;
    const QString parent = path_parent(final_path);
    create_folders(parent);
    const QByteArray target = QFile::encodeName(final_path);

    const QString prefix = temporary_name_prefix(path_name(final_path));
    remove_abandoned_temporaries(parent, prefix);
    TemporaryFile temp = create_temporary(parent, prefix, path);
    // A replaced file keeps its permission bits, but its owner can always read and write it:
    // a file saved without them could not be read back.
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temp.fd(), (existing.st_mode & 07777) | S_IRUSR | S_IWUSR);
    write_all(temp.fd(), data, path);
    if (::fsync(temp.fd()) != 0 || !temp.close())
        throw os_error(errno, path);
    if (::rename(temp.path().constData(), target.constData()) != 0)
        throw os_error(errno, path);
    temp.mark_published();

    // Make the rename itself durable; a failure here leaves the new file in place.
    sync_folder(parent);
}

} // namespace vq
