/*
 * The type is checked on the open descriptor, not on the name, so an entry swapped between opening
 * and checking cannot mislead it.
 */
#include "app/core/regular_file_entry.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vq {

RegularFileEntry::RegularFileEntry(int folder, const QString& name) {
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    fd_ = ::openat(folder, QFile::encodeName(name).constData(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    if (::fstat(fd_, &info_) == 0 && S_ISREG(info_.st_mode))
        return;
    ::close(fd_);
    // Back to -1, so the destructor does not close the same number again.
    fd_ = -1;
    error_ = ENOENT;
}

RegularFileEntry::~RegularFileEntry() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RegularFileEntry::still_at(const QString& path) const {
    struct stat now;
    // The open descriptor keeps the inode in use, so its number cannot pass to a new file
    // meanwhile.
    return fd_ >= 0 &&
           ::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &now, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           now.st_dev == info_.st_dev && now.st_ino == info_.st_ino;
}

} // namespace vq
