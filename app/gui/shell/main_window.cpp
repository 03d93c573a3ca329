/*
 * Builds the window from a table of page entries and carries events between the pages, which do
 * not know each other. Page i in all_pages_ belongs to entry i in entries_, and the table says
 * which signals a page sends, which changes it follows and which settings concern it. Navigation
 * shows a page at once and puts its first load on a timer, with a serial number to discard loads
 * that were overtaken. Applied settings are compared with the window's previous map, so that only
 * the concerned pages are told. Closing asks the busy pages before anything is stopped.
 */
#include "app/gui/shell/main_window.h"

#include "app/core/guard.h"
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/core/worker_thread.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/shell/interface_language.h"
#include "app/gui/shell/navigation_sidebar.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/shell/startup_profile.h"
#include "app/gui/shell/window_placement.h"
#include "app/gui/theme/theme.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace vq {

namespace {

// The pause gives the event loop time to paint the chosen page and its overlay before load_rows()
// is called on the same thread.
constexpr int DEFERRED_LOAD_DELAY_MS = 50;
constexpr int STATUS_NOTE_MS = 10000;

const char* const FIRST_RUN_NOTE =
    "First-time setup: choose your MIDI source and organized library folders.";
const char* const SETUP_SAVED_NOTE =
    "First-time setup saved. Vorlaquinte will open the Dashboard next time.";

// The order in which the pages that follow one change are told: the pages that hold the changed
// rows reload before the pages that show what those rows add up to.
constexpr std::array<PageWidget::Offer, 3> FOLLOW_ORDER{
    PageWidget::Offer::LoadRows, PageWidget::Offer::RefreshPlaybackQueueStatus,
    PageWidget::Offer::Refresh};

// Calls one operation on a page, if the page offers it. Values of Offer that are not follow
// operations, such as Busy, do nothing here.
void call_follow_operation(PageWidget* page, PageWidget::Offer operation) {
    if (!page->offers(operation))
        return;
    switch (operation) {
    case PageWidget::Offer::LoadRows:
        page->load_rows();
        break;
    case PageWidget::Offer::RefreshPlaybackQueueStatus:
        page->refresh_playback_queue_status();
        break;
    case PageWidget::Offer::Refresh:
        page->refresh();
        break;
    default:
        break;
    }
}

// Keys whose values differ; a key missing from one map has no value there.
QSet<QString> changed_setting_keys(const Json& before, const Json& after) {
    QSet<QString> changed;
    auto compare = [&changed](const Json& one, const Json& other) {
        for (auto it = one.begin(); it != one.end(); ++it) {
            const auto match = other.find(it.key());
            if (match == other.end() || *match != it.value())
                changed.insert(qs(it.key()));
        }
    };
    // One pass alone would miss keys that exist only in the other map. From {theme: dark, a: 1} to
    // {theme: light, b: 2}, the first pass finds theme and a, the second theme and b; the set
    // keeps theme once.
    compare(before, after);
    compare(after, before);
    return changed;
}

// A saved map carries no first_run_setup_required; without it the window would take any save for
// completed setup. It gets the flag a fresh load of the same file would give it.
Json with_first_run_flag(Json settings) {
    // A flag that is already there is kept. Otherwise a missing completed flag counts as true, so
    // the required folders decide; a completed flag of false means setup is required whatever the
    // folders are.
    if (!has_setting(settings, FIRST_RUN_SETUP_REQUIRED_KEY)) {
        const bool complete = setting_bool(settings, SETUP_COMPLETED_KEY, true) &&
                              has_minimum_required_setup_paths(settings);
        set_setting_bool(settings, FIRST_RUN_SETUP_REQUIRED_KEY, !complete);
    }
    return settings;
}

void select_language_of(const Json& settings) {
    select_interface_language(setting_text(settings, LANGUAGE_KEY));
}

} // namespace

