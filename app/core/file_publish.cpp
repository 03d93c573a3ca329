/*
 * Moves a file to a new name in one rename that refuses an existing target, or by a hard link and
 * an unlink where that rename is unsupported. The errno-returning function on open folders does
 * the work and the other two rename functions wrap it. Syncing the folder is a separate call, for
 * after the rename.
 */
#include "app/core/file_publish.h"

#include "app/core/errors.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vq {

int try_rename_no_replace_at(int from_folder, const QString& from, int to_folder,
                             const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(from_folder, source.constData(), to_folder, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    // Only these codes lead to the link fallback; EEXIST or EXDEV, for example, is returned at
    // once.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A link is never made over an existing name either.
    if (::linkat(from_folder, source.constData(), to_folder, target.constData(), 0) != 0)
        return errno;
    if (::unlinkat(from_folder, source.constData(), 0) != 0) {
        // Both names are the same file: taking the new one back leaves everything as it was.
        const int error = errno;
        ::unlinkat(to_folder, target.constData(), 0);
        // The saved value is returned because the second unlinkat may have changed errno.
        return error;
    }
    return 0;
}

int try_rename_no_replace(const QString& from, const QString& to) {
    return try_rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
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
