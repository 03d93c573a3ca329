#include "app/core/creation_rollback.h"

#include <QFile>
#include <unistd.h>

namespace vq {

CreationRollback::~CreationRollback() {
    // Runs while a failure passes: nothing here may throw, and a removal that fails leaves the
    // entry as it is.
    for (const QString& file : files_)
        ::unlink(QFile::encodeName(file).constData());
    for (auto folder = folders_.crbegin(); folder != folders_.crend(); ++folder)
        ::rmdir(QFile::encodeName(*folder).constData());
}

} // namespace vq
