#include "app/core/contained_folder.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

// The next component below `parent`, created first when asked; -1 with errno set on failure.
int open_component(int parent, const QString& name, bool create) {
    // ".." would climb out of the root without any link.
    if (name == u"..") {
        errno = ELOOP;
        return -1;
    }
    const QByteArray native = QFile::encodeName(name);
    if (create && ::mkdirat(parent, native.constData(), 0777) != 0 && errno != EEXIST)
        return -1;
    return ::openat(parent, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

ContainedFolder::ContainedFolder(const QString& root, const QString& relative_folder, bool create) {
    fd_ = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString reached = root;
    for (const QString& component : relative_folder.split(u'/', Qt::SkipEmptyParts)) {
        if (fd_ < 0)
            break;
        reached += u'/' + component;
        const int next = open_component(fd_, component, create);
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

bool ContainedFolder::left_root() const {
    return error_ == ELOOP || error_ == ENOTDIR;
}

QString ContainedFolder::entry_path(const QString& name) const {
    return QStringLiteral("/proc/self/fd/%1/").arg(fd_) + name;
}

} // namespace vq