MainWindow::MainWindow(const WindowPages& pages)
    : entries_(pages.pages.begin(), pages.pages.end()),
      navigation_entries_(pages.navigation.begin(), pages.navigation.end()),
      default_page_key_(pages.default_page_key.toString()),
      setup_page_key_(pages.setup_page_key.toString()), current_page_key_(default_page_key_),
      previous_page_key_(default_page_key_) {
    const auto construction_start = StartupClock::now();
    // The settings come first because the language, the pages, the start page and the style sheet
    // all read them. The language follows at once, before the first text is fetched with t().
    settings_ = load_settings();
    select_language_of(settings_);
    setWindowTitle(t(QStringLiteral("app.title")));
    const QString icon_path = path_join(program_data_folder(), QStringLiteral("app-icon.png"));
    if (QFileInfo::exists(icon_path))
        setWindowIcon(QIcon(icon_path));
    size_and_place();

    navigation_ =
        new NavigationSidebar([this](const QString& key) { select_page_by_key(key); }, this);
    pages_ = new QStackedWidget(this);
    // The overlay is only a child of the stack and not added to it as a page, so it can lie over
    // whichever page is current.
    loading_overlay_ = new LoadingOverlayWidget(pages_);

    // The start page can only be chosen once the pages, the sidebar and the overlay exist, as
    // select_page_by_key() uses all three.
    build_pages();
    fill_navigation();
    select_startup_page();

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(navigation_);
    row->addWidget(pages_, 1);
    outer->addLayout(row);
    setCentralWidget(central);

    apply_stylesheet();
    log_startup_profile(QStringLiteral("construct MainWindow total"), construction_start);
}

MainWindow::~MainWindow() = default;

// Without a screen there is no area to fit into, so the window falls back to a fixed size and
// leaves its position alone.
void MainWindow::size_and_place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        setMinimumSize(1024, 720);
        resize(1320, 820);
        return;
    }
    place_on_screen_area(screen->availableGeometry());
}

void MainWindow::place_on_screen_area(const QRect& available) {
    // The platform window knows the frame's extent, where the platform tells it before the
    // window is first shown.
    create();
    // The difference is what the frame adds around the content: a frame of 1016 x 759 around a
    // content of 1000 x 720 gives 16 x 39.
    const WindowPlacement placement =
        window_placement_for(available, frameGeometry().size() - size());
    // In Qt, resize() sets the size without the frame, while move() places the frame's corner,
    // which is why the placement holds a content size and a frame position.
    setMinimumSize(placement.minimum);
    resize(placement.size);
    move(placement.frame_position);
}

// Creates every page in the order of the entries and files it by kind. Pushing each one to
// all_pages_ keeps the indexes of both lists equal, which the loops over entries_ below rely on.
void MainWindow::build_pages() {
    for (const PageEntry& entry : entries_) {
        PageWidget* page =
            profiled_startup_step(QStringLiteral("construct ") + QLatin1String(entry.class_name),
                                  [&] { return entry.create(entry, settings_); });
        // Owned by the window at once: should a later page fail to build, the window's base
        // destructor takes the pages already built with it (their timers with them).
        pages_->addWidget(page);
        all_pages_.push_back(page);
        // The page without a key is the file detail. It is kept out of pages_by_key_, so it cannot
        // be reached by navigation, only through show_file_detail().
        if (entry.key.isEmpty()) {
            file_detail_ = page;
        } else {
            navigable_pages_.push_back(page);
            pages_by_key_.insert(entry.key.toString(), page);
        }
    }
    // Connecting waits until all pages are built, so no slot of the window can run while
    // file_detail_ or a later page is still missing.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        connect_page(entries_[i], all_pages_[i]);
}

