/*
 * Moves a finished file to a name that must still be free, and flushes folder entries to disk.
 * try_rename_no_replace does the work and returns an errno value, which rename_no_replace turns
 * into an exception.
 */
#include "app/core/file_publish.h"

#include "app/core/errors.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vq {

int try_rename_no_replace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // These codes can mean that the call or its flag is unsupported; others, such as EEXIST, are
    // final. During the fallback both names exist for a moment.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A link is never made over an existing name either.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

void rename_no_replace(const QString& from, const QString& to) {
    if (const int error = try_rename_no_replace(from, to))
        throw os_error(error, to);
}

void sync_folder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace vq
