#include "app/core/file_io.h"

#include "app/core/errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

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
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace

QByteArray read_whole_file(const QString& path, qint64 max_bytes) {
    const QByteArray native = QFile::encodeName(path);
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw os_error(errno, path);
    QByteArray bytes;
    struct stat info {};
    auto refuse_if_too_large = [&](qint64 size) {
        if (max_bytes >= 0 && size > max_bytes)
            raise_error("ValueError",
                        QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max_bytes));
    };
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        refuse_if_too_large(info.st_size);
        bytes.reserve(static_cast<qsizetype>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw os_error(errno, path);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(got));
        refuse_if_too_large(bytes.size());
    }
    return bytes;
}

void create_folders(const QString& path) {
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), ec);
    if (ec)
        throw os_error(ec.value(), path);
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
            if (errno != EINTR)
                failure = errno;
            continue;
        }
        next += put;
        left -= put;
    }
    const int close_failure = fd.close();
    if (failure == 0)
        failure = close_failure;
    if (failure != 0) {
        ::unlink(native.constData());
        throw os_error(failure, path);
    }
}

bool path_entry_exists(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool is_existing_regular_file(const QString& path) {
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace vq
