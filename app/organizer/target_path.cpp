/*
 * Picks a path for a copy that clashes neither with an entry on disk nor with a target chosen
 * earlier, and creates nothing itself. The root's child folders are read once, on construction, so
 * an artist folder that appears later is not matched by case folding. Callers planning several
 * copies must pass the same set of used paths each time, since it alone knows the targets not yet
 * written.
 */
#include "app/organizer/target_path.h"

#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/source/safe_filesystem_names.h"

#include <QDir>

namespace vq {

namespace {

bool is_free(const QString& path, const QSet<QString>& used) {
    return !used.contains(target_path_key(path)) && !path_entry_exists(path);
}

} // namespace

OrganizedRoot::OrganizedRoot(const QString& root) : root_(root) {
    const QDir folder(root);
    // With no root folder yet the map stays empty, and every artist gets a folder under its own
    // safe name.
    if (!folder.exists())
        return;
    for (const QString& child :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString key = case_fold(child);
        if (!existing_by_key_.contains(key))
            existing_by_key_.insert(key, child);
    }
}

const OrganizedRoot::ArtistFolder& OrganizedRoot::artist_folder(const QString& safe_artist) {
    auto found = chosen_.constFind(safe_artist);
    if (found == chosen_.constEnd()) {
        const QString name = existing_by_key_.value(case_fold(safe_artist), safe_artist);
        // The returned reference points into this hash, so a later call that inserts another
        // artist may invalidate it.
        found = chosen_.insert(safe_artist, {name, path_join(root_, name)});
    }
    return *found;
}

QString target_path_key(const QString& path) {
    return case_fold(path);
}

TargetChoice make_target_path(OrganizedRoot& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths) {
    const QString safe_artist = normalize_filesystem_component(artist);
    const QString safe_title = normalize_filesystem_component(title);
    const auto& [artist_dir, folder] = organized_root.artist_folder(safe_artist);
    // The file name keeps the safe artist's own letter case even when the folder's differs: "Abba"
    // with an existing folder "ABBA" gives "ABBA/Abba - Waterloo.mid".
    const QString filename = safe_artist + QStringLiteral(" - ") + safe_title + extension;
    const QString unnumbered = path_join(folder, filename);
    if (is_free(unnumbered, used_target_paths)) {
        used_target_paths.insert(target_path_key(unnumbered));
        return {unnumbered, QString(COLLISION_NONE), std::nullopt, artist_dir, filename};
    }
    const QString stem = path_stem(filename);
    const QString suffix = path_suffix(filename);
    // If "Abba - Waterloo.mid" and "Abba - Waterloo (1).mid" are taken, n = 2 gives "Abba -
    // Waterloo (2).mid".
    for (qint64 n = 1;; ++n) {
        const QString numbered_name = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        const QString numbered = path_join(folder, numbered_name);
        if (is_free(numbered, used_target_paths)) {
            used_target_paths.insert(target_path_key(numbered));
            return {numbered, QString(COLLISION_SUFFIX), unnumbered, artist_dir, numbered_name};
        }
    }
}

TargetChoice make_target_path(const QString& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths) {
    OrganizedRoot root(organized_root);
    return make_target_path(root, artist, title, extension, used_target_paths);
}

} // namespace vq
