#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// Where a copy goes in the Organized Library: <root>/<Artist>/<Artist> - <Title><extension>,
// numbered " (n)" before the extension when that name is taken on disk or by an earlier target.
namespace vq {

struct TargetChoice {
    QString target_path;
    // NONE, or SUFFIX when a numbered name was chosen.
    QString collision_strategy;
    // For SUFFIX, the unnumbered path that was taken.
    std::optional<QString> unnumbered_path;
    // The names of the target's folder and of the target itself.
    QString artist_dir;
    QString filename;
};

// The Organized Library root with its direct child folders as listed once, so that the many
// targets of one planning run do not list the root again each.
class OrganizedRoot {
public:
    explicit OrganizedRoot(const QString& root);

    struct ArtistFolder {
        QString name;
        QString path;
    };

    const QString& path() const { return root_; }
    // The existing child folder whose name equals `safe_artist` under full case folding (the
    // first listed), with its own letter case; otherwise the folder `safe_artist` itself.
    const ArtistFolder& artist_folder(const QString& safe_artist);

private:
    QString root_;
    QHash<QString, QString> existing_by_key_;
    QHash<QString, ArtistFolder> chosen_;
};

// The key of a target: its full path text under full case folding.
QString target_path_key(const QString& path);

// Reserves the chosen path's key in `used_target_paths`. An existing artist folder that equals
// the safe artist name under case folding is used with its own letter case.
TargetChoice make_target_path(OrganizedRoot& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths);
// The same with the root's folders listed for this one choice.
TargetChoice make_target_path(const QString& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths);

} // namespace vq
