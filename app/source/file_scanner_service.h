#pragma once

#include <QSet>
#include <QString>
#include <functional>

namespace vq {

// ".kar", ".mid", ".midi"; a file is supported when the lower-cased suffix of its name is one.
extern const QSet<QString> SUPPORTED_EXTENSIONS;

struct ScannedFile {
    QString path;
    QString filename;
    QString extension;
    qint64 size_bytes = 0;
};

struct ScanStats {
    // Entries passed over because their names are not valid UTF-8 (they could not be stored).
    qint64 invalid_name_count = 0;
};

class FileScannerService {
public:
    static bool is_supported_file(const QString& path);

    // Calls `on_file` for every supported regular file at any depth below `root`, in listing
    // order, one at a time while walking. Links to files count as those files; links to folders
    // are not entered; folders that cannot be listed are passed over. A missing root raises
    // FileNotFoundError, a root that is not a folder NotADirectoryError (message: the root).
    static ScanStats iter_scan_directory(const QString& root,
                                         const std::function<void(ScannedFile&&)>& on_file);
};

} // namespace vq
