/*
 * Drives a real MainWindow whose pages are all swapped for counting fakes, and checks page order,
 * navigation, deferred row loading, settings distribution, cross-page reloads and closing. A
 * window test first saves a settings file and then opens the window, since the window reads that
 * file when it is built. It then selects pages or emits page signals by hand and reads the
 * counters, settings and paths the fakes recorded. Deferred loads depend on timers, so their
 * results can be checked once the event loop has run for a while. Two further tests exercise a
 * NavigationSidebar on its own.
 */
#include "app/gui/assembly/page_registry.h"
#include "app/gui/shell/main_window.h"
#include "app/gui/shell/navigation_sidebar.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/theme/theme.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_store.h"
#include "support/core/player_fixture.h"
#include "support/core/test_environment.h"
#include "support/gui/recording_dialog_provider.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace vq {
namespace {

using Offer = PageWidget::Offer;

// A page that offers what the real page of its key offers and counts what the window asks of it.
class FakePage : public PageWidget {
public:
    // The settings are empty for a page that is not built with them, and the base class takes them
    // over by move. The reload flag decides which path update_settings() takes later.
    FakePage(Offers offers, std::optional<Json> settings, bool reloads_after_settings_change)
        : PageWidget(offers, std::move(settings)),
          reloads_after_settings_change_(reloads_after_settings_change) {
        // Failures the window reports for something this page started end up in shown_failures, so
        // a test can tell which page was told about an error.
        show_action_failures_with(
            [this](const QString& error_text) { shown_failures.append(error_text); });
    }

    // The order matters: the call is counted first, then on_load observes the window in mid-load,
    // and a requested failure is thrown last. A failed attempt therefore still counts, and it
    // leaves the rows marked as not loaded.
    void load_rows() override {
        ++load_rows_calls;
        if (on_load)
            on_load();
        // The flag clears itself before the throw, so exactly one load fails and a retry can
        // succeed without help from the test.
        if (fail_next_load) {
            fail_next_load = false;
            throw Error("ValueError", QStringLiteral("rows could not be read"));
        }
        // Pages that offer LoadRows without RowsLoadedOnce, such as review_queue, are not marked
        // here.
        if (offers(Offer::RowsLoadedOnce))
            set_rows_loaded_once(true);
    }
    // Records the delivery before applying it. Either branch must leave settings() equal to the
    // delivered map; the deferring branch additionally makes the rows load again at the page's
    // next visit.
    void update_settings(const Json& settings) override {
        received_settings.push_back(settings);
        if (reloads_after_settings_change_)
            defer_row_reload_after_settings_change(settings);
        else
            replace_widget_settings(settings);
    }
    void retranslate_ui() override { ++retranslate_calls; }
    void refresh() override { ++refresh_calls; }
    void refresh_playback_queue_status() override { ++queue_status_calls; }
    bool is_busy() const override { return busy; }
    // An empty path stands for a file that cannot be opened. It throws before anything is
    // recorded, so loaded_paths holds successful opens only.
    void load_file_by_path(const QString& path) override {
        if (path.isEmpty())
            throw Error("ValueError", QStringLiteral("no file"));
        loaded_paths.append(path);
    }
    // The prefix keeps the two ways of opening a file apart in one list: "/library/b.kar" is
    // recorded as "physical:/library/b.kar".
    void load_physical_file_by_path(const QString& path) override {
        loaded_paths.append(QStringLiteral("physical:") + path);
    }

