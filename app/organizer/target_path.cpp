/*
 * Picks a path of the form root/artist/artist - title plus extension that neither exists on disk
 * nor was given out before. It creates nothing; the choice is held only in the caller's
 * used_target_paths, so one set must be passed to every call of a batch.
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

// Reuses a folder that differs only in case, in its spelling on disk: with ABBA present, the
// artist Abba goes into ABBA.
QString artist_folder(const QString& root, const QString& safe_artist) {
    const QDir folder(root);
    if (folder.exists()) {
        const QString wanted = case_fold(safe_artist);
        for (const QString& child :
             folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            if (case_fold(child) == wanted)
                return path_join(root, child);
    }
    return path_join(root, safe_artist);
}

// Keys are case-folded, so Song.mid and song.mid clash within a batch even where the disk could
// hold both.
bool is_free(const QString& path, const QSet<QString>& used) {
    return !used.contains(target_path_key(path)) && !path_entry_exists(path);
}

} // namespace

QString target_path_key(const QString& path) {
    return case_fold(path);
}

TargetChoice make_target_path(const QString& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths) {
    const QString safe_artist = normalize_filesystem_component(artist);
    const QString safe_title = normalize_filesystem_component(title);
    const QString folder = artist_folder(organized_root, safe_artist);
    const QString filename = safe_artist + QStringLiteral(" - ") + safe_title + extension;
    const QString unnumbered = path_join(folder, filename);
    if (is_free(unnumbered, used_target_paths)) {
        used_target_paths.insert(target_path_key(unnumbered));
        return {unnumbered, QString(COLLISION_NONE), std::nullopt};
    }
    const QString stem = path_stem(filename);
    const QString suffix = path_suffix(filename);
    for (qint64 n = 1;; ++n) {
        const QString numbered = path_join(folder, stem + QStringLiteral(" (%1)").arg(n) + suffix);
        if (is_free(numbered, used_target_paths)) {
            used_target_paths.insert(target_path_key(numbered));
            // The third field keeps the name that was taken, so callers can tell what the numbered
            // path stands in for.
            return {numbered, QString(COLLISION_SUFFIX), unnumbered};
        }
    }
}

} // namespace vq
