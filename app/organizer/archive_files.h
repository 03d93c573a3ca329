#pragma once

#include "app/organizer/source_archive.h"

#include <QString>
#include <QStringList>
#include <vector>

// The files in the MIDI Archive, listed and deleted for good on request. Nothing outside the
// archive folder is ever deleted, and every deletion attempt is recorded.
namespace vq {

class DatabaseManager;

struct MidiArchiveFileRecord {
    QString filename;
    // Lower case with its dot; empty when none.
    QString extension;
    QString relative_folder;
    QString relative_path;
    QString full_path;
    qint64 size_bytes = 0;
    QString modified_at;
};

struct ArchiveDeleteResult {
    int requested_count = 0;
    int deleted_count = 0;
    int skipped_count = 0;
    int failed_count = 0;
    qint64 total_size_bytes = 0;
    QString archive_root;
};

// Every regular file below the folder at any depth (links are not followed), by lower-case full
// path; empty for a blank or missing folder. ValueError for a folder overlapping a protected one.
std::vector<MidiArchiveFileRecord>
list_midi_archive_files(const QString& archive_root, const ProtectedFolders& protected_folders);

// Deletes the given files when, resolved, they lie inside the resolved archive folder. The
// deletion walks down from the archive folder by descriptor, so a folder swapped for a link
// meanwhile is refused rather than followed; a link in a file's place is never deleted.
ArchiveDeleteResult delete_selected_midi_archive_files(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const QStringList& full_paths,
                                                       const ProtectedFolders& protected_folders);

} // namespace vq
