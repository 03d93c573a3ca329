#pragma once

#include "app/source/file_scanner_service.h"

#include <memory>
#include <vector>

namespace vq {

// The files one ingest discovered, held compactly (UTF-8 paths, the name as an offset into the
// path, the suffix as one of the supported ones) so that a collection of hundreds of thousands of
// files stays small in memory until the run ends.
class DiscoveredFileList {
public:
    // `file.extension` is one of SUPPORTED_EXTENSIONS, as the scanner gives it.
    void append(const ScannedFile& file);
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

    // Safe to call from several threads at once once the list is complete.
    QString path_at(qsizetype index) const;
    // Valid as long as the list.
    QByteArrayView filename_utf8(qsizetype index) const;
    QByteArrayView extension_utf8(qsizetype index) const;
    qint64 size_at(qsizetype index) const {
        return entries_[static_cast<size_t>(index)].size_bytes;
    }

private:
    struct Entry {
        const char* path; // UTF-8, inside one of the blocks
        qint64 size_bytes;
        qint32 path_length;
        qint32 name_offset;
        qint8 extension;
    };

    const char* store(const QByteArray& bytes);

    std::vector<Entry> entries_;
    // Path bytes in blocks that never move, so entries can point into them.
    std::vector<std::unique_ptr<char[]>> blocks_;
    qsizetype block_used_ = 0;
    qsizetype block_size_ = 0;
};

} // namespace vq
