#include "app/source/verified_file_copy.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/path_text.h"
#include "app/core/uuid_text.h"
#include "app/source/hash_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vq {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // False with errno set when the close reports a failed write.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

int open_source(const QString& path, struct stat& info) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw os_error(errno, path);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw os_error(error, path);
    }
    return fd;
}

// A new file that nobody else can have opened: exclusive create under a fresh name.
std::pair<QString, int> create_temporary(const QString& folder, mode_t mode,
                                         const QString& final_path) {
    for (int attempt = 0;; ++attempt) {
        const QString name = STAGED_COPY_PREFIX + QString::number(::getpid()) + u'-' +
                             new_uuid().left(8) + STAGED_COPY_SUFFIX;
        const QString path = path_join(folder, name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return {path, fd};
        if (errno != EEXIST || attempt == 10)
            throw os_error(errno, final_path);
    }
}

qint64 copy_bytes(int from, int to, const QString& source_path, const QString& final_path) {
    std::vector<char> buffer(HashService::CHUNK_SIZE);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw os_error(errno, source_path);
        }
        if (got == 0)
            return total;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw os_error(errno, final_path);
            }
            done += put;
        }
        total += got;
    }
}

bool process_runs(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

StagedCopy::StagedCopy(const QString& source_path, const QString& final_path, StagedSync when)
    : final_path_(final_path) {
    struct stat info;
    Descriptor source(open_source(source_path, info));
    const QString folder = path_parent(final_path);
    create_folders(folder);
    auto [path, fd] = create_temporary(folder, info.st_mode & 07777, final_path);
    Descriptor target(fd);
    try {
        // The creation mode is filtered by the umask; the copy keeps the source's bits exactly.
        ::fchmod(target.get(), info.st_mode & 07777);
        size_ = copy_bytes(source.get(), target.get(), source_path, final_path);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(target.get(), times) != 0)
            throw os_error(errno, final_path);
        if (when == StagedSync::Now && ::fsync(target.get()) != 0)
            throw os_error(errno, final_path);
        // Later: the disk starts writing now, so that the sync finds little left to do.
        if (when == StagedSync::Later)
            ::sync_file_range(target.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        if (!target.close())
            throw os_error(errno, final_path);
    } catch (...) {
        ::unlink(QFile::encodeName(path).constData());
        throw;
    }
    temporary_path_ = path;
    synced_ = when == StagedSync::Now;
}

void StagedCopy::sync() {
    Descriptor file(::open(QFile::encodeName(temporary_path_).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0)
        throw os_error(errno, final_path_);
    synced_ = true;
}

StagedCopy::~StagedCopy() {
    if (!published_ && !temporary_path_.isEmpty())
        ::unlink(QFile::encodeName(temporary_path_).constData());
}

QString StagedCopy::read_back_digest() const {
    return HashService::hash_file(temporary_path_);
}

void StagedCopy::publish() {
    if (const int error = try_publish_as(final_path_))
        throw os_error(error, final_path_);
}

int StagedCopy::try_publish_as(const QString& final_path) {
    if (!synced_)
        raise_error("RuntimeError", QStringLiteral("a copy is published only once synced"));
    if (const int error = try_rename_no_replace(temporary_path_, final_path))
        return error;
    published_ = true;
    return 0;
}

void remove_abandoned_staged_copies(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^\\.vq-copy-(\\d+)-[0-9a-f]{8}\\.part$"));
    const QStringList entries =
        QDir(folder).entryList({STAGED_COPY_PREFIX + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch() && !process_runs(match.captured(1).toLongLong()))
            ::unlink(QFile::encodeName(path_join(folder, entry)).constData());
    }
}

} // namespace vq
