/*
 * Makes library records out of file paths and file status, and the texts that show them. A caller
 * that already holds the status and the path parts fills a record directly; a caller with only a
 * path has it normalized, checked for its suffix and read from disk first. Both ways end in the
 * same function, so size and time are derived alike.
 */
#include "app/library/organized_library_file.h"

#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"

#include <QDateTime>
#include <cmath>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vq {

const QSet<QString> SUPPORTED_ORGANIZED_EXTENSIONS = {u".kar"_s, u".mid"_s, u".midi"_s};

bool is_supported_organized_path(const QString& path) {
    // The suffix is lowered first, so "Song.MID" is accepted; entries of the set must therefore be
    // lower case.
    return SUPPORTED_ORGANIZED_EXTENSIONS.contains(to_lower(path_suffix(path)));
}

std::optional<QString> supported_organized_extension(const QString& path) {
    const auto found = SUPPORTED_ORGANIZED_EXTENSIONS.constFind(to_lower(path_suffix(path)));
    if (found == SUPPORTED_ORGANIZED_EXTENSIONS.constEnd())
        return std::nullopt;
    // Returns the set's own string. QString shares its data, so thousands of records can refer to
    // one text and need no copy each.
    return *found;
}

QString OrganizedLibraryFile::display_size() const {
    return format_bytes(size_bytes);
}

QString OrganizedLibraryFile::display_modified_time() const {
    return format_modified_time(modified_timestamp);
}

QString OrganizedLibraryFile::display_genres() const {
    return genres.join(u", "_s);
}

QString format_modified_time(std::optional<double> modified_timestamp) {
    // An infinite or NaN time has to be caught here, because converting it to an integer below
    // would be undefined.
    if (!modified_timestamp || !std::isfinite(*modified_timestamp))
        return {};
    // floor rounds towards the past for times before 1970 too: -0.0005 seconds becomes -1
    // millisecond, where a plain cast would give 0.
    const auto msecs = static_cast<qint64>(std::floor(*modified_timestamp * 1000.0));
    return local_stamp(QDateTime::fromMSecsSinceEpoch(msecs), u"%Y-%m-%d %H:%M:%S"_s);
}

// A missing entry and a blank one both count as "no root set"; the blank test comes before
// normalizing, so an empty text is never treated as a path.
std::optional<QString> resolve_organized_root_from_settings(const Json& settings) {
    if (!settings.is_object())
        return std::nullopt;
    const auto found = settings.find("organized_library_output_root");
    if (found == settings.end())
        return std::nullopt;
    const QString text = strip_blanks(json_value_text(*found));
    if (text.isEmpty())
        return std::nullopt;
    return normalize_file_path(text);
}

// Takes its texts by value and moves them in, so a scan can give up its strings without copying.
// Genres stay empty and are left to the caller.
OrganizedLibraryFile make_organized_library_file(QString file_key, QString relative_path,
                                                 QString filename, QString artist_folder,
                                                 QString extension, const struct stat& status,
                                                 bool is_liked) {
    OrganizedLibraryFile record;
    record.filename = std::move(filename);
    record.artist_folder = std::move(artist_folder);
    record.extension = std::move(extension);
    record.size_bytes = static_cast<qint64>(status.st_size);
    // Seconds and nanoseconds are joined into one number: 12 s and 500000000 ns give 12.5.
    record.modified_timestamp = static_cast<double>(status.st_mtim.tv_sec) +
                                static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    record.relative_path = std::move(relative_path);
    record.file_path = std::move(file_key);
    record.is_liked = is_liked;
    return record;
}

std::optional<OrganizedLibraryFile>
read_organized_library_file(const QString& file_key, const QString& relative_path, bool is_liked) {
    struct stat status {};
    // Links are followed. A missing file, an unreadable path and a folder all give no record,
    // without telling them apart.
    if (::stat(file_key.toUtf8().constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const QString filename = path_name(file_key);
    // "Artist A/Live/x.mid" has its first slash at 8 and gives "Artist A"; "x.mid" has none, so
    // the artist folder stays empty.
    const qsizetype separator = relative_path.indexOf(u'/');
    return make_organized_library_file(file_key, relative_path, filename,
                                       separator > 0 ? relative_path.left(separator) : QString(),
                                       to_lower(path_suffix(filename)), status, is_liked);
}

std::optional<OrganizedLibraryFile>
build_organized_library_file_from_path(const QString& organized_root, const QString& file_path,
                                       bool is_liked, const QStringList& genres) {
    const QString key = normalize_file_path(file_path);
    if (!is_supported_organized_path(key))
        return std::nullopt;
    const QString root = normalize_file_path(organized_root);
    // The bare file name is the fallback for a file outside the root. Inside it, the root's
    // components are dropped: below /music/lib, the file /music/lib/A/x.mid gives "A/x.mid". A key
    // equal to the root is excluded because nothing would be left of it.
    QString relative = path_name(key);
    if (key != root && is_path_inside(key, root))
        relative = path_components(key).mid(path_components(root).size()).join(u'/');
    auto record = read_organized_library_file(key, relative, is_liked);
    if (record)
        record->genres = genres;
    return record;
}

} // namespace vq
