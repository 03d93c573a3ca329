/*
 * Walks from an open root folder down to a subfolder, looking up each name in the folder already
 * held open, not by its full path. The first failure ends the walk and is kept as an errno value
 * with the path reached, so callers check error() before using fd().
 */
#include "app/core/contained_folder.h"

#include "app/core/path_text.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

// The next component below `parent`, created first when asked; -1 with errno set on failure:
// ELOOP for ".." or a link, which would lead out of the root.
int open_component(int parent, const QString& name, bool create) {
    // ".." is a real folder and no link, so O_NOFOLLOW would let it through.
    if (name == u"..") {
        errno = ELOOP;
        return -1;
    }
    const QByteArray native = QFile::encodeName(name);
    // An entry already there is accepted here; the open below decides whether it is a folder.
    if (create && ::mkdirat(parent, native.constData(), 0777) != 0 && errno != EEXIST)
        return -1;
    const int fd =
        ::openat(parent, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link opened as a folder without following it fails as "not a folder", like a file.
    struct stat info;
    if (fd < 0 && errno == ENOTDIR &&
        ::fstatat(parent, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode))
        errno = ELOOP;
    return fd;
}

} // namespace

ContainedFolder::ContainedFolder(const QString& root, bool follow_link) : path_(root) {
    fd_ = ::open(QFile::encodeName(root).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
    struct stat info;
    if (fd_ < 0) {
        // Saved first, since lstat below can change errno.
        const int error = errno;
        error_ = !follow_link && error == ENOTDIR &&
                         ::lstat(QFile::encodeName(root).constData(), &info) == 0 &&
                         S_ISLNK(info.st_mode)
                     ? ELOOP
                     : error;
        failed_path_ = root;
    }
}

ContainedFolder::ContainedFolder(const ContainedFolder& root, const QString& relative_folder,
                                 bool create)
    : path_(relative_folder.isEmpty() ? root.path_ : path_join(root.path_, relative_folder)) {
    if (root.fd_ < 0) {
        error_ = root.error_;
        failed_path_ = root.failed_path_;
        return;
    }
    // A duplicate, so the walk can close each folder it leaves while root keeps its own
    // descriptor.
    fd_ = ::fcntl(root.fd_, F_DUPFD_CLOEXEC, 0);
    QString reached = root.path_;
    for (const QString& component : relative_folder.split(u'/', Qt::SkipEmptyParts)) {
        if (fd_ < 0)
            break;
        // With root "/r" and "a/b" where b is a link, the walk ends with "/r/a/b" and ELOOP.
        reached += u'/' + component;
        const int next = open_component(fd_, component, create);
        // close can overwrite the errno that is read after the loop.
        const int error = errno;
        ::close(fd_);
        fd_ = next;
        errno = error;
    }
    if (fd_ < 0) {
        error_ = errno;
        failed_path_ = reached;
    }
}

ContainedFolder::~ContainedFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vq