// Connects just the signals that the entry declares. Two signals have two meanings each, and the
// flag decides between them: file_selected opens either kind of file detail, and queue_changed
// stands for the review queue or the playback queue.
void MainWindow::connect_page(const PageEntry& entry, PageWidget* page) {
    const PageSignals emits = entry.emits;
    // What a page's signal starts here belongs to the page's action: a failure shows on it.
    const FailureReporter report = page->action_failure_reporter();
    // This helper is used only within connect_page(), so it may hold the reporter by reference.
    // The inner lambda lives as long as the connection and therefore takes the change by value.
    auto change_slot = [this, &report](const char* what, PageChange change) {
        return guard(
            what, [this, change] { follow_change(change); }, report);
    };
    if (emits.testFlag(PageSignal::SettingsChanged))
        connect(page, &PageWidget::settings_changed, this,
                guard(
                    "settings change", [this](const Json& s) { on_settings_changed(s); }, report));
    if (emits.testFlag(PageSignal::NavigateRequested))
        connect(page, &PageWidget::navigate_requested, this,
                guard(
                    "page navigation", [this](const QString& key) { select_page_by_key(key); },
                    report));
    if (emits.testFlag(PageSignal::FileSelected))
        connect(page, &PageWidget::file_selected, this,
                guard(
                    "open file detail", [this](const QString& path) { open_file_detail(path); },
                    report));
    if (emits.testFlag(PageSignal::OrganizedFileSelected))
        connect(page, &PageWidget::file_selected, this,
                guard(
                    "open file detail",
                    [this](const QString& path) { open_organized_file_detail(path); }, report));
    if (emits.testFlag(PageSignal::ReviewQueueEdited))
        connect(page, &PageWidget::queue_changed, this,
                change_slot("review queue change", PageChange::ReviewQueue));
    if (emits.testFlag(PageSignal::PlaybackQueueEdited))
        connect(page, &PageWidget::queue_changed, this,
                change_slot("playback queue change", PageChange::PlaybackQueue));
    if (emits.testFlag(PageSignal::BasketChanged))
        connect(page, &PageWidget::basket_changed, this,
                change_slot("floppy basket change", PageChange::FloppyBasket));
    if (emits.testFlag(PageSignal::ReviewQueueChanged))
        connect(page, &PageWidget::review_queue_changed, this,
                change_slot("review queue change", PageChange::ReviewQueue));
    if (emits.testFlag(PageSignal::CloseRequested))
        connect(page, &PageWidget::close_requested, this,
                guard(
                    "close file detail", [this] { close_file_detail(); }, report));
}

// Turns the flat list of entries into sections and bottom buttons, with texts in the current
// language. Entries titled A, A, B and one without a title give section A with two buttons,
// section B with one, and one bottom button.
void MainWindow::fill_navigation() {
    auto button_of = [](const NavigationEntry& entry) {
        const QString key = QStringLiteral("nav.") + entry.key.toString();
        return NavigationButton{entry.key.toString(), entry.icon, t(key),
                                t(key + QStringLiteral(".tooltip"))};
    };
    std::vector<NavigationSection> sections;
    std::vector<NavigationButton> bottom;
    const char* current_section = nullptr;
    for (const NavigationEntry& entry : navigation_entries_) {
        // An entry without a title goes to the bottom and does not end the open section: A, none,
        // A still gives one section with two buttons.
        if (!entry.section_title_key) {
            bottom.push_back(button_of(entry));
            continue;
        }
        // The titles are compared as text, not as pointers, and only with the section before. A
        // title that returns after another one starts a new section.
        if (!current_section || qstrcmp(current_section, entry.section_title_key) != 0) {
            current_section = entry.section_title_key;
            sections.push_back({t(QLatin1String(current_section)), {}});
        }
        sections.back().buttons.push_back(button_of(entry));
    }
    navigation_->set_sections(sections, bottom);
}

void MainWindow::select_startup_page() {
    if (is_first_run_setup_required(settings_)) {
        statusBar()->showMessage(QLatin1String(FIRST_RUN_NOTE), STATUS_NOTE_MS);
        select_page_by_key(setup_page_key_);
        return;
    }
    const QString key = setting_text(settings_, STARTUP_PAGE_KEY);
    // A stored key may name no page, for instance when the setting is empty; the default page
    // opens then.
    select_page_by_key(is_page_key(key) ? key : default_page_key_);
}

