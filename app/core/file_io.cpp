/*
 * Reads files through descriptors and creates folders and new files. The readers share one read
 * call that retries when interrupted, and report failures as FileReadError; the other functions
 * that throw use os_error. When something is created, mkdir or open itself decides whether the
 * name is taken, so an entry made by another process in between is noticed and not overwritten.
 */
#include "app/core/file_io.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

// Sole owner of a descriptor; a copy would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close is seen; returns 0 or an errno value.
    int close() {
        const int result = ::close(fd_);
        // Keeps the destructor from closing the number again, which may belong to another file by
        // then.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Passes the message with the path and, as the third argument, the bare reason without it.
[[noreturn]] void refuse_read(int errnum, const QString& path) {
    throw FileReadError(error_kind_for_errno(errnum), os_error(errnum, path).message(),
                        QString::fromLocal8Bit(std::strerror(errnum)));
}

// May return fewer bytes than asked; 0 means the end of the file, so callers loop.
qint64 read_some(int fd, char* buffer, qint64 size, const QString& path) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            refuse_read(errno, path);
    }
}

// Reads from `fd` to its end; `size` is the size the file is expected to have.
QByteArray read_to_end(int fd, const QString& path, qint64 size, qint64 max_bytes) {
    // A negative max_bytes means no limit, and the limit itself is allowed: with 10, a file of 10
    // bytes passes and one of 11 is refused.
    auto refuse_if_too_large = [&](qint64 bytes) {
        if (max_bytes >= 0 && bytes > max_bytes)
            throw FileReadError(
                "ValueError", QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max_bytes),
                QStringLiteral("The file is larger than %1 bytes").arg(max_bytes));
    };
    // Checked before the reserve, so a file known to be too large costs no memory.
    refuse_if_too_large(size);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
    char buffer[65536];
    // Ends at a read of 0, not at `size`, which only sets the first allocation.
    while (const qint64 got = read_some(fd, buffer, sizeof buffer, path)) {
        bytes.append(buffer, static_cast<qsizetype>(got));
        // A file that grows while it is read is held to the same limit.
        refuse_if_too_large(bytes.size());
    }
    return bytes;
}

} // namespace

RegularFileReader::RegularFileReader(const QString& path) : path_(path) {
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    fd_ = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        refuse_read(errno, path);
    // A constructor that throws runs no destructor.
    auto refuse = [&](int errnum) {
        ::close(fd_);
        refuse_read(errnum, path);
    };
    // Asks the open descriptor, not the path, so the file checked is the file that is read.
    if (::fstat(fd_, &status_) != 0)
        refuse(errno);
    if (S_ISDIR(status_.st_mode))
        refuse(EISDIR);
    if (!S_ISREG(status_.st_mode)) {
        ::close(fd_);
        throw FileReadError("OSError", QStringLiteral("Not a regular file: '%1'").arg(path),
                            QStringLiteral("Not a regular file"));
    }
    // Non-blocking mode was needed only for the open; the reads go back to normal.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(errno);
}

RegularFileReader::~RegularFileReader() {
    ::close(fd_);
}

qint64 RegularFileReader::read(char* buffer, qint64 size) {
    return read_some(fd_, buffer, size, path_);
}

// Unlike read_regular_file this also takes pipes and devices. Their size counts as 0, so the limit
// applies only as bytes arrive.
QByteArray read_whole_file(const QString& path, qint64 max_bytes) {
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        refuse_read(errno, path);
    struct stat info {};
    const qint64 size = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    return read_to_end(fd.get(), path, size, max_bytes);
}

QByteArray read_regular_file(const QString& path, qint64 max_bytes) {
    RegularFileReader file(path);
    return read_to_end(file.fd(), path, file.status_at_open().st_size, max_bytes);
}

// A longer file is cut, not refused. The file is opened even when max_bytes is 0, so a missing one
// still throws.
QByteArray read_file_head(const QString& path, qint64 max_bytes) {
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        refuse_read(errno, path);
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < max_bytes) {
        // With max_bytes 100000, full reads ask for 65536 and then 34464 bytes.
        const qint64 wanted = std::min<qint64>(sizeof buffer, max_bytes - bytes.size());
        const qint64 got = read_some(fd.get(), buffer, wanted, path);
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    return bytes;
}

void create_folders(const QString& path) {
    create_missing_folders(path);
}

QStringList create_missing_folders(const QString& path) {
    QStringList missing;
    // Climbs until something exists: for "/a/b/c" with only "/a" there, missing becomes "/a/b",
    // "/a/b/c", outermost first as mkdir needs. A dangling link counts as existing.
    for (QString folder = path; !path_entry_exists(folder); folder = path_parent(folder)) {
        missing.prepend(folder);
        // A path that is its own parent would otherwise keep the loop going forever.
        if (path_parent(folder) == folder)
            break;
    }
    QStringList created;
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            created.append(folder);
        else if (errno != EEXIST) // made by someone else meanwhile: not ours to remove
            throw os_error(errno, folder);
    }
    // An existing entry may be a file or a dangling link. stat follows links, so a link to a
    // folder is accepted.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw os_error(errno, path);
    if (!S_ISDIR(info.st_mode))
        throw os_error(ENOTDIR, path);
    return created;
}

// Tries "name", "name-2", "name-3" and so on up to 9999. Since mkdir both tests and claims a name,
// two callers never get the same folder.
QString create_unique_folder(const QString& parent, const QString& name) {
    constexpr int LAST_NUMBER = 9999;
    for (int number = 1; number <= LAST_NUMBER; ++number) {
        const QString candidate =
            path_join(parent, number == 1 ? name : name + u'-' + QString::number(number));
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0)
            return candidate;
        if (errno != EEXIST || number == LAST_NUMBER)
            throw os_error(errno, candidate);
    }
    Q_UNREACHABLE();
}

bool path_exists_or_raise(const QString& path, bool follow_links) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    const int status =
        follow_links ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    if (status == 0)
        return true;
    // These errors prove that nothing is there: a part is missing, a parent is no folder, or
    // followed links go in a circle. Others, such as a denied search, leave the answer open and
    // throw.
    if (errno == ENOENT || errno == ENOTDIR || (follow_links && errno == ELOOP))
        return false;
    throw os_error(errno, path);
}

void write_new_file(const QString& path, const QByteArray& data) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
    FileDescriptor fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        throw os_error(errno, path);
    int failure = 0;
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0 && failure == 0) {
        const ssize_t put = ::write(fd.get(), next, static_cast<size_t>(left));
        if (put < 0) {
            // After EINTR failure stays 0, so the same bytes are written again.
            if (errno != EINTR)
                failure = errno;
            continue;
        }
        next += put;
        left -= put;
    }
    // Some file systems report a failed write only at close, so its result counts too, but an
    // earlier write error takes precedence.
    const int close_failure = fd.close();
    if (failure == 0)
        failure = close_failure;
    // The file was created by this call, so removing the partial file destroys nothing older.
    if (failure != 0) {
        ::unlink(native.constData());
        throw os_error(failure, path);
    }
}

// Looks at the entry itself, so a dangling link exists; any lstat failure, a denied one included,
// gives false.
bool path_entry_exists(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Follows links, so a link to a regular file counts.
bool is_existing_regular_file(const QString& path) {
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace vq
