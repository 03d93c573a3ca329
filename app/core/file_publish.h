#pragma once

#include <QString>

// Publishing a finished file under its final name without ever replacing what is there.
namespace vq {

// Renames `from` to `to` unless `to` exists: FileExistsError then, and `from` stays. Where the
// file system has no such rename, links `to` and then removes `from`; when `from` cannot be
// removed, the new link goes again and the rename fails. Raises the OSError family.
void rename_no_replace(const QString& from, const QString& to);
// The same, returning 0 or the errno value instead of raising (EEXIST, EXDEV across file
// systems, ...).
int try_rename_no_replace(const QString& from, const QString& to);
// The same for names relative to open folders (AT_FDCWD for the working folder).
int try_rename_no_replace_at(int from_folder, const QString& from, int to_folder,
                             const QString& to);

// Makes the entries of `folder` durable (a rename or a new file in it). Failures are ignored:
// the entries themselves are in place either way.
void sync_folder(const QString& folder);

} // namespace vq
