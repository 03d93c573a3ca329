/*
 * Follows program start from environment variables and settings to a visible main window. The
 * first tests feed values into the variables for logging rules, splash delay and profiling and
 * check how they are read. The splash tests build a program folder with chosen images, while the
 * window tests let a StartupSequence build the real window on a fresh database. Profile lines on
 * standard output serve as the record of what ran, so they are captured and compared. The last
 * tests cover exceptions thrown in event handlers and the text format of message boxes.
 */
#include "app/database/database_manager.h"
#include "app/gui/assembly/application_startup.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/navigation_sidebar.h"
#include "app/gui/shell/splash_screen.h"
#include "app/gui/shell/startup_profile.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_store.h"
#include "support/core/scoped_environment.h"
#include "support/core/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace vq {
namespace {

// The cast is unchecked, so a QApplication must exist before a test calls this.
QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Empty parts are dropped so that the final newline does not count as an extra line.
QStringList lines_of(const std::string& text) {
    return QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts);
}

TEST(StartupSettingsTest, LoggingRulesAreAppendedToWhatIsSet) {
    const QByteArray rules = "qt.svg.warning=false;qt.svg.draw.warning=false";
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    // A blank value counts as unset and gives the bare rules. Otherwise the old value is trimmed
    // and kept in front: " a=b " becomes "a=b;" followed by the rules.
    for (const Case& c : {Case{QByteArray(), rules}, Case{"", rules}, Case{"  \t", rules},
                          Case{"a=b", "a=b;" + rules}, Case{" a=b ", "a=b;" + rules}}) {
        // A null QByteArray stands for an unset variable, an empty one for a variable set to
        // nothing.
        SCOPED_TRACE(c.before.isNull() ? "(unset)" : c.before.constData());
        test::EnvScope env{{"QT_LOGGING_RULES", c.before}};
        configure_qt_logging_rules();
        EXPECT_EQ(qgetenv("QT_LOGGING_RULES"), c.after);
    }
}

TEST(StartupSettingsTest, SplashDelayTakesOnlyWholeNumbersFrom500To10000) {
    struct Case {
        QByteArray value;
        int linux_delay;
        int windows_delay;
    };
    // Both bounds are accepted. Values outside them are not clamped: 499 and 10001 fall back to
    // the platform's default, as do "abc" and "750.5". Surrounding spaces are ignored, so " 750 "
    // gives 750.
    for (const Case& c :
         {Case{QByteArray(), 1800, 3000}, Case{"499", 1800, 3000}, Case{"10001", 1800, 3000},
          Case{"abc", 1800, 3000}, Case{"750.5", 1800, 3000}, Case{"500", 500, 500},
          Case{"10000", 10000, 10000}, Case{" 750 ", 750, 750}}) {
        SCOPED_TRACE(c.value.isNull() ? "(unset)" : c.value.constData());
        test::EnvScope env{{"VORLAQUINTE_SPLASH_DELAY_MS", c.value}};
        EXPECT_EQ(get_splash_delay_ms(), c.linux_delay);
        // From here to the end of the pass the code sees Windows, so the Linux value has to be
        // checked before this line.
        test::PlatformScope windows(Platform::Windows);
        EXPECT_EQ(get_splash_delay_ms(), c.windows_delay);
    }
}

TEST(StartupProfileTest, TheSwitchAcceptsOneOnYesAndTrueInAnyCase) {
    struct Case {
        QByteArray value;
        bool on;
    };
    // Spaces around the word are ignored too. Other numbers do not switch it on: "2" counts as
    // off.
    for (const Case& c :
         {Case{"1", true}, Case{"ON", true}, Case{" yes ", true}, Case{"True", true},
          Case{"2", false}, Case{"off", false}, Case{"", false}, Case{QByteArray(), false}}) {
        SCOPED_TRACE(c.value.constData());
        test::EnvScope env{{"VQ_STARTUP_PROFILE", c.value}};
        EXPECT_EQ(is_startup_profile_enabled(), c.on);
    }
}

