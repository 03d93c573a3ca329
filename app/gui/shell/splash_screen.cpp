/*
 * Shows a splash image during start-up and writes progress lines on it. create_early_splash picks
 * the theme and image, stores the theme as a property on the splash and paints the first message;
 * update_splash_message reads that property back for the text colour. The splash is handed around
 * as a QPointer, which turns null once the splash is deleted, and the later calls check for that.
 */
#include "app/gui/shell/splash_screen.h"

#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/text_rules.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

namespace vq {

namespace {

QString data_file(const char* name) {
    return path_join(program_data_folder(), QLatin1String(name));
}

void show_message(QSplashScreen& splash, const QString& status) {
    const QString theme = normalize_theme(splash.property(SPLASH_THEME_PROPERTY).toString());
    splash.showMessage(t(QStringLiteral("app.splash.loading")) + u'\n' + status,
                       Qt::AlignBottom | Qt::AlignHCenter, get_splash_message_color(theme));
}

} // namespace

QString normalize_theme(const QString& theme) {
    const QString normalized = to_lower(strip(theme));
    return normalized.isEmpty() ? QStringLiteral("dark") : normalized;
}

QString normalize_theme(const Json& settings) {
    return normalize_theme(setting_text(settings, THEME_KEY));
}

QString get_splash_image_path(const QString& theme) {
    // The comparison is exact, so the theme must come through normalize_theme first: " Light "
    // would fall to the dark image here.
    if (theme == u"light") {
        const QString light = data_file("splash-light.png");
        if (QFileInfo::exists(light))
            return light;
    }
    const QString dark = data_file("splash-dark.png");
    if (QFileInfo::exists(dark))
        return dark;
    return data_file("app-icon.png");
}

QColor get_splash_message_color(const QString& theme) {
    return theme == u"light" ? QColor(Qt::black) : QColor(Qt::white);
}

QPointer<QSplashScreen> create_early_splash(QApplication& application, const Json& settings) {
    if (!setting_bool(settings, SHOW_SPLASH_KEY, true))
        return {};
    const QString theme = normalize_theme(settings);
    const QString image_path = get_splash_image_path(theme);
    if (!QFileInfo::exists(image_path))
        return {};

    const QString icon_path = data_file("app-icon.png");
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    const QPixmap original(image_path);
    if (original.isNull()) // an unreadable image counts as missing
        return {};
    // The image grows or shrinks to fit inside the box with its proportions kept: 1440x520 is
    // halved to 720x260.
    const QPixmap image = original.scaled(SPLASH_MAX_WIDTH, SPLASH_MAX_HEIGHT, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
    auto* splash = new QSplashScreen(image, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    // Set before the first message, because show_message takes the colour from it.
    splash->setProperty(SPLASH_THEME_PROPERTY, theme);
    show_message(*splash, QStringLiteral("Starting Vorlaquinte..."));
    splash->show();
    splash->raise();
    splash->activateWindow();
    // Without this the splash could stay unpainted until the event loop next runs.
    application.processEvents();
    return splash;
}

bool update_splash_message(QApplication& application, const QPointer<QSplashScreen>& splash,
                           const QString& status) {
    if (!splash)
        return false;
    show_message(*splash, status);
    application.processEvents();
    return true;
}

void close_splash_without_waiting(const QPointer<QSplashScreen>& splash) {
    if (!splash)
        return;
    splash->close();
    // Deletion waits for the event loop, so the object outlives this call; close() alone would not
    // free it.
    splash->deleteLater();
}

} // namespace vq
