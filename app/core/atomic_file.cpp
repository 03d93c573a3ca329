#include "app/core/atomic_file.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"

#include <QDir>
#include <QSaveFile>
#include <cerrno>

namespace vq {

void write_file_atomically(const QString& path, const QByteArray& data) {
    const QString parent = path_parent(path);
    if (!QDir().mkpath(parent))
        throw os_error(errno ? errno : EACCES, parent);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error("OSError", QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error("OSError", QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
    // QSaveFile flushes and fsyncs before the rename in commit().
    if (!file.commit())
        throw Error("OSError", QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace vq
