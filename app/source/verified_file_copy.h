#pragma once

#include <QString>

// Copies of the user's files that are proven before they get their final name: written under a
// temporary name in the final folder, synced, read back for their digest, and only then
// published without replacing anything.
namespace vq {

// Temporary copies are named ".vq-copy-<process id>-<random>.part": hidden, with no suffix any
// scan takes, and telling which process wrote them.
inline constexpr QLatin1StringView STAGED_COPY_PREFIX{".vq-copy-"};
inline constexpr QLatin1StringView STAGED_COPY_SUFFIX{".part"};

// Whether a new temporary copy is synced to disk at once, or later by sync() (so that the syncs
// of many copies written first can overlap, as a bulk copy followed by one sync does).
enum class StagedSync { Now, Later };

class StagedCopy {
public:
    // Creates the final name's missing parent folders and copies the source's bytes with its
    // permission bits and times into a new temporary file there, synced to disk unless `when` is
    // Later. Raises the OSError family (the source missing, the disk full, the folder read-only).
    StagedCopy(const QString& source_path, const QString& final_path,
               StagedSync when = StagedSync::Now);
    // The same from an open source into the open folder of `final_path` (whose folder part then
    // only names it in messages), so neither can be swapped by name meanwhile.
    StagedCopy(int source_fd, const QString& source_path, int folder_fd, const QString& final_path);
    // Removes the temporary file unless it was published.
    ~StagedCopy();
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    const QString& temporary_path() const { return temporary_path_; }
    qint64 size() const { return size_; }
    // Syncs a copy made with StagedSync::Later to disk. Raises the OSError family.
    void sync();
    // The BLAKE3 digest of the temporary file as read back.
    QString read_back_digest() const;
    // Gives the synced copy its final name unless that name is taken (FileExistsError). The new
    // name is made durable by syncing the folder (sync_folder), which callers do once for many
    // copies.
    void publish();
    // The same under another name in the same folder; 0 or the errno value (EEXIST when taken).
    int try_publish_as(const QString& final_path);

private:
    void stage(int source_fd, int folder_fd, const QString& source_path, StagedSync when);

    QString final_path_;
    int folder_fd_ = -1;
    QString temporary_name_;
    QString temporary_path_;
    qint64 size_ = 0;
    bool synced_ = false;
    bool published_ = false;
};

// Removes the temporary copies in `folder` whose process no longer runs (a killed run).
void remove_abandoned_staged_copies(const QString& folder);
// The same in an open folder.
void remove_abandoned_staged_copies(int folder_fd);

} // namespace vq
