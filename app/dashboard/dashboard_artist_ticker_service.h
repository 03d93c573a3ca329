#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <QStringList>

// The artist names of the dashboard's ticker: artist folders of the Organized Library that hold a
// supported file, in random order. The walk looks at the root's direct entries and one level
// below each, and stops after four times the limit, so its cost stays bounded.
namespace vq {

inline constexpr int DASHBOARD_ARTIST_TICKER_LIMIT = 80;

// A folder holds a supported file directly or in one of its direct subfolders; a file-system
// error counts as no.
bool artist_folder_contains_supported_file(const QString& folder);

// At most `limit` trimmed folder names, shuffled with the operating system's random source;
// empty when the root is not configured, missing or cannot be listed.
QStringList get_dashboard_artist_ticker_names(const Json& settings,
                                              int limit = DASHBOARD_ARTIST_TICKER_LIMIT);
// The same on the saved settings.
QStringList get_dashboard_artist_ticker_names(int limit = DASHBOARD_ARTIST_TICKER_LIMIT);

} // namespace vq
