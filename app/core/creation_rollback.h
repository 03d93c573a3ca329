#pragma once

#include <QString>
#include <QStringList>

// What an operation that writes new files created, taken back when it fails: a failed export
// leaves nothing of its own behind, and never touches what was there before it.
namespace vq {

class CreationRollback {
public:
    CreationRollback() = default;
    CreationRollback(const CreationRollback&) = delete;
    CreationRollback& operator=(const CreationRollback&) = delete;
    // Unless kept: removes the files added, then the folders added, the last added first; a
    // folder that is not empty (something else was put there) stays.
    ~CreationRollback();

    // Folders the operation created (create_missing_folders, create_unique_folder), outermost
    // first.
    void add_folders(const QStringList& folders) { folders_ += folders; }
    void add_file(const QString& path) { files_.append(path); }
    // The operation succeeded: everything stays.
    void keep() {
        folders_.clear();
        files_.clear();
    }

private:
    QStringList folders_;
    QStringList files_;
};

} // namespace vq
