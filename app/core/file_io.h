#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and exclusive writes with errno-based error kinds.
namespace vq {

// The file's bytes. Throws vq::Error (OSError family) when it cannot be opened or read, and
// ValueError when it holds more than `max_bytes` (when given); reading stops there.
QByteArray read_whole_file(const QString& path, qint64 max_bytes = -1);

// The first `max_bytes` bytes of the file, or all of it when shorter; nothing past them is read,
// so it suits devices and files of any length. Throws like read_whole_file.
QByteArray read_file_head(const QString& path, qint64 max_bytes);

// Creates the folder and its missing parents (nothing when it exists). Throws vq::Error of the
// errno's kind (NotADirectoryError when a file stands in the way, PermissionError, ...).
void create_folders(const QString& path);

// Creates `path` exclusively (never through an existing file or link) and writes `data` to it.
// A failed write removes the partial file. Throws vq::Error (FileExistsError when taken).
void write_new_file(const QString& path, const QByteArray& data);

} // namespace vq
