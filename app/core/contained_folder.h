#pragma once

#include <QString>

// A folder below a root folder, opened one component at a time by descriptor without following
// links. Whatever is swapped for a link while the folder is in use, its entries stay below the
// root: a link among the components refuses the folder instead of leading elsewhere.
namespace vq {

class ContainedFolder {
public:
    // Opens `relative_folder` ("" for the root itself; components separated by "/") below
    // `root`, which is opened as given. Missing components are created when `create` is set.
    ContainedFolder(const QString& root, const QString& relative_folder, bool create);
    ~ContainedFolder();
    ContainedFolder(const ContainedFolder&) = delete;
    ContainedFolder& operator=(const ContainedFolder&) = delete;

    // 0 once open, else the errno value of the first component that failed.
    int error() const { return error_; }
    // The component that failed is a link, "..", or no folder: it would lead elsewhere.
    bool left_root() const;
    // The path text that failed, for messages.
    const QString& failed_path() const { return failed_path_; }
    int fd() const { return fd_; }
    // A path text of the entry `name` that reaches it through this open folder, for calls that
    // take path texts: the folder's own path can change meanwhile, this one cannot.
    QString entry_path(const QString& name) const;

private:
    int fd_ = -1;
    int error_ = 0;
    QString failed_path_;
};

} // namespace vq
