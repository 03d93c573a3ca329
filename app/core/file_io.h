#pragma once

#include "app/core/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

// Whole-file reads and exclusive writes with errno-based error kinds.
namespace vq {

// A failed whole-file read: an Error of the usual kind and message that also keeps the bare reason
// ("No such file or directory", "Not a regular file", ...) for messages that name the file
// themselves.
class FileReadError : public Error {
public:
    FileReadError(std::string kind, const QString& message, QString reason)
        : Error(std::move(kind), message), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// A regular file open for reading (a link is followed), with its status when it was opened.
// Anything else is refused without waiting on it: a folder with IsADirectoryError, a pipe, device
// or socket with OSError; a file that cannot be opened with FileReadError of the errno's kind.
class RegularFileReader {
public:
    explicit RegularFileReader(const QString& path);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    int fd() const { return fd_; }
    const struct stat& status_at_open() const { return status_; }
    // Reads up to `size` bytes, retrying on EINTR; 0 at the end. Throws FileReadError.
    qint64 read(char* buffer, qint64 size);

private:
    QString path_;
    int fd_ = -1;
    struct stat status_ {};
};

// The bytes of the file, whatever its kind: a device is read up to `max_bytes`. Throws
// FileReadError of the OSError family when it cannot be opened or read, and of ValueError when it
// holds more than `max_bytes` (when given); reading stops there.
QByteArray read_whole_file(const QString& path, qint64 max_bytes = -1);

// The bytes of a regular file of at most `max_bytes`, for the files the program reads back
// (settings, layouts, language files); anything else is refused as by RegularFileReader, so a pipe
// or a device in a file's place neither blocks nor fills memory. Throws FileReadError like
// read_whole_file.
QByteArray read_regular_file(const QString& path, qint64 max_bytes);

// The first `max_bytes` bytes of the file, or all of it when shorter; nothing past them is read,
// so it suits devices and files of any length. Throws like read_whole_file.
QByteArray read_file_head(const QString& path, qint64 max_bytes);

// Creates the folder and its missing parents (nothing when it exists). Throws vq::Error of the
// errno's kind (NotADirectoryError when a file stands in the way, PermissionError, ...).
void create_folders(const QString& path);
// The same, giving the folders it created, outermost first (none when the folder existed).
QStringList create_missing_folders(const QString& path);

// Creates the folder `name` below the existing folder `parent` exclusively, never reusing one: when
// the name is taken, "name-2", "name-3", ... up to "name-9999". Returns the new folder's path.
// Throws vq::Error of the errno's kind (FileExistsError when every name is taken).
QString create_unique_folder(const QString& parent, const QString& name);

// Whether something is at the path; with `follow_links` a link counts only when what it points to
// exists. A missing entry (ENOENT, ENOTDIR, and a link loop when following) is false; any other
// failure (a folder on the way that may not be searched, a name too long) throws vq::Error of the
// errno's kind instead of passing for either answer.
bool path_exists_or_raise(const QString& path, bool follow_links);

// Creates `path` exclusively (never through an existing file or link) and writes `data` to it.
// A failed write removes the partial file. Throws vq::Error (FileExistsError when taken).
void write_new_file(const QString& path, const QByteArray& data);

// Something exists at the path: a file, a folder or a link, a dangling link too.
bool path_entry_exists(const QString& path);
// The path names an existing regular file, links followed.
bool is_existing_regular_file(const QString& path);

} // namespace vq
