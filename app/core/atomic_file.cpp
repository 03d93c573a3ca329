#include "app/core/atomic_file.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/uuid_text.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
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

// A new file beside the target with a name the library scan never lists.
TemporaryFile create_temporary(const QString& parent, const QString& name, const QString& path) {
    for (int attempt = 0;; ++attempt) {
        const QByteArray temp = QFile::encodeName(
            path_join(parent, QStringLiteral(".%1.%2.tmp").arg(name, new_uuid().left(8))));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return TemporaryFile(temp, fd);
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

void write_file_atomically(const QString& path, const QByteArray& data) {
    // A link (a settings file kept elsewhere) stays a link: its target is replaced.
    const QString final_path =
        is_symbolic_link(QFile::encodeName(path)) ? resolve_non_strict(path) : path;
    const QString parent = path_parent(final_path);
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(parent).toStdString(), ec);
    if (ec)
        throw os_error(ec.value(), parent);
    const QByteArray target = QFile::encodeName(final_path);

    TemporaryFile temp = create_temporary(parent, path_name(final_path), path);
    // A replaced file keeps its permission bits.
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temp.fd(), existing.st_mode & 07777);
    write_all(temp.fd(), data, path);
    if (::fsync(temp.fd()) != 0 || !temp.close())
        throw os_error(errno, path);
    if (::rename(temp.path().constData(), target.constData()) != 0)
        throw os_error(errno, path);
    temp.mark_published();

    // Make the rename itself durable; a failure here leaves the new file in place.
    const int folder = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace vq
