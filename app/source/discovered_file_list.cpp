/*
 * Packs each scanned file into a small entry whose path bytes sit in large shared blocks, and
 * rebuilds the text from those bytes on demand. Appending writes the path once; the name is the
 * tail of that path and the suffix a position in a table, so neither is stored again. The readers
 * do no range check, so the caller keeps the index below size().
 */
#include "app/source/discovered_file_list.h"

#include "app/core/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace vq {

namespace {

// An entry stores a position in this array and reads it back from EXTENSION_BYTES, so both must
// keep the same order.
const std::array<QString, 3> EXTENSIONS = {QStringLiteral(".mid"), QStringLiteral(".midi"),
                                           QStringLiteral(".kar")};
// The same suffixes as stored.
constexpr std::array<QByteArrayView, 3> EXTENSION_BYTES = {".mid", ".midi", ".kar"};
constexpr qsizetype BLOCK_SIZE = 1 << 20;

} // namespace

const char* DiscoveredFileList::store(const QByteArray& bytes) {
    // A path that does not fit in the rest of the current block opens a new one, and that rest
    // stays unused.
    if (block_used_ + bytes.size() > block_size_) {
        // A path longer than BLOCK_SIZE gets a block of exactly its own size.
        block_size_ = std::max(BLOCK_SIZE, bytes.size());
        blocks_.push_back(std::make_unique<char[]>(static_cast<size_t>(block_size_)));
        block_used_ = 0;
    }
    char* target = blocks_.back().get() + block_used_;
    std::memcpy(target, bytes.constData(), static_cast<size_t>(bytes.size()));
    block_used_ += bytes.size();
    return target;
}

void DiscoveredFileList::append(const ScannedFile& file) {
    const auto found = std::find(EXTENSIONS.begin(), EXTENSIONS.end(), file.extension);
    if (found == EXTENSIONS.end())
        raise_error("ValueError", QStringLiteral("unsupported suffix %1").arg(file.extension));
    const QByteArray path = file.path.toUtf8();
    const QByteArray name = file.filename.toUtf8();
    if (path.size() > std::numeric_limits<qint32>::max())
        raise_error("ValueError", QStringLiteral("path too long: %1").arg(file.path));
    // The name must be the end of the path: "/m/a.mid" has 8 bytes and "a.mid" 5, so the name
    // offset is 3.
    entries_.push_back(Entry{store(path), file.size_bytes, static_cast<qint32>(path.size()),
                             static_cast<qint32>(path.size() - name.size()),
                             static_cast<qint8>(found - EXTENSIONS.begin())});
}

QString DiscoveredFileList::path_at(qsizetype index) const {
    const Entry& entry = entries_[static_cast<size_t>(index)];
    return QString::fromUtf8(entry.path, entry.path_length);
}

QByteArrayView DiscoveredFileList::filename_utf8(qsizetype index) const {
    const Entry& entry = entries_[static_cast<size_t>(index)];
    return QByteArrayView(entry.path + entry.name_offset, entry.path_length - entry.name_offset);
}

QByteArrayView DiscoveredFileList::extension_utf8(qsizetype index) const {
    return EXTENSION_BYTES[static_cast<size_t>(entries_[static_cast<size_t>(index)].extension)];
}

} // namespace vq
