#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and exclusive writes with errno-based error kinds.
namespace vq {

// The file's bytes. Throws vq::Error (OSError family) when it cannot be opened or read, and
// ValueError when it holds more than `max_bytes` (when given); reading stops there.
QByteArray read_whole_file(const QString& path, qint64 max_bytes = -1);

// Creates the folder and its missing parents (nothing when it exists). Throws vq::Error of the
// errno's kind (NotADirectoryError when a file stands in the way, PermissionError, ...).
void create_folders(const QString& path);

// Creates `path` exclusively (never through an existing file or link) and writes `data` to it.
// A failed write removes the partial file. Throws vq::Error (FileExistsError when taken).
void write_new_file(const QString& path, const QByteArray& data);

// Something exists at the path: a file, a folder or a link, a dangling link too.
bool path_entry_exists(const QString& path);
// The path names an existing regular file, links followed.
bool is_existing_regular_file(const QString& path);

} // namespace vq
