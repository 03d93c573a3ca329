#pragma once

#include "app/gui/shell/page_entry.h"

#include <QStringView>
#include <array>

// Every page of the main window: how it is built, which signals it emits, which changes and
// settings it follows, and where the sidebar shows it.
namespace vq {

// The navigable pages in stack order; the file detail page follows them without a key.
inline constexpr std::array<QStringView, 11> PAGE_KEYS{
    u"dashboard",         u"search",
    u"hardware",          u"failed",
    u"review_queue",      u"library_organizer",
    u"organized_library", u"playback_queue",
    u"floppy_creator",    u"img_viewer",
    u"settings",
};

// Construction and stack order: the eleven navigable pages, then the file detail page.
extern const std::array<PageEntry, 12> PAGE_ENTRIES;

extern const std::array<NavigationEntry, 11> NAVIGATION_ENTRIES;

// The pages above, the sidebar above, the dashboard as the default page and the settings page for
// first-run setup.
WindowPages window_pages();

} // namespace vq
