#pragma once

#include "app/core/json_text.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/startup_profile.h"

#include <QPointer>
#include <QSplashScreen>
#include <QString>
#include <memory>
#include <optional>

class QApplication;

// The start of the windowed application, in a fixed order: logging rules, English texts,
// settings, language, Qt application, early splash, database, folder check, then 100 ms into the
// event loop the main window, shown after the splash delay.
namespace vq {

// Appends the two rules that silence Qt's SVG warnings to QT_LOGGING_RULES; before Qt starts.
void configure_qt_logging_rules();

// VORLAQUINTE_SPLASH_DELAY_MS when it is a whole number from 500 to 10000, else 3000 on Windows
// and 1800 elsewhere: the time between the end of the window's construction and its showing.
int get_splash_delay_ms();

// Selects the language of `settings` (a fresh load when none are given), builds the main window
// and schedules its showing: after the splash delay with a splash, at once without one.
std::unique_ptr<MainWindow>
start_with_existing_application(QApplication& application, const QPointer<QSplashScreen>& splash,
                                const std::optional<Json>& settings,
                                const WindowPages& pages = window_pages());

// The state of one start, from the first instant of main to the visible window.
class StartupSequence {
public:
    StartupSequence();

    // Settings to event loop; returns the exit status of the process.
    int run();

    // Stores the stage, prints its profile line and shows it on the splash.
    void set_stage(QApplication& application, const QString& stage);
    // The window build, 100 ms after the loop started. A failure is reported on standard error
    // and in a message box, and ends the event loop with status 1.
    void build_window(QApplication& application, const WindowPages& pages = window_pages());
    // One visibility check (diagnosis only); true when another should follow 500 ms later.
    bool log_main_window_visibility(QApplication& application);

    const QString& last_stage() const { return last_stage_; }
    MainWindow* main_window() const { return main_window_.get(); }
    bool window_visible() const { return window_visible_; }
    void set_splash(const QPointer<QSplashScreen>& splash) { splash_ = splash; }
    void set_settings(const Json& settings) { settings_ = settings; }

private:
    bool prepare_database(QApplication& application);
    // Its one-line result, or a note when it fails, is the next stage; a failure never ends the
    // start.
    void check_configured_folders(QApplication& application);
    void schedule_visibility_check(QApplication& application, int delay_ms);

    StartupClock::time_point start_;
    QString last_stage_ = QStringLiteral("startup initialized");
    int visibility_checks_ = 0;
    bool window_visible_ = false;
    Json settings_ = Json::object();
    QPointer<QSplashScreen> splash_;
    std::unique_ptr<MainWindow> main_window_;
};

// The whole windowed start-up (the program's main); returns the exit status.
int run_application();

} // namespace vq