    int load_rows_calls = 0;
    int retranslate_calls = 0;
    int refresh_calls = 0;
    int queue_status_calls = 0;
    bool busy = false;
    bool fail_next_load = false;
    // Runs inside load_rows(), which lets a test look at the window while the load is under way.
    // It often captures locals by reference, so the load has to happen before the test body ends.
    std::function<void()> on_load;
    std::vector<Json> received_settings;
    QStringList loaded_paths;
    QStringList shown_failures;

private:
    bool reloads_after_settings_change_;
};

// What each page of the window offers.
PageWidget* make_fake_page(const PageEntry& entry, const Json& settings) {
    // The bool tells whether a settings change makes the page reload its rows. The offers must
    // match what the window expects of each key, because they decide whether a visit starts a
    // deferred load.
    static const std::map<QString, std::pair<PageWidget::Offers, bool>> offers{
        {QStringLiteral("dashboard"), {Offer::Refresh, false}},
        {QStringLiteral("search"), {Offer::RowsLoadedOnce, true}},
        {QStringLiteral("hardware"), {Offer::LoadRows | Offer::RowsLoadedOnce, true}},
        {QStringLiteral("failed"), {Offer::LoadRows | Offer::RowsLoadedOnce, true}},
        {QStringLiteral("review_queue"), {Offer::LoadRows, false}},
        {QStringLiteral("library_organizer"), {Offer::Busy, false}},
        {QStringLiteral("organized_library"),
         {Offer::LoadRows | Offer::RowsLoadedOnce | Offer::RefreshPlaybackQueueStatus, true}},
        {QStringLiteral("playback_queue"), {Offer::LoadRows | Offer::RowsLoadedOnce, true}},
        {QStringLiteral("floppy_creator"), {Offer::LoadRows, false}},
    };
    // A key without an entry, such as img_viewer or settings, gets a page that offers nothing and
    // does not reload after a settings change.
    const auto it = offers.find(entry.key.toString());
    const auto [offered, reloads] =
        it == offers.end() ? std::pair<PageWidget::Offers, bool>{} : it->second;
    // Stays empty unless the entry asks for settings, which keeps "no settings" distinct from an
    // empty settings object.
    std::optional<Json> own;
    if (entry.built_with_settings)
        own = settings;
    // The page is returned as a bare pointer; once it is added to the window's QStackedWidget,
    // that widget owns it.
    return new FakePage(offered, std::move(own), reloads);
}

// The window's own pages, each built as a fake page.
std::vector<PageEntry> fake_page_entries() {
    // Works on a copy, so the keys, their order and the built_with_settings flags remain those of
    // the program and just the factory is replaced.
    std::vector<PageEntry> entries(PAGE_ENTRIES.begin(), PAGE_ENTRIES.end());
    for (PageEntry& entry : entries)
        entry.create = make_fake_page;
    return entries;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Settings of a finished setup, saved to the settings file the window reads.
    Json configure(Json extra = Json::object()) {
        // The folders are created so that the saved roots point at directories that exist.
        QDir().mkpath(env_.work() + QStringLiteral("/source"));
        QDir().mkpath(env_.work() + QStringLiteral("/organized"));
        Json settings = {
            {"midi_source_root", ss(env_.work() + QStringLiteral("/source"))},
            {"organized_library_output_root", ss(env_.work() + QStringLiteral("/organized"))},
            {"setup_completed", true}};
        // Merged last, so a test can add keys or override the three defaults. For example,
        // {"startup_page", "img_viewer"} is added to them.
        settings.update(extra);
        return save_settings(settings);
    }

    // May be called repeatedly in one test. The new window is built before the assignment destroys
    // the old one, after which references to the old window or its pages are dangling. Counters
    // start at zero again because the pages are new.
    MainWindow& open_window() {
        const std::vector<PageEntry> entries = fake_page_entries();
        WindowPages pages = window_pages();
        pages.pages = entries;
        window_ = std::make_unique<MainWindow>(pages);
        return *window_;
    }
    // The cast is unchecked and relies on open_window() having installed make_fake_page for every
    // entry. The key must be one the window knows.
    FakePage& page(const char* key) {
        return *static_cast<FakePage*>(window_->page(QLatin1String(key)));
    }
    FakePage& detail() { return *static_cast<FakePage*>(window_->file_detail_page()); }
    // isVisibleTo() asks whether the overlay would show if the window did. Plain isVisible() would
    // be false in the tests that do not show the window.
    bool overlay_visible() const { return window_->loading_overlay()->isVisibleTo(window_.get()); }
    // Lets every pending deferred load run.
    static void let_deferred_loads_run() { QTest::qWait(120); }

    // Declared before window_, so the window is destroyed first, while the test environment it
    // works in still exists.
    test::TestEnvironment env_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, HoldsEveryPageInStackOrderAndTheSidebarInSectionOrder) {
    configure();
    MainWindow& window = open_window();
    // Eleven pages have a key in PAGE_KEYS; the file detail page is the twelfth and sits last in
    // the stack, at index 11.
    ASSERT_EQ(window.all_pages().size(), 12u);
    ASSERT_EQ(window.pages()->count(), 12);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(window.pages()->widget(i), window.page(PAGE_KEYS[i].toString())) << i;
    EXPECT_EQ(window.pages()->widget(11), window.file_detail_page());

    NavigationSidebar* sidebar = window.navigation();
    EXPECT_EQ(sidebar->objectName(), "ModernSidebar");
    // The sidebar order is independent of the stack order. The stack has hardware before failed
    // before library_organizer, while the sidebar lists those three the other way round.
    EXPECT_EQ(sidebar->page_order(),
              QStringList({"dashboard", "search", "review_queue", "library_organizer", "failed",
                           "hardware", "organized_library", "playback_queue", "floppy_creator",
                           "img_viewer", "settings"}));
    QStringList section_titles;
    for (QLabel* label : sidebar->findChildren<QLabel*>(QStringLiteral("SidebarSectionLabel")))
        section_titles.append(label->text());
    EXPECT_EQ(section_titles, QStringList({t("nav.section.archive_management").toUpper(),
                                           t("nav.section.midi_player").toUpper(),
                                           t("nav.section.floppy_disc_images").toUpper()}));
    QPushButton* search = sidebar->button(QStringLiteral("search"));
    EXPECT_EQ(search->objectName(), "SidebarButton");
    EXPECT_EQ(search->text(), navigation_button_text(t("nav.search")));
    EXPECT_EQ(search->toolTip(), t("nav.search.tooltip"));
    // The special property sets the settings button apart from ordinary page buttons such as
    // search.
    EXPECT_FALSE(search->property("special").toBool());
    EXPECT_TRUE(sidebar->button(QStringLiteral("settings"))->property("special").toBool());
    EXPECT_EQ(window.windowTitle(), t("app.title"));
}

TEST_F(MainWindowTest, ClickingASidebarButtonSelectsItsPageAndMarksOnlyThatButtonActive) {
    configure();
    MainWindow& window = open_window();
    QTest::mouseClick(window.navigation()->button(QStringLiteral("img_viewer")), Qt::LeftButton);
    EXPECT_EQ(window.current_page_key(), "img_viewer");
    EXPECT_EQ(window.pages()->currentWidget(), window.page(QStringLiteral("img_viewer")));
    // Compares every button with the expected state, so a mark left behind on the previously
    // active page fails as well as a missing one.
    for (const QString& key : window.navigation()->page_order())
        EXPECT_EQ(window.navigation()->button(key)->property("active").toBool(),
                  key == "img_viewer")
            << key.toStdString();
}

TEST(NavigationSidebarTest, AmpersandsInLabelsStayPlainCharacters) {
    NavigationSidebar sidebar(nullptr);
    sidebar.set_sections({{QStringLiteral("Rock & Roll"),
                           {{QStringLiteral("search"), U'A', QStringLiteral("R&B && more"), {}}}}},
                         {});
    // A push button reads "&" as a shortcut marker, so each one must be doubled to show as text:
    // one becomes two, and "&&" becomes four. The leading space comes from the button text format.
    // A QLabel without a buddy shows "&" as it is, so the section title is just upper-cased.
    EXPECT_EQ(sidebar.button(QStringLiteral("search"))->text(), " R&&B &&&& more");
    EXPECT_EQ(sidebar.findChild<QLabel*>(QStringLiteral("SidebarSectionLabel"))->text(),
              "ROCK & ROLL");
}

// Long labels (other languages) widen the sidebar, so a button shows its whole text in either
// state, the heavier active one included; a label too long even then ends in an ellipsis and
// its tooltip leads with the whole label.
TEST(NavigationSidebarTest, ButtonsKeepTheirWholeTextsActiveOrNotUntilTheWidthRunsOut) {
    // The widths depend on the fonts and padding of the stylesheet, so the sidebar has to be
    // measured with a real one applied.
    qApp->setStyleSheet(get_stylesheet(QStringLiteral("dark")));
    // The stylesheet belongs to the whole application. The guard removes it even when an ASSERT
    // leaves the test early, so later tests are not measured with it.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet({}); });
    NavigationSidebar sidebar(nullptr);
    const QString settings_label = QStringLiteral("Einstellungen & Wartung");
    const QString endless = QStringLiteral("Eine Beschriftung, die in keine Seitenleiste passt");
    sidebar.set_sections({{QStringLiteral("Archiv"),
                           {{QStringLiteral("search"), U'S', QStringLiteral("Suche"), {}},
                            {QStringLiteral("failed"), U'F', endless, QStringLiteral("Hilfe")}}}},
                         {{QStringLiteral("settings"), U'E', settings_label, {}}});
    sidebar.show();
    // Sizes are reliable only after the sidebar has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // The settings button is measured in both states: inactive while search is active, then active
    // itself.
    for (const char* active : {"search", "settings"}) {
        SCOPED_TRACE(active);
        sidebar.set_active_page(QString::fromLatin1(active));
        // The window gives the sidebar no more than its minimum width.
        sidebar.resize(sidebar.minimumWidth(), 700);
        // Lets the pending layout and style events run, since the widths read below would
        // otherwise be stale.
        QApplication::processEvents();
        QPushButton* settings = sidebar.button(QStringLiteral("settings"));
        EXPECT_EQ(settings->text(), navigation_button_text(settings_label));
        EXPECT_GE(settings->width(), settings->sizeHint().width());
    }
    // This label is longer than the sidebar is willing to grow for. The shortened text, ellipsis
    // included, must still fit its button, and the tooltip carries the full label on the line
    // above the ordinary help.
    QPushButton* cut = sidebar.button(QStringLiteral("failed"));
    EXPECT_TRUE(cut->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(cut->toolTip(), endless + QStringLiteral("\nHilfe"));
    EXPECT_LE(cut->sizeHint().width(), cut->width());
}

TEST_F(MainWindowTest, StartupPageFollowsTheSettingsUnlessFirstRunSetupIsRequired) {
    struct Case {
        bool configured;
        const char* startup_page;
        const char* expected_page;
        bool first_run_note;
    };
    // Covers a valid key, an unknown key and an empty one, the last two falling back to the
    // dashboard. Without the two folders, even a valid startup page gives way to the settings
    // page.
    for (const Case& c :
         {Case{true, "img_viewer", "img_viewer", false},
          Case{true, "no_such_page", "dashboard", false}, Case{true, "", "dashboard", false},
          Case{false, "img_viewer", "settings", true}}) {
        SCOPED_TRACE(c.startup_page);
        if (c.configured)
            configure({{"startup_page", c.startup_page}});
        else
            save_settings({{"startup_page", c.startup_page}});
        MainWindow& window = open_window();
        EXPECT_EQ(window.current_page_key(), c.expected_page);
        EXPECT_EQ(window.pages()->currentWidget(), window.page(QLatin1String(c.expected_page)));
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  c.first_run_note ? QStringLiteral("First-time setup: choose your MIDI source "
                                                    "and organized library folders.")
                                   : QString());
    }
}

TEST_F(MainWindowTest, StartupOnADeferredPageLoadsItsRowsAfterwardsBehindTheOverlay) {
    configure({{"startup_page", "playback_queue"}});
    MainWindow& window = open_window();
    FakePage& queue = page("playback_queue");
    bool overlay_during_load = false;
    queue.on_load = [&] { overlay_during_load = overlay_visible(); };
    // Nothing has run the event loop since the window was built, so the load is still waiting
    // while its overlay is already up.
    EXPECT_EQ(queue.load_rows_calls, 0);
    EXPECT_TRUE(overlay_visible());
    EXPECT_EQ(window.loading_overlay()->message(), t("app.loading_data"));
    // The wait of 120 ms is well above the 50 ms a deferred load is held back, and it processes
    // events so that the timers can fire.
    let_deferred_loads_run();
    EXPECT_EQ(queue.load_rows_calls, 1);
    EXPECT_TRUE(overlay_during_load);
    EXPECT_FALSE(overlay_visible());
}

TEST_F(MainWindowTest, LeavingADeferredPageWithin50MsSkipsItsLoadUntilTheNextVisit) {
    configure();
    MainWindow& window = open_window();
    window.select_page_by_key(QStringLiteral("failed"));
    window.select_page_by_key(QStringLiteral("search"));
    // The search page offers no LoadRows, so it needs no overlay. The one raised for the failed
    // page must go down on leaving, not when the abandoned timer fires.
    EXPECT_FALSE(overlay_visible());
    let_deferred_loads_run();
    EXPECT_EQ(page("failed").load_rows_calls, 0);
    EXPECT_FALSE(overlay_visible());

    // A skipped load must not count as done: the rows are still unloaded, so this visit starts a
    // new one.
    window.select_page_by_key(QStringLiteral("failed"));
    let_deferred_loads_run();
    EXPECT_EQ(page("failed").load_rows_calls, 1);
    window.select_page_by_key(QStringLiteral("failed"));
    let_deferred_loads_run();
    EXPECT_EQ(page("failed").load_rows_calls, 1) << "loaded rows are not loaded again";
}

TEST_F(MainWindowTest, OverlappingDeferredLoadsNeverLoadAPageWithoutItsOverlay) {
    configure();
    MainWindow& window = open_window();
    bool overlay_during_load = false;
    page("hardware").on_load = [&] { overlay_during_load = overlay_visible(); };
    // The failures page's timer fires first, then the device page's.
    window.select_page_by_key(QStringLiteral("failed"));
    // The failed page's timer expires while hardware is in front. It must neither load the rows of
    // the page that was left nor hide the overlay that hardware is still waiting behind.
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    EXPECT_EQ(page("failed").load_rows_calls, 0);
    EXPECT_EQ(page("hardware").load_rows_calls, 1);
    EXPECT_TRUE(overlay_during_load);
    EXPECT_FALSE(overlay_visible());
}

TEST_F(MainWindowTest, TwoQuickVisitsLoadOnce) {
    configure();
    MainWindow& window = open_window();
    window.select_page_by_key(QStringLiteral("organized_library"));
    // The second visit comes before the first load has marked the rows as loaded, so a check made
    // just when a page is selected would let both loads through.
    window.select_page_by_key(QStringLiteral("organized_library"));
    let_deferred_loads_run();
    EXPECT_EQ(page("organized_library").load_rows_calls, 1);
}

TEST_F(MainWindowTest, AFailingDeferredLoadHidesTheOverlayAndIsTriedAgainAtTheNextVisit) {
    configure();
    MainWindow& window = open_window();
    page("hardware").fail_next_load = true;
    // Capturing has to begin before the load and is ended by GetCapturedStderr(). The warning is
    // searched for as a substring, so other output does not disturb the check.
    testing::internal::CaptureStderr();
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("WARNING: deferred page load failed: ValueError: rows could not be "
                            "read"),
              std::string::npos)
        << warnings;
    EXPECT_FALSE(overlay_visible());
    EXPECT_FALSE(page("hardware").rows_loaded_once());

