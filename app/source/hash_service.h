#pragma once

#include <QString>

namespace vq {

// BLAKE3 content digests: 64 lower-case hexadecimal characters.
class HashService {
public:
    static constexpr qint64 CHUNK_SIZE = 1048576;

    // Reads the file in CHUNK_SIZE pieces. A missing file raises FileNotFoundError whose
    // message is the path; read errors raise the OSError family.
    static QString hash_file(const QString& path);
};

} // namespace vq
