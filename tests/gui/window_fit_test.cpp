#include "app/database/database_manager.h"
#include "app/gui/assembly/page_registry.h"
#include "app/gui/dashboard/dashboard_widget.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/page_entry.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/shell/window_placement.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "support/core/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// Lets layouts, deferred loads and the dashboard's first refresh run.
void settle(int milliseconds = 120) {
    QTest::qWait(milliseconds);
    QApplication::processEvents();
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// What keeps a part of `page` out of reach at its present size: a page or a scrolled content
// that needs more room than it has (only scrolling down is allowed), or a button whose text is
// cut, or a wrapped label whose lines are cut.
QStringList layout_faults(const QWidget* page) {
    QStringList faults;
    const QSize needed = page->minimumSizeHint();
    if (needed.width() > page->width() || needed.height() > page->height())
        faults << QStringLiteral("needs %1x%2 but has %3x%4")
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(page->width())
                      .arg(page->height());
    for (const QScrollArea* area : page->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        const int wanted = area->widget()->minimumSizeHint().width();
        if (wanted > area->viewport()->width())
            faults << QStringLiteral("scrolled %1 needs width %2 but shows %3")
                          .arg(describe(area->widget()))
                          .arg(wanted)
                          .arg(area->viewport()->width());
    }
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        if (button->width() < button->sizeHint().width())
            faults << QStringLiteral("button \"%1\" is %2 wide of %3")
                          .arg(button->text())
                          .arg(button->width())
                          .arg(button->sizeHint().width());
    }
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int wanted = label->heightForWidth(label->width());
        if (label->height() < wanted)
            faults << QStringLiteral("label \"%1\" is %2 high of %3")
                          .arg(label->text().left(40))
                          .arg(label->height())
                          .arg(wanted);
    }
    return faults;
}

// One thing the user can look at: a page, a tab of it, a view of the organizer.
struct Sight {
    QString name;
    std::function<QWidget*(MainWindow&)> show;
};

std::vector<Sight> every_sight() {
    std::vector<Sight> sights;
    for (QStringView key : PAGE_KEYS)
        sights.push_back({key.toString(), [key](MainWindow& window) -> QWidget* {
                              window.select_page_by_key(key.toString());
                              return window.page(key.toString());
                          }});
    sights.push_back({QStringLiteral("maintenance"), [](MainWindow& window) -> QWidget* {
                          window.select_page_by_key(QStringLiteral("settings"));
                          window.findChild<QTabWidget*>()->setCurrentIndex(1);
                          return window.page(QStringLiteral("settings"));
                      }});
    sights.push_back({QStringLiteral("file detail"), [](MainWindow& window) -> QWidget* {
                          window.open_file_detail(QStringLiteral("/nowhere/song.mid"));
                          return window.file_detail_page();
                      }});
    for (const OrganizerView view : {OrganizerView::Manual, OrganizerView::Approvals,
                                     OrganizerView::SourceArchive, OrganizerView::ArchiveFiles})
        sights.push_back({QStringLiteral("organizer ") + organizer_view_name(view),
                          [view](MainWindow& window) -> QWidget* {
                              window.select_page_by_key(QStringLiteral("library_organizer"));
                              auto* page = window.findChild<LibraryOrganizerWidget*>();
                              page->configure_view(view);
                              return page;
                          }});
    return sights;
}

class WindowFitTest : public ::testing::Test {
protected:
    WindowFitTest() { database_manager().initialize_database(); }
    ~WindowFitTest() override { language_service().set_language(QStringLiteral("en")); }

    // The real window as it opens on a screen whose free area is `available`.
    MainWindow& open_on(const QRect& available) {
        window_ = std::make_unique<MainWindow>(window_pages());
        window_->place_on_screen_area(available);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        auto* dashboard = window_->findChild<DashboardWidget*>();
        QSignalSpy refreshed(dashboard, &DashboardWidget::refresh_finished);
        refreshed.wait(5000);
        settle();
        return *window_;
    }

    vq::test::TestEnvironment env_{true};
    std::unique_ptr<MainWindow> window_;
};

} // namespace

