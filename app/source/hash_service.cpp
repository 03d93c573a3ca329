/*
 * Computes BLAKE3 digests that belong to one unchanged version of a file. Each attempt reads the
 * whole file and compares its status before and after; a mismatch discards the digest and starts
 * again, until READ_ATTEMPTS is used up and an error is raised. Hashing by path opens the file
 * anew for each attempt and also checks that the path still names the file that was read, while
 * hashing an open file stays on the descriptor it was given.
 */
#include "app/source/hash_service.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"

#include <QFile>
#include <blake3.h>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {

namespace {

std::function<void(const QString&)> after_read_hook;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Device and inode reveal a replaced file, size and modification time a rewritten one. The change
// time also moves when a program sets the modification time back after writing.
bool same_version(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

QString digest_text(blake3_hasher& hasher) {
    unsigned char digest[BLAKE3_OUT_LEN];
    blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), BLAKE3_OUT_LEN).toHex());
}

// The hasher fed with one read of the whole open file from its start, or false when it changed
// during the read.
bool hash_one_version(int fd, const struct stat& at_start, const QString& path,
                      blake3_hasher& hasher) {
    blake3_hasher_init(&hasher);
    // One buffer per thread, kept between calls, so parallel hashing shares no buffer and a thread
    // allocates it once.
    thread_local std::unique_ptr<char[]> buffer(new char[HashService::CHUNK_SIZE]);
    for (off_t offset = 0;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so a retry on the
        // same descriptor starts again at byte 0.
        const ssize_t got = ::pread(fd, buffer.get(), size_t(HashService::CHUNK_SIZE), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw os_error(errno, path);
        if (got == 0)
            break;
        blake3_hasher_update(&hasher, buffer.get(), static_cast<size_t>(got));
        offset += got;
    }
    // Runs before the second status is taken, so a change made by the hook counts as one made
    // during the read.
    if (after_read_hook)
        after_read_hook(path);
    struct stat after {};
    return ::fstat(fd, &after) == 0 && same_version(at_start, after);
}

// The digest of one read of the file, or nothing when the file changed during the read or the
// path names another file by its end.
std::optional<QString> digest_of_one_version(const QString& path) {
    std::optional<RegularFileReader> file;
    try {
        file.emplace(path);
    } catch (const FileReadError& e) {
        // A missing file is raised again with the bare path as its message; other failures pass
        // through as they are.
        if (e.kind() == "FileNotFoundError")
            throw Error("FileNotFoundError", path);
        throw;
    }
    blake3_hasher hasher;
    struct stat now_named {};
    // The open descriptor still refers to the old file after another is renamed over the path, so
    // the path is looked up again. A path that is gone by now also counts as changed.
    if (!hash_one_version(file->fd(), file->status_at_open(), path, hasher) ||
        ::stat(QFile::encodeName(path).constData(), &now_named) != 0 ||
        !same_version(file->status_at_open(), now_named))
        return std::nullopt;
    return digest_text(hasher);
}

[[noreturn]] void raise_changing(const QString& path) {
    raise_error(HashService::CHANGING_FILE_ERROR,
                QStringLiteral("%1 changed each time it was read (%2 reads)")
                    .arg(path)
                    .arg(HashService::READ_ATTEMPTS));
}

} // namespace

QString HashService::hash_file(const QString& path) {
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        if (std::optional<QString> digest = digest_of_one_version(path))
            return *std::move(digest);
    }
    raise_changing(path);
}

QString HashService::hash_open_file(int fd, const QString& path) {
    struct stat at_start {};
    if (::fstat(fd, &at_start) != 0)
        throw os_error(errno, path);
    if (!S_ISREG(at_start.st_mode))
        raise_error("OSError", QStringLiteral("Not a regular file: '%1'").arg(path));
    blake3_hasher hasher;
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        if (hash_one_version(fd, at_start, path, hasher))
            return digest_text(hasher);
        // The changed status becomes the new baseline; compared with the first one, a file that
        // has since settled would fail every later attempt.
        if (::fstat(fd, &at_start) != 0)
            throw os_error(errno, path);
    }
    raise_changing(path);
}

void HashService::set_after_read_hook_for_tests(std::function<void(const QString&)> hook) {
    after_read_hook = std::move(hook);
}

} // namespace vq