TEST(StartupProfileTest, LinesShowSecondsWithThreeDecimalsAlsoForAFailingStep) {
    test::EnvScope env{{"VQ_STARTUP_PROFILE", "1"}};
    testing::internal::CaptureStdout();
    // The start time is set 12 ms back, so the line must report at least 0.012 seconds without the
    // test having to sleep.
    log_startup_profile(QStringLiteral("load settings"),
                        StartupClock::now() - std::chrono::milliseconds(12));
    log_startup_note(QStringLiteral("a note"));
    // The wrapper passes the step's result through, so it can be put around an expression.
    EXPECT_EQ(profiled_startup_step(QStringLiteral("construct A"), [] { return 7; }), 7);
    // A step that throws is still logged, and the exception reaches the caller unchanged.
    EXPECT_THROW(
        profiled_startup_step(QStringLiteral("construct B"),
                              []() -> int { throw Error("ValueError", QStringLiteral("broken")); }),
        Error);
    const QStringList lines = lines_of(testing::internal::GetCapturedStdout());
    // One line per call, the failing step included.
    ASSERT_EQ(lines.size(), 4);
    // Three decimals, and never less than the time that passed (a loaded machine may add more).
    const QRegularExpressionMatch seconds =
        QRegularExpression(QStringLiteral("^\\[startup\\] load settings: (\\d+\\.\\d{3})s$"))
            .match(lines[0]);
    ASSERT_TRUE(seconds.hasMatch()) << lines[0].toStdString();
    EXPECT_GE(seconds.captured(1).toDouble(), 0.012) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "[startup] a note");
    // Only the start "0.0" is compared, which allows anything below a tenth of a second.
    EXPECT_TRUE(lines[2].startsWith("[startup] construct A: 0.0"));
    EXPECT_TRUE(lines[3].startsWith("[startup] construct B: 0.0"));

    // Hides the outer value for the rest of the test. The same calls now print nothing, so the
    // switch is read again after the earlier calls and not remembered from them.
    test::EnvScope off{{"VQ_STARTUP_PROFILE", "0"}};
    testing::internal::CaptureStdout();
    log_startup_profile(QStringLiteral("load settings"), StartupClock::now());
    log_startup_note(QStringLiteral("a note"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A program folder with only the images a case names.
class SplashTest : public ::testing::Test {
protected:
    // The splash takes its words from the language file, so the folder gets a copy of the English
    // one. The data folder starts empty, and each test adds the images it needs.
    void SetUp() override {
        const QByteArray english = test::read_file(QStringLiteral(VQ_PROGRAM_DIR) +
                                                   QStringLiteral("/app/language/en.json"));
        program_ = env_.make_program_folder();
        test::write_file(program_ + QStringLiteral("/app/language/en.json"), english);
        QDir().mkpath(program_ + QStringLiteral("/data"));
    }
    // The default size is exactly twice the largest splash of 720 by 520.
    void add_image(const char* name, QSize size = {1440, 1040}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        ASSERT_TRUE(image.save(program_ + QStringLiteral("/data/") + QLatin1String(name)));
    }
    QString data(const char* name) const {
        return program_ + QStringLiteral("/data/") + QLatin1String(name);
    }

    test::TestEnvironment env_;
    QString program_;
};

TEST_F(SplashTest, ImageAndMessageColourFollowTheTheme) {
    struct Case {
        const char* theme;
        QStringList images;
        const char* expected_image;
        QColor colour;
    };
    const QStringList all{"splash-light.png", "splash-dark.png", "app-icon.png"};
    // An unknown or empty theme counts as dark. If the theme's own image is missing, the other
    // splash is used, then the icon, whose path is returned even when no file exists. The colour
    // follows the theme and not the image: light with the dark picture still gives black.
    for (const Case& c : {Case{"Light ", all, "splash-light.png", Qt::black},
                          Case{"blue", all, "splash-dark.png", Qt::white},
                          Case{"", all, "splash-dark.png", Qt::white},
                          Case{"light", {"splash-dark.png"}, "splash-dark.png", Qt::black},
                          Case{"dark", {"app-icon.png"}, "app-icon.png", Qt::white},
                          Case{"dark", {}, "app-icon.png", Qt::white}}) {
        SCOPED_TRACE(c.theme);
        // Images of the previous case would otherwise hide the fallback under test.
        QDir(program_ + QStringLiteral("/data")).removeRecursively();
        QDir().mkpath(program_ + QStringLiteral("/data"));
        for (const QString& image : c.images)
            add_image(image.toLatin1().constData());
        // Turns "Light " into the plain theme name first; the two functions below receive the
        // normalized form.
        const QString theme = normalize_theme(Json{{"theme", c.theme}});
        EXPECT_EQ(get_splash_image_path(theme), data(c.expected_image));
        EXPECT_EQ(get_splash_message_color(theme), c.colour);
    }
}

TEST_F(SplashTest, NoSplashWhenSwitchedOffOrWithoutAnyImage) {
    EXPECT_TRUE(create_early_splash(application(), Json::object()).isNull()) << "no images";
    // From now on an image exists, so a missing splash in the loop can only come from the setting.
    add_image("splash-dark.png");
    // False, zero, an empty string and null all switch the splash off.
    for (const Json& off : {Json(false), Json(0), Json(""), Json(nullptr)})
        EXPECT_TRUE(create_early_splash(application(), {{"show_splash", off}}).isNull())
            << off.dump();
    // Without a splash the update reports false instead of failing, so callers need no check of
    // their own.
    EXPECT_FALSE(update_splash_message(application(), nullptr, QStringLiteral("Stage")));
}

TEST_F(SplashTest, TheSplashIsScaledToFitAndCarriesItsTheme) {
    struct Case {
        QSize image;
        QSize shown;
    };
    // The picture is fitted into 720 by 520 with its proportions kept, and small ones are
    // enlarged. For 100 by 50 the width decides: factor 7.2 gives 720 by 360. For 400 by 800 the
    // height decides: factor 0.65 gives 260 by 520.
    for (const Case& c : {Case{{1440, 1040}, {720, 520}}, Case{{100, 50}, {720, 360}},
                          Case{{400, 800}, {260, 520}}}) {
        add_image("splash-light.png", c.image);
        add_image("app-icon.png", {64, 64});
        // A QPointer turns null when its object is deleted, which the last check of the pass
        // relies on.
        const QPointer<QSplashScreen> splash =
            create_early_splash(application(), {{"theme", " LIGHT"}, {"show_splash", true}});
        ASSERT_FALSE(splash.isNull());
        EXPECT_EQ(splash->pixmap().size(), c.shown);
        // The theme is stored in normalized form, although the setting was " LIGHT".
        EXPECT_EQ(splash->property(SPLASH_THEME_PROPERTY).toString(), "light");
        EXPECT_TRUE(splash->windowFlags().testFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(splash->message(), t("app.splash.loading") + "\nStarting Vorlaquinte...");
        EXPECT_FALSE(QApplication::windowIcon().isNull());

        // A new stage replaces the second line; the loading text above it stays.
        EXPECT_TRUE(update_splash_message(application(), splash, QStringLiteral("Stage two")));
        EXPECT_EQ(splash->message(), t("app.splash.loading") + "\nStage two");
        close_splash_without_waiting(splash);
        // No event loop runs in this test, so deferred deletions have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
    }
}

TEST(StartupVisibilityTest, NotesAtFixedChecksThenGivesUpAfter60Seconds) {
    test::EnvScope env{{"VQ_STARTUP_PROFILE", "1"}};
    StartupSequence sequence;
    testing::internal::CaptureStdout();
    // Starts at 1 because the last call, which returns false, does not reach the increment: 120
    // calls return true, and number 121 gives up.
    int checks = 1;
    // The loop never waits, so the 60 seconds are a number of checks and not measured time.
    while (sequence.log_main_window_visibility(application()))
        ++checks;
    const QStringList lines = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(checks, 121);
    QStringList expected;
    // The checks between these numbers print nothing. No window was built, so the stage is still
    // the initial one.
    for (int n : {1, 2, 3, 6, 11, 21, 41, 81})
        expected.append(QStringLiteral("[startup] visibility check %1: window is not visible yet; "
                                       "last stage: startup initialized")
                            .arg(n));
    expected.append("[startup] main window was still not visible after 60s of visibility checks");
    EXPECT_EQ(lines, expected);
}

class WindowBuildTest : public ::testing::Test {
protected:
    // The body runs after the members are set up, so the database is created inside the test
    // environment and before a window is built.
    WindowBuildTest() : env_(true) { database_manager().initialize_database(); }

    test::TestEnvironment env_;
    test::EnvScope profile_{{"VQ_STARTUP_PROFILE", "1"}};
};

TEST_F(WindowBuildTest, WithoutASplashTheWindowIsShownAtOnceAndFoundVisible) {
    StartupSequence sequence;
    testing::internal::CaptureStdout();
    // No splash was created, so the window is shown within this call and not at some later time.
    sequence.build_window(application());
    ASSERT_NE(sequence.main_window(), nullptr);
    EXPECT_TRUE(sequence.main_window()->isVisible());
    EXPECT_EQ(sequence.last_stage(), "Opening dashboard...");
    // False means that no further check is needed. It is also the answer on giving up, so the next
    // line confirms that the window was really found.
    EXPECT_FALSE(sequence.log_main_window_visibility(application()));
    EXPECT_TRUE(sequence.window_visible());
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    // Checks that the labels occur, not their order. The colon after each demands a timed or
    // detailed line, not just the words.
    for (const char* label :
         {"stage: Loading application screens...", "import main_window",
          "stage: Preparing application screens...", "construct DashboardWidget",
          "construct FileDetailWidget", "construct MainWindow total",
          "show main window and close splash", "construct main window and schedule show",
          "total until window show scheduled", "stage: Opening dashboard...",
          "main window visible"})
        EXPECT_TRUE(out.contains(QStringLiteral("[startup] ") + label + QStringLiteral(": ")))
            << label;
    sequence.main_window()->close();
}

TEST_F(WindowBuildTest, FocusStartsOnTheVisibleButtonOfTheOpenPage) {
    // First-run setup opens the settings; a finished one the dashboard.
    for (const bool set_up : {false, true}) {
        if (set_up) {
            QDir().mkpath(env_.work() + QStringLiteral("/source"));
            QDir().mkpath(env_.work() + QStringLiteral("/organized"));
            save_settings(
                {{"midi_source_root", ss(env_.work() + QStringLiteral("/source"))},
                 {"organized_library_output_root", ss(env_.work() + QStringLiteral("/organized"))},
                 {"setup_completed", true}});
        }
        // A fresh sequence per pass, so that its window is built from the settings as they are
        // now.
        StartupSequence sequence;
        // Profiling is on in this fixture; the output is captured and dropped to keep it out of
        // the test log.
        testing::internal::CaptureStdout();
        sequence.build_window(application());
        testing::internal::GetCapturedStdout();
        MainWindow* window = sequence.main_window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->current_page_key(), set_up ? "dashboard" : "settings");
        window->activateWindow();
        // Qt reports a focus widget only for an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible());
        // The cast gives both sides the same pointer type for the comparison.
        EXPECT_EQ(focus,
                  static_cast<QWidget*>(window->navigation()->button(window->current_page_key())))
            << focus->metaObject()->className();
        window->close();
    }
}

// Throws from its event handler, as a faulty slot or widget would.
class ThrowingObject : public QObject {
public:
    // Throws for the User event alone; other events keep their normal QObject handling.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, so failed deliveries are included.
        ++delivered;
        throw Error("ValueError", QStringLiteral("handler failed"));
    }
    int delivered = 0;
};

TEST(ApplicationTest, AnExceptionFromAnEventHandlerIsReportedAndTheLoopCarriesOn) {
    ThrowingObject target;
    testing::internal::CaptureStderr();
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // The second event shows that delivery goes on after the first one has thrown.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // Delivers both events at once, without an event loop. The exceptions must not come out of
    // this call, or the test would end here.
    QCoreApplication::sendPostedEvents(&target, QEvent::User);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(target.delivered, 2);
    EXPECT_NE(err.find("WARNING: event delivery failed: ValueError: handler failed"),
              std::string::npos)
        << err;
}

TEST(DialogProviderTest, MessageBoxesShowTheirTextsAsPlainText) {
    const auto box = make_message_box(QMessageBox::Critical, nullptr, QStringLiteral("Title"),
                                      QStringLiteral("Cannot open <i>/music/a&b.mid</i>"));
    // Qt's automatic detection could take the tags for markup and hide them. As plain text, a file
    // name with such characters is shown exactly as it is.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "Cannot open <i>/music/a&b.mid</i>");
}

} // namespace
} // namespace vq
