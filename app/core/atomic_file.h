#pragma once

#include <QByteArray>
#include <QString>

// Files we own are replaced atomically: a crash or full disk leaves the old file intact.
namespace vq {

// Writes `data` to a temporary file beside `path`, syncs it and renames it over `path` (over the
// target when `path` is a symbolic link), keeping the old permission bits plus read and write for
// the owner. Creates missing parent folders. Temporary files of earlier replacements of the same
// file that were killed before they ended are removed first. Throws vq::Error of the errno's kind
// (PermissionError, ...) and removes the temporary file on failure.
void write_file_atomically(const QString& path, const QByteArray& data);

// The temporary files of replacements of a file named `target_name` are named this prefix, eight
// lower-case hexadecimal digits and ".tmp"; names the library scan never lists (they begin with a
// dot and end in ".tmp").
QString temporary_name_prefix(const QString& target_name);

} // namespace vq
