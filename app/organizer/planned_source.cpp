/*
 * Reads a source file's digest and size from disk and tests its suffix, keeping no state between
 * calls.
 */
#include "app/organizer/planned_source.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/source/file_scanner_service.h"
#include "app/source/hash_service.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace vq {

PlannedSource measure_planned_source(const QString& path) {
    PlannedSource source;
    source.hash = HashService::hash_file(path);
    struct stat info;
    // Runs after hashing, as a second access by path, so a file removed in between still raises an
    // error here.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw os_error(errno, path);
    source.size_bytes = static_cast<std::int64_t>(info.st_size);
    return source;
}

bool has_supported_source_suffix(const QString& path) {
    return SUPPORTED_EXTENSIONS.contains(to_lower(path_suffix(path)));
}

} // namespace vq
