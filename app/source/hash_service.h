#pragma once

#include <QString>
#include <functional>

namespace vq {

// BLAKE3 content digests: 64 lower-case hexadecimal characters.
class HashService {
public:
    static constexpr qint64 CHUNK_SIZE = 1048576;
    // Reads of a file that changes while it is read, before it counts as one that cannot be read.
    static constexpr int READ_ATTEMPTS = 4;
    // The error kind of a file that changed during every read.
    static constexpr const char* CHANGING_FILE_ERROR = "FileChangedError";

    // Reads the file in CHUNK_SIZE pieces. A file whose size, times or identity changed while it
    // was read is read again, so the digest is that of one version of it; when it changes during
    // each of READ_ATTEMPTS reads, CHANGING_FILE_ERROR is raised. A missing file raises
    // FileNotFoundError whose message is the path; anything but a regular file, and read errors,
    // raise the OSError family (PermissionError when the file may not be read).
    static QString hash_file(const QString& path);
    // The same for a file already open for reading, read from its start whatever its offset;
    // `path` names it in messages.
    static QString hash_open_file(int fd, const QString& path);

    // Called with the path after each read of a file, before the file is checked for changes.
    static void set_after_read_hook_for_tests(std::function<void(const QString&)> hook);
};

} // namespace vq
