#pragma once

#include <QString>
#include <cerrno>

// A folder below a root folder, opened one component at a time by descriptor without following
// links. Whatever is swapped for a link while the folder is in use, its entries stay below the
// root: a link among the components refuses the folder instead of leading elsewhere.
namespace vq {

class ContainedFolder {
public:
    // The root itself, opened once as given (a link to it followed unless `follow_link` is
    // false), for the folders opened below it with the other constructor.
    ContainedFolder(const QString& root, bool follow_link);
    // Opens `relative_folder` ("" for the root itself; components separated by "/") below the
    // open `root`. Missing components are created when `create` is set.
    ContainedFolder(const ContainedFolder& root, const QString& relative_folder, bool create);
    ~ContainedFolder();
    ContainedFolder(const ContainedFolder&) = delete;
    ContainedFolder& operator=(const ContainedFolder&) = delete;

    // 0 once open, else the errno value of the first component that failed (ENOTDIR for a
    // component that is neither a folder nor a link).
    int error() const { return error_; }
    // The component that failed is a link or "..": it would lead elsewhere.
    bool left_root() const { return error_ == ELOOP; }
    // The path text that failed, for messages.
    const QString& failed_path() const { return failed_path_; }
    int fd() const { return fd_; }
    // The path text of the folder, for messages.
    const QString& path() const { return path_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QString path_;
    QString failed_path_;
};

} // namespace vq
