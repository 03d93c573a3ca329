#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Moving sources whose copy is verified out of the source folder into the MIDI Archive. Every
// attempt is recorded: first the intended archive path (status MOVING, naming the run), then the
// outcome. A run killed in between is settled by the next one from what lies on disk.
namespace vq {

class DatabaseManager;

// How many candidates one archive run reads and moves at most.
inline constexpr int SOURCE_ARCHIVE_RUN_LIMIT = 1000;

struct SourceArchiveCandidate {
    QString organizer_action_id;
    QString file_id;
    QString source_filename;
    QString source_path;
    bool source_exists = true;
    std::optional<qint64> source_size_bytes;
    QString source_hash;
    QString target_path;
    QString verification_status;
    QString verification_message;
};

struct SourceArchiveResult {
    int total_candidates = 0;
    int archived_count = 0;
    int skipped_count = 0;
    int failed_count = 0;
    QString archive_root;
};

// The folders an archive folder must keep clear of: equal to, inside or around any of them,
// listing or deleting archive files would reach sources or copies. Empty entries are ignored.
struct ProtectedFolders {
    std::optional<QString> source_root;
    std::optional<QString> organized_root;
};

// "~" expanded; ValueError for a blank text or a folder that overlaps a protected one.
QString checked_archive_root(const QString& archive_root,
                             const ProtectedFolders& protected_folders);

// Verified copies whose source still exists and was not archived yet, newest first, at most
// `limit` (read on past copies that do not qualify).
std::vector<SourceArchiveCandidate>
get_verified_source_archive_candidates(DatabaseManager& database,
                                       int limit = SOURCE_ARCHIVE_RUN_LIMIT);

// The candidates' sources moved below `archive_root`, each keeping its place below the source
// folder (`protected_folders.source_root`) when it lies inside it; an archive folder that a link
// leads elsewhere is refused. Moves left unsettled by a killed run are settled first; those of a
// run still at work in another process are left to it, and their sources are not moved.
SourceArchiveResult archive_verified_source_candidates(DatabaseManager& database,
                                                       const QString& archive_root,
                                                       const ProtectedFolders& protected_folders,
                                                       int limit = SOURCE_ARCHIVE_RUN_LIMIT);

// A recorded move of a source into the archive.
struct ArchivedSourceAction {
    QString source_path;
    QString archive_root;
    QString archive_path;
    QString status;
    QString message;
    QString archived_at;
};

// The newest ARCHIVED record of exactly this source path.
std::optional<ArchivedSourceAction>
find_archived_source_action_for_source_path(DatabaseManager& database, const QString& source_path);

} // namespace vq