    // Going through another page makes the next selection a new visit. The count then reaches 2:
    // the failed attempt plus the successful one.
    window.select_page_by_key(QStringLiteral("dashboard"));
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    EXPECT_EQ(page("hardware").load_rows_calls, 2);
    EXPECT_TRUE(page("hardware").rows_loaded_once());
}

// What a page starts in the window shows its failure on that page: its deferred load, and
// opening the file detail, which then leaves the page in front.
TEST_F(MainWindowTest, FailuresOfWhatAPageStartsShowOnThatPage) {
    configure();
    MainWindow& window = open_window();
    page("hardware").fail_next_load = true;
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    EXPECT_EQ(page("hardware").shown_failures,
              QStringList{QStringLiteral("ValueError: rows could not be read")});

    window.select_page_by_key(QStringLiteral("search"));
    // The empty path makes the detail page throw. The error has to reach the page that emitted the
    // signal, here search, and the stack must not have switched to the detail page.
    emit page("search").file_selected(QString());
    EXPECT_EQ(page("search").shown_failures, QStringList{QStringLiteral("ValueError: no file")});
    EXPECT_EQ(window.pages()->currentWidget(), window.page(QStringLiteral("search")));
}

TEST_F(MainWindowTest, ChangedSettingsReachOnlyThePagesWhoseKeysChanged) {
    struct Case {
        Json change;
        QStringList pages;
    };
    // Differs from the folders configure() saves, so each root set to it counts as a changed
    // value.
    const QString elsewhere = env_.work() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // Each case lists the pages that must hear of the change. An empty list means the window may
    // keep the new value but passes it to none of them.
    const std::vector<Case> cases{
        {{{"midi_source_root", ss(elsewhere)}},
         {"search", "hardware", "failed", "library_organizer"}},
        {{{"soundfont_path", "/sounds/piano.sf2"}}, {}},
        {{{"search_result_limit", 500}}, {"search"}},
        {{{"failed_result_limit", 50}}, {"failed"}},
        {{{"library_organizer_analysis_batch_size", 100}}, {"library_organizer"}},
        {{{"midi_archive_root", ss(elsewhere)}}, {"library_organizer"}},
        {{{"organized_library_output_root", ss(elsewhere)}},
         {"library_organizer", "organized_library", "playback_queue"}},
        {{{"floppy_img_output_root", ss(elsewhere)}}, {"floppy_creator", "img_viewer"}},
        {{{"theme", "light"}, {"startup_page", "search"}, {"show_splash", false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.dump());
        const Json before = configure();
        MainWindow& window = open_window();
        Json after = window.settings();
        after.update(c.change);
        // Sends the whole map, as the settings page does; the window has to work out by itself
        // which keys differ from what it held.
        emit window.page(QStringLiteral("settings"))->settings_changed(after);

        QStringList reached;
        // Walks the pages in stack order, so the expected lists above must be written in that
        // order too.
        for (const QStringView key : PAGE_KEYS) {
            FakePage& p = page(key.toLatin1().constData());
            if (p.received_settings.empty())
                continue;
            reached.append(key.toString());
            // A page is told once per change and receives the complete settings, not just the keys
            // that differ.
            ASSERT_EQ(p.received_settings.size(), 1u);
            EXPECT_EQ(p.received_settings[0], window.settings());
            EXPECT_EQ(p.settings(), window.settings());
        }
        EXPECT_EQ(reached, c.pages);
        // The detail page is not in PAGE_KEYS, so the loop above does not cover it.
        EXPECT_TRUE(detail().received_settings.empty());
        // The window must take over the soundfont path although a change to it reaches no page.
        EXPECT_EQ(window.settings()["soundfont_path"], after["soundfont_path"]);
    }
}

TEST_F(MainWindowTest, ASourceFolderChangeReloadsTheDevicePageAtItsNextVisit) {
    configure();
    MainWindow& window = open_window();
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    ASSERT_EQ(page("hardware").load_rows_calls, 1);

    Json after = window.settings();
    after["midi_source_root"] = ss(env_.work() + QStringLiteral("/organized"));
    // The new source folder makes the loaded rows outdated, but the change by itself loads
    // nothing. The page remembers that a reload is due and performs it after the next visit, which
    // raises the count from 1 to 2.
    window.on_settings_changed(after);
    EXPECT_EQ(page("hardware").load_rows_calls, 1) << "not while another page is shown";
    window.select_page_by_key(QStringLiteral("dashboard"));
    window.select_page_by_key(QStringLiteral("hardware"));
    let_deferred_loads_run();
    EXPECT_EQ(page("hardware").load_rows_calls, 2);
}

TEST_F(MainWindowTest, TheSetupSavedNoteFollowsTheSavedMapAndShowsOnce) {
    save_settings(Json::object()); // nothing chosen yet: first-run setup
    MainWindow& window = open_window();
    // Removes the note shown at startup, so any message seen later comes from a settings change.
    window.statusBar()->clearMessage();
    QDir().mkpath(env_.work() + QStringLiteral("/source"));
    QDir().mkpath(env_.work() + QStringLiteral("/organized"));
    Json form = window.settings();

    // The settings page sends what it saved; a save with one folder missing finishes nothing.
    form["midi_source_root"] = ss(env_.work() + QStringLiteral("/source"));
    const Json half = save_settings(form);
    // The saved map does not carry this key, yet the window must still report setup as required
    // while one folder is missing.
    ASSERT_FALSE(half.contains(FIRST_RUN_SETUP_REQUIRED_KEY));
    window.on_settings_changed(half);
    EXPECT_EQ(window.statusBar()->currentMessage(), QString());
    EXPECT_TRUE(is_first_run_setup_required(window.settings()));

    form["organized_library_output_root"] = ss(env_.work() + QStringLiteral("/organized"));
    // With both folders saved, setup goes from required to finished, and that step is what shows
    // the note.
    window.on_settings_changed(save_settings(form));
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "First-time setup saved. Vorlaquinte will open the Dashboard next time.");
    EXPECT_FALSE(is_first_run_setup_required(window.settings()));

    window.statusBar()->clearMessage();
    // An ordinary change after setup is finished must not bring the note back.
    form["search_result_limit"] = 300;
    window.on_settings_changed(save_settings(form));
    EXPECT_EQ(window.statusBar()->currentMessage(), QString());
}

TEST_F(MainWindowTest, AThemeChangeRestylesTheWindow) {
    configure();
    MainWindow& window = open_window();
    // configure() saves no theme, so this also pins dark as the default.
    EXPECT_EQ(window.styleSheet(), QString::fromLatin1(DARK_STYLESHEET));
    Json after = window.settings();
    after["theme"] = "light";
    window.on_settings_changed(after);
    EXPECT_EQ(window.styleSheet(), QString::fromLatin1(LIGHT_STYLESHEET));
}

TEST_F(MainWindowTest, ALanguageChangeRetranslatesTheSidebarAndEveryPageAndKeepsTheActiveMark) {
    const QByteArray english =
        test::read_file(QStringLiteral(VQ_PROGRAM_DIR) + QStringLiteral("/app/language/en.json"));
    configure();
    // Gives the test a program folder with its own language files: the full English texts and a
    // small German file with two entries. They must be in place before the window is opened.
    const QString program = env_.make_program_folder();
    test::write_file(program + QStringLiteral("/app/language/en.json"), english);
    test::write_file(program + QStringLiteral("/app/language/de.json"),
                     R"({"nav.search": "Suche", "nav.section.midi_player": "MIDI-Spieler"})");
    MainWindow& window = open_window();
    window.select_page_by_key(QStringLiteral("search"));

    Json after = window.settings();
    after["language"] = "de";
    window.on_settings_changed(after);
    // The language service is shared by the whole process, so English is restored for the tests
    // that follow.
    const auto restore_english = qScopeGuard([] { language_service().set_language("en"); });
    // The button is fetched after the change, because a pointer taken earlier might not survive
    // the relabelling of the sidebar.
    QPushButton* search = window.navigation()->button(QStringLiteral("search"));
    EXPECT_EQ(search->text(), navigation_button_text(QStringLiteral("Suche")));
    EXPECT_TRUE(search->property("active").toBool());
    EXPECT_EQ(window.navigation()->active_page_key(), QStringLiteral("search"));
    // This list includes the file detail page. A count of exactly 1 catches pages that were
    // skipped as well as pages translated twice.
    for (PageWidget* p : window.all_pages())
        EXPECT_EQ(static_cast<FakePage*>(p)->retranslate_calls, 1);
}

TEST_F(MainWindowTest, PageChangesReloadTheAffectedPages) {
    struct Counts {
        int review_queue_loads, floppy_loads, playback_loads, queue_status, dashboard_refreshes;
        // Compares the five counts field by field, so an unwanted reload of another page fails
        // just like a missing one.
        bool operator==(const Counts&) const = default;
    };
    struct Case {
        const char* sender;
        // Signals are ordinary member functions, so a table can hold pointers to them and one loop
        // can emit them all.
        void (PageWidget::*signal)();
        Counts expected;
    };
    // A review change loads the review queue and refreshes the dashboard. A basket change loads
    // the floppy page alone. A playback change loads the playback queue, updates the queue status
    // in the organized library and refreshes the dashboard.
    const Counts review{1, 0, 0, 0, 1};
    const Counts basket{0, 1, 0, 0, 0};
    const Counts playback{0, 0, 1, 1, 1};
    for (const Case& c : {Case{"search", &PageWidget::queue_changed, review},
                          Case{"hardware", &PageWidget::queue_changed, review},
                          Case{"failed", &PageWidget::queue_changed, review},
                          Case{"review_queue", &PageWidget::queue_changed, review},
                          Case{"review_queue", &PageWidget::basket_changed, basket},
                          Case{"organized_library", &PageWidget::basket_changed, basket},
                          Case{"organized_library", &PageWidget::queue_changed, playback},
                          Case{"playback_queue", &PageWidget::queue_changed, playback},
                          Case{nullptr, &PageWidget::review_queue_changed, review}}) {
        SCOPED_TRACE(c.sender ? c.sender : "file detail");
        // Each case gets a new window, so its counts are not mixed with those of the case before.
        configure();
        open_window();
        PageWidget* sender = c.sender ? &page(c.sender) : &detail();
        (sender->*c.signal)();
        // The counts are read without running the event loop: these reloads happen at once, even
        // though a visit to playback_queue would defer its load.
        EXPECT_EQ(
            (Counts{page("review_queue").load_rows_calls, page("floppy_creator").load_rows_calls,
                    page("playback_queue").load_rows_calls,
                    page("organized_library").queue_status_calls, page("dashboard").refresh_calls}),
            c.expected);
    }
}

TEST_F(MainWindowTest, TheFileDetailPageReturnsToThePageThatOpenedIt) {
    configure();
    MainWindow& window = open_window();
    window.select_page_by_key(QStringLiteral("search"));
    emit page("search").file_selected(QStringLiteral("/music/a.mid"));
    EXPECT_EQ(window.pages()->currentWidget(), window.file_detail_page());
    // The detail page does not become the current key. The page that opened it keeps the key and
    // the sidebar mark, which tells the window where to return.
    EXPECT_EQ(window.current_page_key(), "search");
    EXPECT_TRUE(window.navigation()->button(QStringLiteral("search"))->property("active").toBool());
    emit detail().close_requested();
    EXPECT_EQ(window.pages()->currentWidget(), window.page(QStringLiteral("search")));

    window.select_page_by_key(QStringLiteral("playback_queue"));
    // Files from the playback queue are opened through load_physical_file_by_path(), those from
    // search through load_file_by_path(); the prefixes in the final list prove it.
    emit page("playback_queue").file_selected(QStringLiteral("/library/b.kar"));
    EXPECT_EQ(window.previous_page_key(), "playback_queue");
    emit detail().close_requested();
    EXPECT_EQ(window.current_page_key(), "playback_queue");
    EXPECT_EQ(detail().loaded_paths, QStringList({"/music/a.mid", "physical:/library/b.kar"}));
}

TEST_F(MainWindowTest, DashboardNavigationIgnoresUnknownKeys) {
    configure();
    MainWindow& window = open_window();
    emit page("dashboard").navigate_requested(QStringLiteral("review_queue"));
    EXPECT_EQ(window.current_page_key(), "review_queue");
    // An unknown key must leave the current page where it is rather than fall back to the
    // dashboard.
    emit page("dashboard").navigate_requested(QStringLiteral("nowhere"));
    EXPECT_EQ(window.current_page_key(), "review_queue");
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileTheOrganizerIsBusyAndOtherwiseStopsThePlayer) {
    const QString bin = env_.work() + QStringLiteral("/bin");
    // Takes the place of the synthesizer. Because of exec, the sleeping process keeps the process
    // id the player started, so stopping that id leaves no child behind. The absolute paths are
    // needed since PATH is reduced to this one folder below.
    test::write_script(bin + QStringLiteral("/fluidsynth"), "#!/bin/sh\nexec /bin/sleep 30\n");
    const QString soundfont =
        test::write_file(env_.work() + QStringLiteral("/piano.sf2"), test::soundfont_stand_in());
    const QString song =
        test::write_file(env_.work() + QStringLiteral("/song.mid"), test::minute_of_notes());
    configure({{"soundfont_path", ss(soundfont)}});
    test::ScopedEnv path("PATH", bin.toUtf8());
    MainWindow& window = open_window();
    window.show();
    ASSERT_TRUE(midi_player().play(song).success);
    // Taken while the process runs, because QProcess reports 0 once it has ended.
    const qint64 synthesizer = midi_player().process()->processId();

    test::DialogRecorder dialogs;
    page("library_organizer").busy = true;
    // close() returns false when the window rejects the close event, and the window then stays
    // open.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(midi_player().is_process_running()) << "a refused close leaves playback alone";
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "warning");
    EXPECT_EQ(dialogs.shown[0].title, t("app.close_blocked.title"));
    EXPECT_EQ(dialogs.shown[0].text, t("app.close_blocked.library_organizer_busy"));

    page("library_organizer").busy = false;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Still the single warning from the refused attempt; the successful close asks nothing.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(midi_player().is_process_running());
    // Checks the operating system's view too, not just the state the player reports.
    EXPECT_TRUE(test::process_gone(synthesizer));
}

} // namespace
} // namespace vq
