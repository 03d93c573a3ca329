#pragma once

#include "app/core/json_text.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/stat.h>

// One MIDI file below the Organized Library folder, as plain values: records are made on any
// thread and handed between threads as they are.
namespace vq {

// ".kar", ".mid", ".midi": a file belongs to the Organized Library when the lower-cased suffix
// of its name is one of them.
extern const QSet<QString> SUPPORTED_ORGANIZED_EXTENSIONS;

bool is_supported_organized_path(const QString& path);
// The lower-cased suffix of the path's name when it is supported, as the one shared text of
// SUPPORTED_ORGANIZED_EXTENSIONS (the records of a scan share it); none otherwise.
std::optional<QString> supported_organized_extension(const QString& path);

struct OrganizedLibraryFile {
    QString filename;
    // The first component of relative_path when it has more than one; empty directly in the root.
    QString artist_folder;
    // Lower-cased suffix with its dot.
    QString extension;
    std::optional<qint64> size_bytes;
    // Seconds since the epoch.
    std::optional<double> modified_timestamp;
    // Below the root; the file name alone for a file outside it.
    QString relative_path;
    // The file key (normalize_file_path).
    QString file_path;
    bool is_liked = false;
    // Filled only by the Organized Library page, from the genre cache.
    QStringList genres;

    QString display_size() const;
    QString display_modified_time() const;
    QString display_genres() const;
};

struct OrganizedLibraryPhysicalSummary {
    qint64 file_count = 0;
    qint64 artist_count = 0;
    bool root_exists = false;
};

// The local time as "%Y-%m-%d %H:%M:%S"; empty when unknown.
QString format_modified_time(std::optional<double> modified_timestamp);

// The configured organized_library_output_root as a file key; none when blank or absent.
std::optional<QString> resolve_organized_root_from_settings(const Json& settings);

// The record of one file, or none when its suffix is not supported, it is no regular file (links
// are followed) or asking the file system fails.
std::optional<OrganizedLibraryFile>
build_organized_library_file_from_path(const QString& organized_root, const QString& file_path,
                                       bool is_liked = false, const QStringList& genres = {});

// The record of a file whose key and path below the root are already known; none when it is no
// regular file or its status cannot be read.
std::optional<OrganizedLibraryFile>
read_organized_library_file(const QString& file_key, const QString& relative_path, bool is_liked);

// The record of a regular file whose status the caller has read (the scan's way). The texts are
// taken as given, so records of one folder can share their artist folder.
OrganizedLibraryFile make_organized_library_file(QString file_key, QString relative_path,
                                                 QString filename, QString artist_folder,
                                                 QString extension, const struct stat& status,
                                                 bool is_liked);

} // namespace vq
