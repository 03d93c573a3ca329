#include "app/core/errors.h"
#include "app/database/database_manager.h"
#include "app/gui/assembly/application_startup.h"
#include "app/gui/shell/page_widget.h"
#include "support/core/scoped_environment.h"
#include "support/core/test_environment.h"
#include "support/gui/recording_dialog_provider.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

// A program of its own: ending the event loop with a status ends every later event loop of the
// process too.
namespace vq {
namespace {

TEST(WindowBuildFailureTest, IsReportedAndEndsTheEventLoopWithStatus1) {
    test::TestEnvironment env(true);
    database_manager().initialize_database();
    test::EnvScope profile{{"VQ_STARTUP_PROFILE", "1"}};
    test::DialogRecorder dialogs;
    StartupSequence sequence;
    std::vector<PageEntry> entries(PAGE_ENTRIES.begin(), PAGE_ENTRIES.end());
    for (PageEntry& entry : entries)
        if (entry.key == u"hardware")
            entry.create = [](const PageEntry&, const Json&) -> PageWidget* {
                throw Error("ValueError", QStringLiteral("no <b>device</b> page"));
            };
    WindowPages failing = window_pages();
    failing.pages = entries;
    auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { sequence.build_window(application, failing); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = loop.exec();
    const std::string err = testing::internal::GetCapturedStderr();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_EQ(status, 1);
    EXPECT_EQ(sequence.main_window(), nullptr);
    const QString message = QStringLiteral(
        "Vorlaquinte could not open its main window: ValueError: no <b>device</b> page");
    EXPECT_NE(err.find(message.toStdString() + "\n"), std::string::npos) << err;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "critical");
    EXPECT_EQ(dialogs.shown[0].text, message);
    EXPECT_TRUE(out.contains("[startup] construct HardwareWidget: ")) << "timed though it failed";
    EXPECT_FALSE(out.contains("Opening dashboard"));
    // The pages built before the failure went with the window: none is left to run its timers
    // against what start-up tears down.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<PageWidget*>(widget), nullptr) << widget->metaObject()->className();
}

} // namespace
} // namespace vq
