/*
 * Gathers candidate names from the direct entries of the library root into a pool larger than the
 * limit, then shuffles the pool and cuts it down. A folder's name enters the pool after a check
 * that stops at the first supported file it meets. No state is kept between calls, so each call
 * reads the folders again.
 */
#include "app/dashboard/dashboard_artist_ticker_service.h"

#include "app/core/text_rules.h"
#include "app/library/organized_library_file.h"
#include "app/shell/settings_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace vq {

namespace {

constexpr QDir::Filters LISTED_ENTRIES =
    QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool is_listable_folder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

bool directly_holds_supported_file(const QString& folder) {
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (is_supported_organized_path(entries.fileName()))
            return true;
    }
    return false;
}

} // namespace

bool artist_folder_contains_supported_file(const QString& folder) {
    if (!is_listable_folder(folder))
        return false;
    QDirIterator entries(folder, LISTED_ENTRIES);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isFile() && is_supported_organized_path(info.fileName()))
            return true;
        // Only a subfolder's own files count: a supported file at Artist/Album/song qualifies the
        // artist, one at Artist/Album/Disc/song does not.
        if (info.isDir() && directly_holds_supported_file(info.filePath()))
            return true;
    }
    return false;
}

QStringList get_dashboard_artist_ticker_names(const Json& settings, int limit) {
    const std::optional<QString> root = resolve_organized_root_from_settings(settings);
    if (!root || !is_listable_folder(*root) || limit <= 0)
        return {};
    // Widening before the multiplication keeps a large limit from overflowing int. A limit of 80
    // gives a pool of 320 names.
    const qsizetype wanted = std::max<qsizetype>(qsizetype(limit) * 4, limit);
    QStringList names;
    QSet<QString> seen;
    QDirIterator entries(*root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext() && names.size() < wanted) {
        entries.next();
        const QString name = strip(entries.fileName());
        // The folder check comes last because it costs the most. Names that are equal after
        // trimming are taken once.
        if (name.isEmpty() || seen.contains(name) ||
            !artist_folder_contains_supported_file(entries.filePath()))
            continue;
        seen.insert(name);
        names.append(name);
    }
    std::shuffle(names.begin(), names.end(), *QRandomGenerator::system());
    return names.mid(0, limit);
}

QStringList get_dashboard_artist_ticker_names(int limit) {
    return get_dashboard_artist_ticker_names(load_settings(), limit);
}

} // namespace vq
