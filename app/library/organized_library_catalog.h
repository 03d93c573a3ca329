#pragma once

#include "app/library/organized_library_file.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <vector>

// The read side of the Organized Library folder: the scan into records (which also refreshes the
// file index), the physical count, the user's likes and the genre map. It never changes a file
// below the folder. Every operation runs on the calling thread, a worker thread included.
namespace vq {

class DatabaseManager;

inline const QString FAVORITE_STATUS_LIKED = QStringLiteral("LIKED");
inline const QString FAVORITE_STATUS_INACTIVE = QStringLiteral("INACTIVE");

// One row of organized_library_favorites; the times are UTC "%Y-%m-%d %H:%M:%S".
struct OrganizedLibraryFavorite {
    QString file_path; // the file key
    QString relative_path;
    QString filename;
    QString artist_folder;
    QString status;
    QString created_at; // the first like
    QString updated_at; // the last change
};

class OrganizedLibraryCatalog {
public:
    explicit OrganizedLibraryCatalog(DatabaseManager& database) : database_(database) {}

    // Every supported file below the root, ordered by the case-folded full path (code points),
    // liked flags set, genres empty; then the file index is refreshed (its failure is ignored).
    // A missing root, or one that is no folder, gives no records and leaves the index alone.
    // Stops with InterruptedError when `stop` is requested.
    std::vector<OrganizedLibraryFile> scan_organized_library(const QString& organized_root,
                                                             std::stop_token stop = {});
    // Counts supported files and artist folders on disk; no database access.
    static OrganizedLibraryPhysicalSummary
    scan_organized_library_physical_summary(const QString& organized_root);

    void ensure_organized_library_favorites_schema();
    // Upserts the like of the record's file key; returns `liked`.
    bool set_organized_library_file_liked(const OrganizedLibraryFile& record, bool liked);
    // Stores the opposite of the record's own flag.
    bool toggle_organized_library_file_liked(const OrganizedLibraryFile& record);
    // "LIKED" rows by artist folder, file name, file key (NOCASE).
    std::vector<OrganizedLibraryFavorite> get_liked_organized_library_favorite_rows();
    QSet<QString> get_liked_organized_library_file_paths();
    // Records of the liked files that still exist, in the order of the rows.
    std::vector<OrganizedLibraryFile>
    get_liked_organized_library_files(const QString& organized_root);

    // File key -> genres of every cached file with genres; empty when the read fails.
    QHash<QString, QStringList> get_organized_library_genre_map();

private:
    DatabaseManager& database_;
};

} // namespace vq
