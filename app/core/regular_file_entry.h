#pragma once

#include <QString>
#include <sys/stat.h>

// A regular file opened for reading through its entry in a folder, never through a link in the
// entry's own place, so what is read is the file the entry held, whatever takes its name later.
namespace vq {

class RegularFileEntry {
public:
    // `name` below the open `folder` (AT_FDCWD for a path).
    RegularFileEntry(int folder, const QString& name);
    ~RegularFileEntry();
    RegularFileEntry(const RegularFileEntry&) = delete;
    RegularFileEntry& operator=(const RegularFileEntry&) = delete;

    int fd() const { return fd_; }
    // 0 once open, else the errno value: ELOOP for a link, ENOENT also for anything but a
    // regular file.
    int error() const { return error_; }
    // The entry at `path` (links not followed) is still this file.
    bool still_at(const QString& path) const;

private:
    struct stat info_ {};
    int fd_ = -1;
    int error_ = 0;
};

} // namespace vq
