#pragma once

#include <QString>

// The per-user data folder from the environment and the platform. The database and the
// settings file share the rule but differ in two points, so each names its use.
namespace vq {

enum class DataRootUse {
    // On Windows falls back from LOCALAPPDATA to APPDATA; expands a leading "~" in XDG_DATA_HOME.
    Database,
    // Neither: Windows without LOCALAPPDATA takes the XDG rule, XDG_DATA_HOME is taken literally.
    Settings,
};

// VORLAQUINTE_APP_DATA_ROOT when set, else the platform's user data folder plus
// "Kestrowyn/Vorlaquinte".
QString user_data_root(DataRootUse use);

} // namespace vq
