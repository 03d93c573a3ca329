/*
 * Declares the pages of the main window as data and supplies a factory function for them. A row of
 * PAGE_ENTRIES ties a page key to its factory, the signals it emits, the changes and settings it
 * follows, and the text keys it uses. NAVIGATION_ENTRIES refers to those rows by key, and
 * window_pages() hands both tables to the window together with the default page and the setup
 * page. The factories share one signature and reach the database through database_manager(); work
 * that belongs to another service goes into a widget as a callable, so the widget calls back into
 * this code.
 */
#include "app/gui/assembly/page_registry.h"

#include "app/database/database_manager.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/gui/assembly/copy_hooks.h"
#include "app/gui/dashboard/dashboard_widget.h"
#include "app/gui/floppy/floppy_creator_widget.h"
#include "app/gui/floppy/img_viewer_widget.h"
#include "app/gui/library/organized_library_widget.h"
#include "app/gui/library/playback_queue_widget.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/source/failed_files_widget.h"
#include "app/gui/source/file_detail_widget.h"
#include "app/gui/source/hardware_widget.h"
#include "app/gui/source/review_queue_basket.h"
#include "app/gui/source/review_queue_widget.h"
#include "app/gui/source/search_widget.h"
#include "app/organizer/source_archive.h"
#include "app/shell/settings_keys.h"