// Places the focus at the first showing only, so hiding and showing the window again does not take
// it from where the user left it.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (focus_placed_)
        return;
    focus_placed_ = true;
    // Left to Qt, the focus would go to the first widget in the chain, which may show no sign of
    // it (a page's scroll area); the button of the open page is always in sight.
    if (QPushButton* button = navigation_->button(current_page_key_))
        button->setFocus(Qt::OtherFocusReason);
}

// Makes a page current in the stack and in the sidebar and sees to its first load. An unknown key
// changes nothing, not even the overlay or the serial number.
void MainWindow::select_page_by_key(const QString& page_key) {
    PageWidget* target = page(page_key);
    if (!target)
        return;
    current_page_key_ = page_key;
    const bool needs_first_load = target->needs_first_load();
    pages_->setCurrentWidget(target);
    navigation_->set_active_page(page_key);

    // Each navigation owns the overlay: it shows it for its own load or hides what an earlier,
    // still pending load showed.
    const quint64 serial = ++navigation_serial_;
    if (!needs_first_load) {
        loading_overlay_->hide_loading();
        return;
    }
    loading_overlay_->show_loading(t(QStringLiteral("app.loading_data")));
    // The timer takes key and serial by value, as they were at this navigation. A failing load is
    // reported on the target page, not on the page that was left.
    QTimer::singleShot(DEFERRED_LOAD_DELAY_MS, this,
                       guard(
                           "deferred page load",
                           [this, page_key, serial] { run_deferred_load(page_key, serial); },
                           target->action_failure_reporter()));
}

// Runs when the delay is over. Say navigation 5 opens a page that needs loading and navigation 6
// follows within 50 ms: the timer of 5 finds 6 and returns, without loading and without touching
// the overlay, which belongs to 6 by then.
void MainWindow::run_deferred_load(const QString& page_key, quint64 navigation_serial) {
    // A later navigation has moved on (or come back and scheduled its own load).
    if (navigation_serial != navigation_serial_)
        return;
    // The overlay is hidden however the load ends, also when load_rows() throws. The guard stands
    // after the serial check, so an overtaken timer cannot hide the overlay of a newer load.
    const auto hide_overlay = qScopeGuard([this] { loading_overlay_->hide_loading(); });
    // The page exists: select_page_by_key() found it under this key before it set the timer.
    page(page_key)->load_rows();
}

void MainWindow::open_file_detail(const QString& path) {
    show_file_detail(path, false);
}

void MainWindow::open_organized_file_detail(const QString& path) {
    show_file_detail(path, true);
}

// Remembers the page to return to, then loads and shows the detail. current_page_key_ stays on the
// page underneath, so opening a second file from the detail does not lose the way back.
void MainWindow::show_file_detail(const QString& path, bool physical) {
    previous_page_key_ = current_page_key_;
    if (physical)
        file_detail_->load_physical_file_by_path(path);
    else
        file_detail_->load_file_by_path(path);
    // Comes after the load, so if loading throws, the page the user came from stays on screen and
    // can show the failure.
    pages_->setCurrentWidget(file_detail_);
}

// Returns through normal navigation, so the sidebar's mark and the overlay are brought up to date
// as well.
void MainWindow::close_file_detail() {
    select_page_by_key(is_page_key(previous_page_key_) ? previous_page_key_ : default_page_key_);
}

// This and the two methods below start the same round as the matching signals of the pages.
void MainWindow::handle_review_queue_changed() {
    follow_change(PageChange::ReviewQueue);
}

void MainWindow::handle_floppy_basket_changed() {
    follow_change(PageChange::FloppyBasket);
}

void MainWindow::handle_playback_queue_changed() {
    follow_change(PageChange::PlaybackQueue);
}

// Tells the followers of a change, one operation at a time over all pages. If the first entry
// follows with Refresh and the last with LoadRows, the last page still goes first. A follower with
// an operation outside FOLLOW_ORDER is not called.
void MainWindow::follow_change(PageChange change) {
    for (const PageWidget::Offer operation : FOLLOW_ORDER)
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (const ChangeFollower& follower : entries_[i].follows)
                if (follower.change == change && follower.operation == operation)
                    call_follow_operation(all_pages_[i], operation);
}

