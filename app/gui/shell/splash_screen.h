#pragma once

#include "app/core/json_text.h"

#include <QColor>
#include <QPointer>
#include <QSplashScreen>
#include <QString>

class QApplication;

// The early splash screen: shown before the database work so the user sees the start at once,
// and told each stage until the main window takes over.
namespace vq {

// The dynamic property that carries the normalized theme name; later messages take their colour
// from it.
inline constexpr const char* SPLASH_THEME_PROPERTY = "ksw_splash_theme";
inline constexpr int SPLASH_MAX_WIDTH = 720;
inline constexpr int SPLASH_MAX_HEIGHT = 520;

// The theme as text, trimmed and lower-cased; empty counts as "dark".
QString normalize_theme(const QString& theme);
QString normalize_theme(const Json& settings);

// data/splash-light.png for "light" when it exists, else data/splash-dark.png when it exists,
// else data/app-icon.png (which may be missing too).
QString get_splash_image_path(const QString& theme);
// Black for "light", white for every other theme.
QColor get_splash_message_color(const QString& theme);

// Shows the splash for the settings, or returns none when show_splash is off or the chosen image
// does not exist.
QPointer<QSplashScreen> create_early_splash(QApplication& application, const Json& settings);
// Shows the loading line and `status` and lets the splash paint; false when there is no splash.
bool update_splash_message(QApplication& application, const QPointer<QSplashScreen>& splash,
                           const QString& status);
void close_splash_without_waiting(const QPointer<QSplashScreen>& splash);

} // namespace vq
