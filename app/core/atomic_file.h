#pragma once

#include <QByteArray>
#include <QString>

// Files we own are replaced atomically: a crash or full disk leaves the old file intact.
namespace vq {

// Writes `data` to a temporary file beside `path`, syncs it and renames it over `path`.
// Creates missing parent folders. Throws vq::Error (OSError family) on failure.
void write_file_atomically(const QString& path, const QByteArray& data);

} // namespace vq
