/*
 * Computes a file's BLAKE3 digest and accepts it only if the file stayed the same from opening to
 * the end of the read. Each attempt opens the path afresh and compares three statuses; a mismatch
 * discards the digest and hash_file tries again, up to its limit.
 */
#include "app/source/hash_service.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"

#include <QFile>
#include <blake3.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace vq {

namespace {

std::function<void(const QString&)> after_read_hook;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The change time is compared too, since a rewrite of equal length can have its modification time
// set back.
bool same_version(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

// The digest of one read of the file, or nothing when the file changed during the read or the
// path names another file by its end.
std::optional<QString> digest_of_one_version(const QString& path) {
    // Optional so that the reader can be opened inside the try block and still live after it.
    std::optional<RegularFileReader> file;
    try {
        file.emplace(path);
    } catch (const FileReadError& e) {
        if (e.kind() == "FileNotFoundError")
            throw Error("FileNotFoundError", path);
        throw;
    }
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    // One buffer per thread, kept between files to save a large allocation for each.
    thread_local std::unique_ptr<char[]> buffer(new char[HashService::CHUNK_SIZE]);
    while (const qint64 got = file->read(buffer.get(), HashService::CHUNK_SIZE))
        blake3_hasher_update(&hasher, buffer.get(), static_cast<size_t>(got));
    if (after_read_hook)
        after_read_hook(path);

    struct stat after {};
    struct stat now_named {};
    // fstat shows writes to the file that was read. stat by path shows a replacement by rename,
    // which can leave the open file's content untouched.
    if (::fstat(file->fd(), &after) != 0 ||
        ::stat(QFile::encodeName(path).constData(), &now_named) != 0 ||
        !same_version(file->status_at_open(), after) || !same_version(after, now_named))
        return std::nullopt;
    unsigned char digest[BLAKE3_OUT_LEN];
    blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), BLAKE3_OUT_LEN).toHex());
}

} // namespace

QString HashService::hash_file(const QString& path) {
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        // Only a detected change leads to another attempt; exceptions from opening or reading pass
        // straight through.
        if (std::optional<QString> digest = digest_of_one_version(path))
            return *std::move(digest);
    }
    raise_error(
        CHANGING_FILE_ERROR,
        QStringLiteral("%1 changed each time it was read (%2 reads)").arg(path).arg(READ_ATTEMPTS));
}

void HashService::set_after_read_hook_for_tests(std::function<void(const QString&)> hook) {
    after_read_hook = std::move(hook);
}

} // namespace vq
