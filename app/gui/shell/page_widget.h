#pragma once

#include "app/core/guard.h"
#include "app/core/json_text.h"

#include <QFlags>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

// The page contract: pages talk to the main window only through these signals, and the window
// calls an optional operation only where the page offers it.
namespace vq {

class ResultTableView;
class RowTableModel;
class StatusBannerWidget;

class PageWidget : public QWidget {
    Q_OBJECT

public:
    // The optional operations a page offers besides retranslate_ui and update_settings, which
    // every page has (update_settings defaults to taking a copy into the page's settings).
    enum class Offer {
        LoadRows = 0x1,       // load_rows(): deferred first load and reloads after changes
        RowsLoadedOnce = 0x2, // the rows_loaded_once flag; without it a page counts as loaded
        Refresh = 0x4,        // refresh(): the dashboard
        RefreshPlaybackQueueStatus = 0x8, // refresh_playback_queue_status(): Organized Library
        Busy = 0x10, // is_busy(): closing is refused while it is true, unless the work is stopped
    };
    Q_DECLARE_FLAGS(Offers, Offer)

    // A page built with settings keeps its own copy of them (its settings field); pages built
    // with nothing pass nullopt.
    PageWidget(Offers offers, std::optional<Json> settings, QWidget* parent = nullptr);

    bool offers(Offer offer) const { return offers_.testFlag(offer); }

    bool has_settings() const { return settings_.has_value(); }
    // The page's own settings; an empty object for a page built with nothing.
    const Json& settings() const;
    // Replaces the settings field with a copy (nothing for a page built with nothing).
    void replace_widget_settings(const Json& settings);
    // replace_widget_settings, then marks the rows as not loaded so that the next visit reloads
    // them behind the loading overlay. Pages whose rows depend on settings use it as their
    // update_settings.
    void defer_row_reload_after_settings_change(const Json& settings);

    // Meaningful when the page offers RowsLoadedOnce; a page sets it when its rows are loaded.
    bool rows_loaded_once() const { return rows_loaded_once_; }
    void set_rows_loaded_once(bool loaded) { rows_loaded_once_ = loaded; }
    // The page offers load_rows and its rows have not been loaded.
    bool needs_first_load() const;

    virtual void load_rows() {}
    virtual void update_settings(const Json& settings) { replace_widget_settings(settings); }
    virtual void retranslate_ui() {}
    virtual void refresh() {}
    virtual void refresh_playback_queue_status() {}
    virtual bool is_busy() const { return false; }
    // The question that offers to stop the busy work so that the window can close; empty when
    // the work cannot be stopped and closing is refused.
    virtual QString stop_busy_work_question() const { return {}; }
    // Ends the busy work at once: what a finished step stored stays, nothing half is stored.
    virtual void stop_busy_work() {}
    // The file detail page: an indexed file, or a file on disk of the Organized Library.
    virtual void load_file_by_path(const QString& path) { Q_UNUSED(path); }
    virtual void load_physical_file_by_path(const QString& path) { Q_UNUSED(path); }

    // Reports a failed user action where the page shows its status (standard error gets its
    // WARNING line from the guard, as for every guarded operation). The main window hands it
    // what a page's signal starts there, such as opening the file detail.
    FailureReporter action_failure_reporter() {
        return [this](const QString& error_text) { report_action_failure(error_text); };
    }

signals:
    void file_selected(const QString& path);
    void queue_changed();
    void basket_changed();
    void review_queue_changed();
    void navigate_requested(const QString& page_key);
    void close_requested();
    void settings_changed(const vq::Json& settings);

protected:
    // Where the page shows its failed user actions: its status banner, or its own way.
    void show_action_failures_on(StatusBannerWidget* banner);
    void show_action_failures_with(FailureReporter show);
    // guard() for something the user started: connect() a button, a menu entry or a click to it.
    template <class F> auto user_action(const char* context, F body) {
        return guard(context, std::move(body), action_failure_reporter());
    }
    // A push button of the page whose click runs `action` as a user action.
    QPushButton* action_button(const char* context, std::function<void()> action);
    // A double click on a row of `view` asks for the detail of the row's file (file_selected).
    void open_file_detail_on_double_click(ResultTableView* view, const RowTableModel* model);

private:
    void report_action_failure(const QString& error_text) const;

    Offers offers_;
    std::optional<Json> settings_;
    bool rows_loaded_once_ = false;
    FailureReporter action_failure_reporter_;
};

} // namespace vq

Q_DECLARE_OPERATORS_FOR_FLAGS(vq::PageWidget::Offers)
