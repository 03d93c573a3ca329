#pragma once

#include "app/core/json_text.h"
#include "app/gui/shell/page_widget.h"

#include <QFlags>
#include <QStringView>
#include <initializer_list>
#include <span>

// How the main window builds and wires one page. Whoever builds the window hands it the entries,
// so the window knows no page class and no page key of its own.
namespace vq {

struct PageEntry;

// Builds the page of an entry; `settings` is the window's map, copied by pages built with it.
using PageFactory = PageWidget* (*)(const PageEntry& entry, const Json& settings);

// The contract signals a page emits, each with what the window makes of it.
enum class PageSignal {
    FileSelected = 0x1,          // file_selected: open the file detail page on an indexed file
    OrganizedFileSelected = 0x2, // file_selected: open it on a file on disk of the library
    ReviewQueueEdited = 0x4,     // queue_changed: the review queue changed
    PlaybackQueueEdited = 0x8,   // queue_changed: the playback queue changed
    BasketChanged = 0x10,        // basket_changed: the floppy basket changed
    ReviewQueueChanged = 0x20,   // review_queue_changed: the review queue changed
    CloseRequested = 0x40,       // close_requested: return to the page that opened it
    NavigateRequested = 0x80,    // navigate_requested: select that page
    SettingsChanged = 0x100,     // settings_changed: take and route the new settings
};
Q_DECLARE_FLAGS(PageSignals, PageSignal)

// A change that one page announces and other pages follow.
enum class PageChange { ReviewQueue, FloppyBasket, PlaybackQueue };

// A page follows a change with one of its optional operations: LoadRows, Refresh or
// RefreshPlaybackQueueStatus. The window calls it only where the page offers it.
struct ChangeFollower {
    PageChange change;
    PageWidget::Offer operation;
};

// The lists of an entry are views of the arrays its braces made: entries are constants of static
// storage (copies of them may live anywhere).
struct PageEntry {
    QStringView key; // empty for the file detail page, which has no sidebar button
    const char* class_name;
    const char* title_key;
    bool built_with_settings;
    PageFactory create;
    PageSignals emits;
    std::initializer_list<ChangeFollower> follows;
    // Changed settings keys that hand the page the new settings (update_settings).
    std::initializer_list<const char*> settings_keys;
    // The text key of the warning that refuses closing while the page is busy; nullptr when the
    // page never holds the window open.
    const char* close_blocked_text_key;
};

// One sidebar button, under the title key of its section; consecutive entries of one key form a
// section. The bottom entries have no section.
struct NavigationEntry {
    const char* section_title_key; // nullptr: below the sections
    QStringView key;
    char32_t icon;
};

// Everything the window is built from: its pages in construction and stack order (the pages with
// a key, then the file detail page), the sidebar's buttons in order, the page that opens when the
// settings name none (or an unknown one) and the page that first-run setup opens.
struct WindowPages {
    std::span<const PageEntry> pages;
    std::span<const NavigationEntry> navigation;
    QStringView default_page_key;
    QStringView setup_page_key;
};

} // namespace vq

Q_DECLARE_OPERATORS_FOR_FLAGS(vq::PageSignals)
