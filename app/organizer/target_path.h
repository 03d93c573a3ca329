#pragma once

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
};

// The key of a target: its full path text under full case folding.
QString target_path_key(const QString& path);

// Reserves the chosen path's key in `used_target_paths`. An existing artist folder that equals
// the safe artist name under case folding is used with its own letter case.
TargetChoice make_target_path(const QString& organized_root, const QString& artist,
                              const QString& title, const QString& extension,
                              QSet<QString>& used_target_paths);

} // namespace vq
