#include "app/source/hash_service.h"

#include "app/core/errors.h"

#include <blake3.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vq {

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString HashService::hash_file(const QString& path) {
    const QByteArray native = path.toUtf8();
    FileDescriptor file{::open(native.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw Error("FileNotFoundError", path);
        throw os_error(err, path);
    }
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[CHUNK_SIZE]);
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.get(), CHUNK_SIZE);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw os_error(errno, path);
        }
        if (n == 0)
            break;
        blake3_hasher_update(&hasher, buffer.get(), static_cast<size_t>(n));
    }
    unsigned char digest[BLAKE3_OUT_LEN];
    blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), BLAKE3_OUT_LEN).toHex());
}

} // namespace vq