// Takes over an applied map. The old map is copied first, because both the changed keys and the
// end of first-time setup come from comparing old with new.
void MainWindow::on_settings_changed(const Json& settings) {
    const Json previous = settings_;
    settings_ = with_first_run_flag(settings);
    const bool setup_was_required = is_first_run_setup_required(previous);
    const bool setup_now_done = !is_first_run_setup_required(settings_);
    const QSet<QString> changed = changed_setting_keys(previous, settings_);

    const bool language_changed = changed.contains(QLatin1String(LANGUAGE_KEY));
    // The language is switched before the pages get their settings, so texts they fetch while
    // updating are already in the new one. The general retranslation follows after the routing.
    if (language_changed)
        select_language_of(settings_);
    if (changed.contains(QLatin1String(THEME_KEY)))
        apply_stylesheet();
    route_settings(changed);
    if (language_changed)
        retranslate_ui();
    // The note appears only at the step from required to done, not at later saves.
    if (setup_was_required && setup_now_done)
        statusBar()->showMessage(QLatin1String(SETUP_SAVED_NOTE), STATUS_NOTE_MS);
}

// A page is told when at least one of the keys in its entry changed, and then gets the whole map.
// A page whose entry lists no keys is not told here.
void MainWindow::route_settings(const QSet<QString>& changed_keys) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& keys = entries_[i].settings_keys;
        const bool concerned = std::any_of(keys.begin(), keys.end(), [&](const char* key) {
            return changed_keys.contains(QLatin1String(key));
        });
        if (concerned)
            apply_settings_to_page(all_pages_[i], settings_);
    }
}

void MainWindow::apply_settings_to_page(PageWidget* page, const Json& settings) {
    page->update_settings(settings);
}

void MainWindow::retranslate_ui() {
    setWindowTitle(t(QStringLiteral("app.title")));
    // The sidebar gets newly made buttons with the new texts, so the open page has to be marked
    // again afterwards.
    fill_navigation();
    navigation_->set_active_page(current_page_key_);
    for (PageWidget* page : all_pages_)
        page->retranslate_ui();
}

void MainWindow::apply_stylesheet() {
    // A style sheet set on the window also applies to its child widgets, so the pages need no call
    // of their own when the theme changes.
    setStyleSheet(get_stylesheet(setting_text(settings_, THEME_KEY)));
}

// Decides on closing in three rounds: refuse for work that cannot be stopped, ask about work that
// can, and only then stop it. Any refusal leaves the event ignored and all work running.
void MainWindow::closeEvent(QCloseEvent* event) {
    const QString title = t(QStringLiteral("app.close_blocked.title"));
    // Work that cannot be stopped refuses the close before any question is asked.
    std::vector<PageWidget*> to_stop;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const char* blocked_text_key = entries_[i].close_blocked_text_key;
        PageWidget* page = all_pages_[i];
        // A page can hold up the close only if its entry has a text for it, it offers Busy and it
        // is busy right now.
        if (!blocked_text_key || !page->offers(PageWidget::Offer::Busy) || !page->is_busy())
            continue;
        // An empty question means that the page's work cannot be stopped on request; it leads to
        // the warning below.
        if (!page->stop_busy_work_question().isEmpty()) {
            to_stop.push_back(page);
            continue;
        }
        dialog_provider().show_warning(this, title, t(QLatin1String(blocked_text_key)));
        event->ignore();
        return;
    }
    // All questions come before the first stop. With two busy pages, Yes to the first and No to
    // the second leaves both running.
    for (PageWidget* page : to_stop) {
        if (!dialog_provider().ask_yes_no(this, title, page->stop_busy_work_question())) {
            event->ignore();
            return;
        }
    }
    for (PageWidget* page : to_stop)
        page->stop_busy_work();
    // A failing stop must not keep the window open.
    guarded("stop the player at close", [] { midi_player().stop(); });
    // A running ingest is interrupted, rolled back and waited for before the process ends.
    stop_running_worker_threads();
    event->accept();
}

} // namespace vq
