#pragma once

#include <QString>

// The two looks of the application. Each is one style sheet that the main window sets on itself,
// so every page follows a change at once.
namespace vq {

extern const char* const DARK_STYLESHEET;
extern const char* const LIGHT_STYLESHEET;

// LIGHT_STYLESHEET for exactly "light", DARK_STYLESHEET for anything else. The images the sheets
// refer to (":/theme_images/...") are available once this has been called.
QString get_stylesheet(const QString& theme);

} // namespace vq