// The window, frame included, stays inside the free area of the screen it opens on and may
// shrink to it; on a large screen it takes its usual share.
TEST_F(WindowFitTest, TheWindowFitsTheFreeAreaOfItsScreen) {
    struct Case {
        QRect available;
        QSize frame;
        QSize size, minimum;
        QPoint frame_position;
    };
    const Case cases[] = {
        {{0, 0, 1024, 600}, QSize(0, 0), {1024, 600}, {1000, 600}, {0, 0}},
        {{0, 0, 1024, 600}, {10, 40}, {1014, 560}, {1000, 560}, {0, 0}},
        {{0, 32, 1024, 568}, QSize(0, 0), {1024, 568}, {1000, 568}, {0, 32}},
        {{0, 0, 800, 600}, QSize(0, 0), {800, 600}, {800, 600}, {0, 0}},
        {{0, 0, 1366, 728}, QSize(0, 0), {1256, 728}, {1000, 720}, {55, 0}},
        {{0, 0, 1920, 1040}, QSize(0, 0), {1480, 977}, {1000, 720}, {220, 31}},
        {{1920, 0, 1280, 1024}, QSize(0, 0), {1180, 962}, {1000, 720}, {1970, 31}},
        {{0, 0, 2560, 1400}, QSize(0, 0), {1480, 995}, {1000, 720}, {540, 202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4 with frame %5x%6")
                         .arg(c.available.width())
                         .arg(c.available.height())
                         .arg(c.available.x())
                         .arg(c.available.y())
                         .arg(c.frame.width())
                         .arg(c.frame.height())
                         .toStdString());
        const WindowPlacement placement = window_placement_for(c.available, c.frame);
        EXPECT_EQ(placement.size, c.size);
        EXPECT_EQ(placement.minimum, c.minimum);
        EXPECT_EQ(placement.frame_position, c.frame_position);
        EXPECT_TRUE(c.available.contains(QRect(placement.frame_position, c.size + c.frame)));
    }

    // The real window, frame included, takes the placement on every screen of the table, and
    // its pages ask for no more room than it has.
    MainWindow& window = open_on(cases[0].available);
    for (const Case& c : cases) {
        window.place_on_screen_area(c.available);
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(c.available.width())
                         .arg(c.available.height())
                         .toStdString());
        EXPECT_TRUE(c.available.contains(frame));
        EXPECT_EQ(window.size(),
                  window_placement_for(c.available, frame.size() - window.size()).size);
        EXPECT_LE(window.minimumSize().width(), c.available.width());
        EXPECT_LE(window.minimumSize().height(), c.available.height());
        // The pages are made to fit from 1024 pixels wide; a narrower screen squeezes them.
        if (c.available.width() >= 1024) {
            EXPECT_LE(window.minimumSizeHint().width(), c.available.width());
            EXPECT_LE(window.minimumSizeHint().height(), c.available.height());
        }
    }
}

// On a screen 1024 pixels wide and 600 high, in every release language, every page and view can
// be reached whole: nothing is wider than the window, what is taller scrolls, and every button
// shows its whole text.
TEST_F(WindowFitTest, EveryPageFitsASmallScreenInEveryReleaseLanguage) {
    MainWindow& window = open_on(QRect(0, 0, 1024, 600));
    for (const char* code : {"en", "de", "fr", "es", "nl"}) {
        language_service().set_language(QString::fromLatin1(code));
        window.retranslate_ui();
        for (const Sight& sight : every_sight()) {
            SCOPED_TRACE((QString::fromLatin1(code) + u' ' + sight.name).toStdString());
            const QWidget* page = sight.show(window);
            settle();
            ASSERT_EQ(window.pages()->currentWidget(), page);
            EXPECT_EQ(layout_faults(page), QStringList());
        }
    }
}

// On a common laptop screen the maintenance tab shows its status line without scrolling, in
// every release language.
TEST_F(WindowFitTest, TheMaintenanceStatusLineShowsWithoutScrollingOn768PixelScreens) {
    MainWindow& window = open_on(QRect(0, 0, 1366, 768));
    for (const char* code : {"en", "de", "fr", "es", "nl"}) {
        SCOPED_TRACE(code);
        language_service().set_language(QString::fromLatin1(code));
        window.retranslate_ui();
        window.select_page_by_key(QStringLiteral("settings"));
        auto* tabs = window.findChild<QTabWidget*>();
        tabs->setCurrentIndex(1);
        settle();
        const QWidget* tab = tabs->currentWidget();
        const StatusBannerWidget* status = tab->findChild<StatusBannerWidget*>();
        ASSERT_NE(status, nullptr);
        const QRect shown(status->mapTo(&window, QPoint(0, 0)), status->size());
        EXPECT_TRUE(QRect(tab->mapTo(&window, QPoint(0, 0)), tab->size()).contains(shown));
        EXPECT_TRUE(status->visibleRegion().boundingRect() == status->rect());
    }
}
