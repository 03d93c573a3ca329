#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <string_view>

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

// One entry of a folder listing as the scanner takes it.
struct ListedEntry {
    enum class Kind {
        Folder,        // entered after the entries of its own folder
        SupportedFile, // a regular file, or a link to one, with a supported suffix
        InvalidName,   // a folder or supported file whose name is not valid UTF-8: its path could
                       // not be stored, so it is neither entered nor indexed
        Other,         // passed over: other files, links to folders, dangling links
    };
    Kind kind = Kind::Other;
    std::string_view raw_name; // the name's bytes as listed, valid during the visit
    QString name;              // Folder and SupportedFile
    qint64 size_bytes = 0;     // SupportedFile
    int error = 0;             // errno when the status could not be read (then Other)
};

class FileScannerService {
public:
    static bool is_supported_file(const QString& path);

    // Lists the folder `root` and the folders below it, top-down: each folder's entries in listing
    // order, then its subfolders, the first listed first. Calls `visit` with the listed folder's
    // path (`root` as written, plus names) and each entry; `visit` returns false to end the walk.
    // Folders that cannot be listed are passed over. The start-up folder check sees a folder
    // through this walk, the ingest through the same walk with folders listed ahead.
    static void walk_listing(const QString& root,
                             const std::function<bool(const QString&, const ListedEntry&)>& visit);

    // Calls `on_file` for every supported regular file at any depth below `root`, in listing
    // order, one at a time while walking (a few threads list the folders ahead of the calls). Links
    // to files count as those files; links to folders are not entered; folders that cannot be
    // listed are passed over. A missing root raises FileNotFoundError, a root that is not a folder
    // NotADirectoryError (message: the root).
    static ScanStats iter_scan_directory(const QString& root,
                                         const std::function<void(ScannedFile&&)>& on_file);
};

} // namespace vq
