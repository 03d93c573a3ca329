/*
 * Starts the windowed application in a fixed order and reports progress on a splash screen.
 * run_application sets the logging rules and loads the language service, then StartupSequence::run
 * loads settings, creates the application and splash, prepares the database, checks folders and
 * enters the event loop. The main window is built from a timer inside that loop. The steps share
 * the settings, splash, window and last stage through the sequence object, which has to outlive
 * the loop because the timed callbacks use it. A database or window failure ends the start with
 * status 1; a failed folder check is only logged.
 */
#include "app/gui/assembly/application_startup.h"

#include "app/core/errors.h"
#include "app/core/guard.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/shell/interface_language.h"
#include "app/gui/shell/splash_screen.h"
#include "app/gui/shell/vorlaquinte_application.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"
#include "app/source/startup_reconciliation_service.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>

namespace vq {

namespace {

constexpr int WINDOW_BUILD_DELAY_MS = 100;
constexpr int FIRST_VISIBILITY_CHECK_WITH_SPLASH_MS = 1900;
constexpr int VISIBILITY_CHECK_INTERVAL_MS = 500;
// Checks are numbered from 0, so number 120 comes after 120 intervals of 500 ms, the 60 seconds
// named in the closing note.
constexpr int LAST_VISIBILITY_CHECK = 120;
// Thins the log as the wait grows. The numbers count from 0 while the note prints n + 1, so 20
// appears as check 21, about 10 seconds after the first.
constexpr std::array<int, 8> NOTED_VISIBILITY_CHECKS{0, 1, 2, 5, 10, 20, 40, 80};

const char* const SVG_WARNING_RULES = "qt.svg.warning=false;qt.svg.draw.warning=false";

void print_error_line(const QString& text) {
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

// Has to run before the application object exists, because Qt reads the variable when its logging
// starts. The rules go after the user's own since the later of two matching rules wins; other
// categories keep the user's settings.
void configure_qt_logging_rules() {
    const QString existing = strip(qEnvironmentVariable("QT_LOGGING_RULES"));
    const QString rules = existing.isEmpty() ? QLatin1String(SVG_WARNING_RULES)
                                             : existing + u';' + QLatin1String(SVG_WARNING_RULES);
    qputenv("QT_LOGGING_RULES", rules.toUtf8());
}

// A value that is no number or lies outside 500 to 10000 is ignored, not clamped: "400" gives the
// platform default, "500" is used.
int get_splash_delay_ms() {
    const QString text = strip(qEnvironmentVariable("VORLAQUINTE_SPLASH_DELAY_MS"));
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= 500 && value <= 10000)
        return value;
    return current_platform() == Platform::Windows ? 3000 : 1800;
}

// The language is selected before the window is constructed, so its pages are built under the
// chosen one. With a splash the window is still hidden on return; without one it has already been
// shown.
std::unique_ptr<MainWindow> start_with_existing_application(QApplication& application,
                                                            const QPointer<QSplashScreen>& splash,
                                                            const std::optional<Json>& settings,
                                                            const WindowPages& pages) {
    const Json chosen = settings ? *settings : load_settings();
    select_interface_language(setting_text(chosen, LANGUAGE_KEY));
    auto window = std::make_unique<MainWindow>(pages);

    // The callback needs a plain pointer because ownership goes to the caller. The window is also
    // the timer's context object, so destroying it cancels a pending show.
    MainWindow* shown = window.get();
    auto show_window = [&application, shown, splash] {
        const auto start = StartupClock::now();
        shown->show();
        shown->raise();
        shown->activateWindow();
        // Lets the window handle its first events before the splash goes away, so closing the
        // splash does not leave an empty screen.
        application.processEvents();
        close_splash_without_waiting(splash);
        log_startup_profile(QStringLiteral("show main window and close splash"), start);
    };
    if (splash)
        QTimer::singleShot(get_splash_delay_ms(), shown, guard("show main window", show_window));
    else
        show_window();
    return window;
}

StartupSequence::StartupSequence() : start_(StartupClock::now()) {}

// The stage is also remembered, because log_main_window_visibility names it when the window is
// slow to appear.
void StartupSequence::set_stage(QApplication& application, const QString& stage) {
    last_stage_ = stage;
    log_startup_profile(QStringLiteral("stage: ") + stage, start_);
    update_splash_message(application, splash_, stage);
}

int StartupSequence::run() {
    try {
        auto step = StartupClock::now();
        // Settings come first because both the language and the splash depend on them.
        settings_ = load_settings();
        log_startup_profile(QStringLiteral("load settings"), step);

        step = StartupClock::now();
        language_service().set_language(setting_text(settings_, LANGUAGE_KEY));
        log_startup_profile(QStringLiteral("set language"), step);

        // No arguments reach Qt: the application takes none, Qt's own options included.
        static int argc = 0;
        // Static because QApplication keeps references to argc and argv, which must stay valid for
        // as long as it exists.
        static char* argv[] = {nullptr};
        step = StartupClock::now();
        VorlaquinteApplication application(argc, argv);
        log_startup_profile(QStringLiteral("create QApplication"), step);

        step = StartupClock::now();
        splash_ = create_early_splash(application, settings_);
        log_startup_profile(QStringLiteral("create early splash"), step);

        update_splash_message(application, splash_, QStringLiteral("Preparing startup..."));
        if (splash_)
            log_startup_note(QStringLiteral("splash is enabled; main_window schedules "
                                            "window.show() after its splash delay"));

        // The folder check reads the same database, so it may only follow a successful
        // preparation. On failure no event loop will run, so the splash is deleted directly; it
        // may be null.
        if (!prepare_database(application)) {
            delete splash_.data();
            return 1;
        }
        check_configured_folders(application);

        // The timer fires only once exec is running, which gives the loop 100 ms to paint the
        // splash before the build occupies it. The reference to application stays valid because
        // exec runs inside this function.
        QTimer::singleShot(
            WINDOW_BUILD_DELAY_MS, &application,
            guard("main window build", [this, &application] { build_window(application); }));
        const int status = application.exec();
        // Widgets must be destroyed while the application object exists. The window is a member
        // and would otherwise outlive the local application.
        main_window_.reset();
        return status;
    } catch (const std::exception& e) {
        // English went bad after the first load; nothing can be shown without it.
        print_error_line(error_text(e));
        return 1;
    }
}

bool StartupSequence::prepare_database(QApplication& application) {
    const auto step = StartupClock::now();
    set_stage(application, QStringLiteral("Preparing local library database..."));
    try {
        database_manager().initialize_database();
    } catch (const std::exception& e) {
        print_error_line(error_text(e));
        return false;
    }
    log_startup_profile(QStringLiteral("initialize database schema"), step);
    return true;
}

// A failure here never stops the start: the error is logged and the splash gets a general sentence
// in place of the summary.
void StartupSequence::check_configured_folders(QApplication& application) {
    const auto step = StartupClock::now();
    set_stage(application, QStringLiteral("Checking configured library folders..."));
    QString result;
    try {
        result = summarize_startup_check_for_splash(
            get_startup_reconciliation_summary(database_manager(), settings_));
    } catch (const std::exception& e) {
        log_startup_note(QStringLiteral("startup reconciliation checks failed; startup will "
                                        "continue: ") +
                         error_text(e));
        result = QStringLiteral("Configured library folders will be checked after startup.");
    }
    set_stage(application, result);
    log_startup_profile(QStringLiteral("startup reconciliation checks"), step);
}

// Runs inside the event loop, so it handles its own errors: run can learn of a failure only
// through the loop's exit status.
void StartupSequence::build_window(QApplication& application, const WindowPages& pages) {
    try {
        set_stage(application, QStringLiteral("Loading application screens..."));
        auto step = StartupClock::now();
        midi_player(); // made now, so the first play does not pay for it
        log_startup_profile(QStringLiteral("import main_window"), step);

        set_stage(application, QStringLiteral("Preparing application screens..."));
        step = StartupClock::now();
        main_window_ = start_with_existing_application(application, splash_, settings_, pages);
        log_startup_profile(QStringLiteral("construct main window and schedule show"), step);
        log_startup_profile(QStringLiteral("total until window show scheduled"), start_);
        set_stage(application, QStringLiteral("Opening dashboard..."));
    } catch (const std::exception& e) {
        // The window goes first, which also cancels its pending show, and the splash is closed
        // before the dialog opens so that it cannot cover it.
        main_window_.reset();
        close_splash_without_waiting(splash_);
        const QString message =
            QStringLiteral("Vorlaquinte could not open its main window: ") + error_text(e);
        print_error_line(message);
        dialog_provider().show_critical(nullptr, QStringLiteral("Vorlaquinte"), message);
        // Makes exec in run return 1. The return after it skips the visibility check, which needs
        // a window.
        QCoreApplication::exit(1);
        return;
    }
    schedule_visibility_check(application, splash_ ? FIRST_VISIBILITY_CHECK_WITH_SPLASH_MS : 0);
}

// Each check schedules the next one for as long as log_main_window_visibility returns true.
void StartupSequence::schedule_visibility_check(QApplication& application, int delay_ms) {
    // Checks only while the window they look for exists.
    QTimer::singleShot(delay_ms, main_window_.get(),
                       guard("main window visibility check", [this, &application] {
                           if (log_main_window_visibility(application))
                               schedule_visibility_check(application, VISIBILITY_CHECK_INTERVAL_MS);
                       }));
}

// True asks for another check. It ends when profiling is off, the window is visible or the last
// check is reached, so without profiling only one timer fires.
bool StartupSequence::log_main_window_visibility(QApplication& application) {
    if (!is_startup_profile_enabled())
        return false;
    const int n = visibility_checks_++;
    if (main_window_ && main_window_->isVisible()) {
        window_visible_ = true;
        application.processEvents();
        log_startup_profile(QStringLiteral("main window visible"), start_);
        return false;
    }
    if (n >= LAST_VISIBILITY_CHECK) {
        log_startup_note(
            QStringLiteral("main window was still not visible after 60s of visibility checks"));
        return false;
    }
    if (std::find(NOTED_VISIBILITY_CHECKS.begin(), NOTED_VISIBILITY_CHECKS.end(), n) !=
        NOTED_VISIBILITY_CHECKS.end())
        log_startup_note(QStringLiteral("visibility check %1: window is not visible yet; last "
                                        "stage: %2")
                             .arg(n + 1)
                             .arg(last_stage_));
    return true;
}

int run_application() {
    configure_qt_logging_rules();
    try {
        language_service(); // loads English strictly, before anything else
    } catch (const std::exception& e) {
        print_error_line(QString::fromUtf8(e.what()));
        return 1;
    }
    // The temporary lives until run has returned, so callbacks that hold its this pointer stay
    // valid throughout the event loop.
    return StartupSequence().run();
}

} // namespace vq
