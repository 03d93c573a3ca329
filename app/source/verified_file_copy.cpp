/*
 * Copies a file under a temporary name in its destination folder and renames it to the final name
 * only once its data is synced. The constructor stages bytes, permissions and times; a copy staged
 * with Later needs sync before publish or try_publish_as. The destructor removes a copy that was
 * not published, and remove_abandoned_staged_copies removes those left by processes that have
 * ended. Temporary names are resolved against an open folder descriptor, so the steps stay in one
 * folder even if its path changes.
 */
#include "app/source/verified_file_copy.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/file_publish.h"
#include "app/core/path_text.h"
#include "app/core/uuid_text.h"
#include "app/source/hash_service.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vq {

namespace {

// Owns one open descriptor, so that an exception does not leak it; -1 stands for none.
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
    // Hands the descriptor over to the caller.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int open_source(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw os_error(errno, path);
    return fd;
}

int open_folder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw os_error(errno, path);
    return fd;
}

// A new file that nobody else can have opened: exclusive create under a fresh name, never
// through a link.
std::pair<QString, int> create_temporary(int folder, mode_t mode, const QString& final_path) {
    for (int attempt = 0;; ++attempt) {
        // The pattern in remove_abandoned_staged_copies expects the process id followed by eight
        // characters, so the two must change together.
        const QString name = STAGED_COPY_PREFIX + QString::number(::getpid()) + u'-' +
                             new_uuid().left(8) + STAGED_COPY_SUFFIX;
        const int fd = ::openat(folder, QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return {name, fd};
        // Only a taken name is worth another try, up to eleven names in all.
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
        // write may take fewer bytes than offered: of 1000 read, 600 may go first, then 400 from
        // offset 600.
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
    // Signal 0 only checks and is not delivered. EPERM means that the process exists but belongs
    // to another user. Zero and negative ids are refused because kill takes them for groups of
    // processes.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

StagedCopy::StagedCopy(const QString& source_path, const QString& final_path, StagedSync when)
    : final_path_(final_path) {
    // The source is opened before any folder is made, so a missing source leaves no empty folders
    // behind.
    const Descriptor source(open_source(source_path));
    create_folders(path_parent(final_path));
    const Descriptor folder(open_folder(path_parent(final_path)));
    stage(source.get(), folder.get(), source_path, when);
}

StagedCopy::StagedCopy(int source_fd, const QString& source_path, int folder_fd,
                       const QString& final_path)
    : final_path_(final_path) {
    // Both descriptors stay the caller's; staging duplicates the folder's and moves the read
    // position of the source.
    stage(source_fd, folder_fd, source_path, StagedSync::Now);
}

void StagedCopy::stage(int source, int folder, const QString& source_path, StagedSync when) {
    struct stat info;
    // The times are taken before the copy reads the source, which may change its access time. The
    // rewind makes the copy whole even if the caller has already read from the descriptor.
    if (::fstat(source, &info) != 0 || ::lseek(source, 0, SEEK_SET) < 0)
        throw os_error(errno, source_path);
    Descriptor kept_folder(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (kept_folder.get() < 0)
        throw os_error(errno, final_path_);
    auto [name, fd] = create_temporary(folder, info.st_mode & 07777, final_path_);
    Descriptor target(fd);
    // A constructor that throws never reaches ~StagedCopy, so the temporary file has to be removed
    // here.
    try {
        // The creation mode is filtered by the umask; the copy keeps the source's bits exactly.
        ::fchmod(target.get(), info.st_mode & 07777);
        size_ = copy_bytes(source, target.get(), source_path, final_path_);
        // Set after the last write, which would renew the modification time, and before the sync,
        // which then covers them too.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(target.get(), times) != 0)
            throw os_error(errno, final_path_);
        if (when == StagedSync::Now && ::fsync(target.get()) != 0)
            throw os_error(errno, final_path_);
        // Later: the disk starts writing now, so that the sync finds little left to do.
        if (when == StagedSync::Later)
            ::sync_file_range(target.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        if (!target.close())
            throw os_error(errno, final_path_);
    } catch (...) {
        ::unlinkat(folder, QFile::encodeName(name).constData(), 0);
        throw;
    }
    folder_fd_ = kept_folder.release();
    temporary_name_ = name;
    temporary_path_ = path_join(path_parent(final_path_), name);
    synced_ = when == StagedSync::Now;
}

void StagedCopy::sync() {
    // The writing descriptor is closed by now, so the file is opened again by name; fsync works
    // through a read-only descriptor as well.
    const Descriptor file(::openat(folder_fd_, QFile::encodeName(temporary_name_).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0)
        throw os_error(errno, final_path_);
    synced_ = true;
}

StagedCopy::~StagedCopy() {
    // This comes before the folder descriptor is closed, because unlinkat resolves the name
    // against it.
    if (!published_ && !temporary_name_.isEmpty())
        ::unlinkat(folder_fd_, QFile::encodeName(temporary_name_).constData(), 0);
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
}

// Works only before publishing, as the temporary name is gone afterwards.
QString StagedCopy::read_back_digest() const {
    const Descriptor copy(::openat(folder_fd_, QFile::encodeName(temporary_name_).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (copy.get() < 0)
        throw os_error(errno, temporary_path_);
    return HashService::hash_open_file(copy.get(), temporary_path_);
}

void StagedCopy::publish() {
    if (const int error = try_publish_as(final_path_))
        throw os_error(error, final_path_);
}

// Only the name part of final_path is used; the copy stays in the folder it was staged in. After a
// nonzero error it is still staged, so the caller can try another name.
int StagedCopy::try_publish_as(const QString& final_path) {
    if (!synced_)
        raise_error("RuntimeError", QStringLiteral("a copy is published only once synced"));
    if (const int error = try_rename_no_replace_at(folder_fd_, temporary_name_, folder_fd_,
                                                   path_name(final_path)))
        return error;
    published_ = true;
    return 0;
}

void remove_abandoned_staged_copies(int folder_fd) {
    static const QRegularExpression name(QStringLiteral("^\\.vq-copy-(\\d+)-[0-9a-f]{8}\\.part$"));
    // closedir also closes the descriptor behind the listing, so a duplicate is used and the
    // caller's stays open.
    const int listed = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const QString entry_name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = name.match(entry_name);
        // ".vq-copy-4211-0a1b2c3d.part" is removed when process 4211 no longer runs; copies of a
        // running process, this one included, stay.
        if (match.hasMatch() && !process_runs(match.captured(1).toLongLong()))
            ::unlinkat(folder_fd, entry->d_name, 0);
    }
    ::closedir(folder);
}

void remove_abandoned_staged_copies(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    remove_abandoned_staged_copies(fd);
    ::close(fd);
}

} // namespace vq
