#pragma once

#include "app/core/json_text.h"
#include "app/gui/shell/page_entry.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <vector>

class QStackedWidget;

namespace vq {

class LoadingOverlayWidget;
class NavigationSidebar;
class PageWidget;

// The one top-level window: the navigation sidebar and a stack of every page. Pages reach it only
// through the page contract; it routes their signals as their entries say, hands changed settings
// to the pages they concern and decides whether the application may close.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Builds every page of `pages` with its factory and keeps a copy of the entries.
    explicit MainWindow(const WindowPages& pages);
    ~MainWindow() override;

    void select_page_by_key(const QString& page_key);
    void select_startup_page();

    void open_file_detail(const QString& path);
    void open_organized_file_detail(const QString& path);
    void close_file_detail();

    void handle_review_queue_changed();
    void handle_floppy_basket_changed();
    void handle_playback_queue_changed();

    void on_settings_changed(const Json& settings);
    static void apply_settings_to_page(PageWidget* page, const Json& settings);

    void retranslate_ui();
    void apply_stylesheet();
    // Sizes and places the window for a screen whose free area is `available`.
    void place_on_screen_area(const QRect& available);

    const Json& settings() const { return settings_; }
    const QString& current_page_key() const { return current_page_key_; }
    const QString& previous_page_key() const { return previous_page_key_; }
    // The page of a key, or nullptr.
    PageWidget* page(const QString& page_key) const { return pages_by_key_.value(page_key); }
    PageWidget* file_detail_page() const { return file_detail_; }
    // All pages in stack order, one per entry.
    const std::vector<PageWidget*>& all_pages() const { return all_pages_; }
    NavigationSidebar* navigation() const { return navigation_; }
    QStackedWidget* pages() const { return pages_; }
    LoadingOverlayWidget* loading_overlay() const { return loading_overlay_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The first show puts the focus on the open page's sidebar button.
    void showEvent(QShowEvent* event) override;

private:
    void size_and_place();
    void build_pages();
    void connect_page(const PageEntry& entry, PageWidget* page);
    void follow_change(PageChange change);
    bool is_page_key(const QString& key) const { return pages_by_key_.contains(key); }
    void fill_navigation();
    void run_deferred_load(const QString& page_key, quint64 navigation_serial);
    void route_settings(const QSet<QString>& changed_keys);
    void show_file_detail(const QString& path, bool physical);

    std::vector<PageEntry> entries_;
    std::vector<NavigationEntry> navigation_entries_;
    QString default_page_key_;
    QString setup_page_key_;
    Json settings_;
    QString current_page_key_;
    QString previous_page_key_;
    NavigationSidebar* navigation_;
    QStackedWidget* pages_;
    LoadingOverlayWidget* loading_overlay_;
    QHash<QString, PageWidget*> pages_by_key_;
    PageWidget* file_detail_ = nullptr;
    std::vector<PageWidget*> navigable_pages_;
    std::vector<PageWidget*> all_pages_;
    // Counts navigations, so that a deferred load scheduled by an earlier one stands down.
    quint64 navigation_serial_ = 0;
    bool focus_placed_ = false;
};

} // namespace vq
