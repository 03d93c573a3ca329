#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Every page of the main window by key, in stack order, and where the sidebar shows it.
namespace vq {

class PageWidget;

// The navigable pages in stack order; the file detail page follows them without a key.
inline constexpr std::array<QStringView, 11> PAGE_KEYS{
    u"dashboard",         u"search",
    u"hardware",          u"failed",
    u"review_queue",      u"library_organizer",
    u"organized_library", u"playback_queue",
    u"floppy_creator",    u"img_viewer",
    u"settings",
};
inline constexpr QStringView DEFAULT_PAGE_KEY = u"dashboard";
inline constexpr QStringView SETTINGS_PAGE_KEY = u"settings";

bool is_page_key(const QString& key);

struct PageSpec {
    QStringView key; // empty for the file detail page
    const char* class_name;
    const char* title_key;
    bool built_with_settings;
};

// Construction and stack order: the eleven navigable pages, then the file detail page.
inline constexpr std::array<PageSpec, 12> PAGE_SPECS{{
    {u"dashboard", "DashboardWidget", "nav.dashboard", false},
    {u"search", "SearchWidget", "search.title", true},
    {u"hardware", "HardwareWidget", "hardware.title", true},
    {u"failed", "FailedFilesWidget", "failed.title", true},
    {u"review_queue", "ReviewQueueWidget", "review_queue.title", true},
    {u"library_organizer", "LibraryOrganizerWidget", "library_organizer.title", true},
    {u"organized_library", "OrganizedLibraryWidget", "organized_library.title", true},
    {u"playback_queue", "PlaybackQueueWidget", "playback_queue.title", true},
    {u"floppy_creator", "FloppyCreatorWidget", "floppy_creator.title", true},
    {u"img_viewer", "ImgViewerWidget", "img_viewer.title", true},
    {u"settings", "SettingsMaintenanceWidget", "settings.title", true},
    {u"", "FileDetailWidget", "file_detail.title", false},
}};

// The sidebar's buttons in order, each under the title key of its section; consecutive entries
// of one key form a section. The bottom entries have no section.
struct NavigationEntry {
    const char* section_title_key; // nullptr: below the sections
    QStringView key;
    char32_t icon;
};

inline constexpr std::array<NavigationEntry, 11> NAVIGATION_ENTRIES{{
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

// The page of one spec; `settings` is the window's map, copied by pages built with settings.
// Each page's own class takes its place here when it exists; until then the page is a plain
// page with its title.
PageWidget* create_page(const PageSpec& spec, const Json& settings);

} // namespace vq
