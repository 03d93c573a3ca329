#include "app/gui/assembly/page_registry.h"

#include "app/database/database_manager.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/settings/settings_maintenance_widget.h"
#include "app/gui/shell/placeholder_page.h"
#include "app/shell/settings_keys.h"

namespace vq {

namespace {

using Offer = PageWidget::Offer;
using enum PageSignal;

PageWidget* create_settings_page(const PageEntry&, const Json& settings) {
    return new SettingsMaintenanceWidget(settings);
}

PageWidget* create_library_organizer_page(const PageEntry&, const Json& settings) {
    return new LibraryOrganizerWidget(settings, database_manager());
}

// Every change the dashboard counts.
constexpr std::initializer_list<ChangeFollower> DASHBOARD_FOLLOWS{
    {PageChange::ReviewQueue, Offer::Refresh},
    {PageChange::PlaybackQueue, Offer::Refresh},
};

} // namespace

PageWidget* create_title_page(const PageEntry& entry, const Json& settings) {
    std::optional<Json> own_settings;
    if (entry.built_with_settings)
        own_settings = settings;
    return new PlaceholderPage(entry.title_key, std::move(own_settings));
}

const std::array<PageEntry, 12> PAGE_ENTRIES{{
    {u"dashboard",
     "DashboardWidget",
     "nav.dashboard",
     false,
     create_title_page,
     NavigateRequested,
     DASHBOARD_FOLLOWS,
     {},
     nullptr},
    {u"search",
     "SearchWidget",
     "search.title",
     true,
     create_title_page,
     FileSelected | ReviewQueueEdited,
     {},
     {SEARCH_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"hardware",
     "HardwareWidget",
     "hardware.title",
     true,
     create_title_page,
     FileSelected | ReviewQueueEdited,
     {},
     {HARDWARE_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"failed",
     "FailedFilesWidget",
     "failed.title",
     true,
     create_title_page,
     FileSelected | ReviewQueueEdited,
     {},
     {FAILED_RESULT_LIMIT_KEY, MIDI_SOURCE_ROOT_KEY},
     nullptr},
    {u"review_queue",
     "ReviewQueueWidget",
     "review_queue.title",
     true,
     create_title_page,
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
     create_title_page,
     OrganizedFileSelected | PlaybackQueueEdited | BasketChanged,
     {{PageChange::PlaybackQueue, Offer::RefreshPlaybackQueueStatus}},
     {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY},
     nullptr},
    {u"playback_queue",
     "PlaybackQueueWidget",
     "playback_queue.title",
     true,
     create_title_page,
     OrganizedFileSelected | PlaybackQueueEdited,
     {{PageChange::PlaybackQueue, Offer::LoadRows}},
     {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY},
     nullptr},
    {u"floppy_creator",
     "FloppyCreatorWidget",
     "floppy_creator.title",
     true,
     create_title_page,
     {},
     {{PageChange::FloppyBasket, Offer::LoadRows}},
     {GENERATED_FILES_ROOT_KEY, FLOPPY_IMG_OUTPUT_ROOT_KEY},
     nullptr},
    {u"img_viewer",
     "ImgViewerWidget",
     "img_viewer.title",
     true,
     create_title_page,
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
     nullptr},
    {u"",
     "FileDetailWidget",
     "file_detail.title",
     false,
     create_title_page,
     ReviewQueueChanged | CloseRequested,
     {},
     {},
     nullptr},
}};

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

WindowPages window_pages() {
    return {PAGE_ENTRIES, NAVIGATION_ENTRIES, u"dashboard", u"settings"};
}

} // namespace vq
