#pragma once

#include <QString>
#include <QStringList>

// Path texts as written and stored: separators collapsed, "." dropped, ".." and case kept.
namespace vq {

// POSIX written form: repeated "/" collapsed (exactly two leading ones kept), "." components
// and a trailing "/" dropped; "" becomes ".". Never resolves "..".
QString path_text_form(const QString& path);
// Components of the written form; a leading "/" (or "//") is the first component.
QStringList path_components(const QString& path);
QString path_join(const QString& base, const QString& child);
// Last component, ignoring a trailing separator; "" for "/" .
QString path_name(const QString& path);
// From the last dot of the name unless that dot is its first or last character.
QString path_suffix(const QString& path);
QString path_stem(const QString& path);
// Written form of the parent; "." for a bare name, "/" for "/x".
QString path_parent(const QString& path);
bool path_is_absolute(const QString& path);

QString home_folder();
// "~" and "~/..." become the home folder; everything else unchanged.
QString expand_user(const QString& path);
// The file key by which the Organized Library's likes, index, genres and queue store a file:
// "~" expanded, then the written form; nothing is looked up on disk.
QString normalize_file_path(const QString& path);
// Absolute, with symbolic links resolved component by component (non-strict): missing components
// stay as written, a dangling link becomes its target, ".." applies to the resolved path, and a
// link loop ends resolution with the rest appended.
QString resolve_non_strict(const QString& path);
// Absolute written form against the working folder, without resolving links or "..".
QString absolute_path_text(const QString& path);
// Component-wise: is `path` equal to or below `folder` (both taken as written forms)?
bool is_path_inside(const QString& path, const QString& folder);

} // namespace vq