namespace vq {

namespace {

using Offer = PageWidget::Offer;
using enum PageSignal;

// Both parameters stay unnamed because this page needs neither, yet they must remain so that the
// function fits the same factory slot as the others. Like the other factories it returns a widget
// without a parent, so whoever calls it has to take ownership.
PageWidget* create_dashboard_page(const PageEntry&, const Json&) {
    return new DashboardWidget(database_manager());
}

PageWidget* create_settings_page(const PageEntry&, const Json& settings) {
    return new SettingsMaintenanceWidget(settings, database_manager());
}

PageWidget* create_search_page(const PageEntry&, const Json& settings) {
    // The lambda captures nothing and asks database_manager() again when it is called, so it holds
    // no reference from the time the page was built.
    return new SearchWidget(settings, database_manager(), [](const QString& source_path) {
        return find_archived_source_action_for_source_path(database_manager(), source_path);
    });
}

PageWidget* create_hardware_page(const PageEntry&, const Json& settings) {
    return new HardwareWidget(settings, database_manager());
}

PageWidget* create_failed_page(const PageEntry&, const Json& settings) {
    return new FailedFilesWidget(settings, database_manager());
}

PageWidget* create_review_queue_page(const PageEntry&, const Json& settings) {
    // The widget supplies the record ids when it calls, and gets the result of the hand-over back
    // as the return value.
    return new ReviewQueueWidget(settings, database_manager(), [](const QStringList& record_ids) {
        return hand_review_queue_records_to_floppy_basket(database_manager(), record_ids);
    });
}

PageWidget* create_file_detail_page(const PageEntry&, const Json&) {
    return new FileDetailWidget(database_manager());
}

// Here the database manager comes before the settings, the reverse of the other constructors that
// take both.
PageWidget* create_floppy_creator_page(const PageEntry&, const Json& settings) {
    return new FloppyCreatorWidget(database_manager(), settings);
}

PageWidget* create_img_viewer_page(const PageEntry&, const Json& settings) {
    return new ImgViewerWidget(settings);
}

// The floppy basket is handed in once its engine is part of the application.
FloppyBasketAddCounts add_to_floppy_basket(const std::vector<OrganizedLibraryFile>& records) {
    // The service object is a temporary that is gone after this statement; the summary is kept in
    // a local because its counts are read below.
    const FloppyBasketAddSummary added =
        FloppyBasketService(database_manager()).add_organized_files_to_floppy_basket(records);
    // These values fill FloppyBasketAddCounts by position, so a field added to or moved in that
    // struct needs the same change here.
    return {added.processed_count, added.added_count, added.already_existing_count,
            added.failed_count, added.active_basket_count};
}

PageWidget* create_organized_library_page(const PageEntry&, const Json& settings) {
    return new OrganizedLibraryWidget(settings, add_to_floppy_basket);
}

PageWidget* create_playback_queue_page(const PageEntry&, const Json& settings) {
    return new PlaybackQueueWidget(settings);
}

PageWidget* create_library_organizer_page(const PageEntry&, const Json& settings) {
    // What the widget receives is a maker of hooks, not a hook: calling it builds one with the
    // database manager of that moment.
    return new LibraryOrganizerWidget(settings, database_manager(), [] {
        return make_genre_cache_after_copy_hook(database_manager());
    });
}

// Every change the dashboard counts.
constexpr std::initializer_list<ChangeFollower> DASHBOARD_FOLLOWS{
    {PageChange::ReviewQueue, Offer::Refresh},
    {PageChange::PlaybackQueue, Offer::Refresh},
};

} // namespace

// Row order is the order of construction and of the stack, and the first eleven rows must match
// PAGE_KEYS in the header, so moving a row means moving its key there too. Another row also needs
// the array size changed here and in the header. The third column from the end links a change to
// what the page does about it: PageChange::PlaybackQueue, for example, stands in three rows, with
// Refresh for the dashboard, RefreshPlaybackQueueStatus for organized_library and LoadRows for
// playback_queue.
const std::array<PageEntry, 12> PAGE_ENTRIES{{
    {u"dashboard",
     "DashboardWidget",
     "nav.dashboard",
     false,
     create_dashboard_page,
     NavigateRequested,
     DASHBOARD_FOLLOWS,
     {},
     nullptr},
    {u"search",
     "SearchWidget",
     "search.title",
     true,
     create_search_page,
     FileSelected | ReviewQueueEdited,
     {},
     {SEARCH_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"hardware",
     "HardwareWidget",
     "hardware.title",
     true,
     create_hardware_page,
     FileSelected | ReviewQueueEdited,
     {},
     {HARDWARE_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"failed",
     "FailedFilesWidget",
     "failed.title",
     true,
     create_failed_page,
     FileSelected | ReviewQueueEdited,
     {},
     {FAILED_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"review_queue",
     "ReviewQueueWidget",
     "review_queue.title",
     true,
     create_review_queue_page,
     FileSelected | ReviewQueueEdited | BasketChanged,
     {{PageChange::ReviewQueue, Offer::LoadRows}},
     {},
     nullptr},
    {u"library_organizer",
     "LibraryOrganizerWidget",
     "library_organizer.title",
     true,
     create_library_organizer_page,
     {},
     {},
     {ANALYSIS_BATCH_SIZE_KEY, MIDI_SOURCE_ROOT_KEY, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY,
      MIDI_ARCHIVE_ROOT_KEY},
     "app.close_blocked.library_organizer_busy"},
    {u"organized_library",
     "OrganizedLibraryWidget",
     "organized_library.title",
     true,
     create_organized_library_page,
     OrganizedFileSelected | PlaybackQueueEdited | BasketChanged,
     {{PageChange::PlaybackQueue, Offer::RefreshPlaybackQueueStatus}},
     {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY},
     nullptr},
    {u"playback_queue",
     "PlaybackQueueWidget",
     "playback_queue.title",
     true,
     create_playback_queue_page,
     OrganizedFileSelected | PlaybackQueueEdited,
     {{PageChange::PlaybackQueue, Offer::LoadRows}},
     {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY},
     nullptr},
    {u"floppy_creator",
     "FloppyCreatorWidget",
     "floppy_creator.title",
     true,
     create_floppy_creator_page,
     {},
     {{PageChange::FloppyBasket, Offer::LoadRows}},
     {GENERATED_FILES_ROOT_KEY, FLOPPY_IMG_OUTPUT_ROOT_KEY},
     nullptr},
    {u"img_viewer",
     "ImgViewerWidget",
     "img_viewer.title",
     true,
     create_img_viewer_page,
     {},
     {},
     {GENERATED_FILES_ROOT_KEY, FLOPPY_IMG_OUTPUT_ROOT_KEY},
     nullptr},
    {u"settings",
     "SettingsMaintenanceWidget",
     "settings.title",
     true,
     create_settings_page,
     SettingsChanged,
     {},
     {},
     "app.close_blocked.maintenance_busy"},
    {u"",
     "FileDetailWidget",
     "file_detail.title",
     false,
     create_file_detail_page,
     ReviewQueueChanged | CloseRequested,
     {},
     {},
     nullptr},
}};

// Sidebar order is independent of stack order: review_queue is third here but fifth in
// PAGE_ENTRIES, and the key joins the two. Rows of one section stand next to each other, and
// settings has a null section because it belongs to none. The file detail page has an empty key
// and therefore no row.
const std::array<NavigationEntry, 11> NAVIGATION_ENTRIES{{
    {"nav.section.archive_management", u"dashboard", U'\U0001F3E0'},
    {"nav.section.archive_management", u"search", U'\U0001F50E'},
    {"nav.section.archive_management", u"review_queue", U'\U00002705'},
    {"nav.section.archive_management", u"library_organizer", U'\U0001F9E0'},
    {"nav.section.archive_management", u"failed", U'\U000026A0'},
    {"nav.section.archive_management", u"hardware", U'\U0001F3B9'},
    {"nav.section.midi_player", u"organized_library", U'\U0001F3BC'},
    {"nav.section.midi_player", u"playback_queue", U'\U0001F3A7'},
    {"nav.section.floppy_disc_images", u"floppy_creator", U'\U0001F4BE'},
    {"nav.section.floppy_disc_images", u"img_viewer", U'\U0001F5C2'},
    {nullptr, u"settings", U'\U00002699'},
}};

// Both keys are plain text that must equal a key in PAGE_ENTRIES. The compiler does not check
// this, so renaming a page means changing both tables, PAGE_KEYS and this line together.
WindowPages window_pages() {
    return {PAGE_ENTRIES, NAVIGATION_ENTRIES, u"dashboard", u"settings"};
}

} // namespace vq
