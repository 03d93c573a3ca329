#pragma once

#include "app/core/json_text.h"

#include <QString>
#include <QWidget>

namespace vq {

// The optional members of the page contract; the main window uses each only where the page
// offers it.
enum class PageOperation {
    LoadRows,                   // load_rows(): deferred first load, reload after a change
    RowsLoadedOnce,             // the rows_loaded_once flag that goes with load_rows
    UpdateSettings,             // update_settings(settings)
    SettingsField,              // replace_settings(settings) for a page without update_settings
    Refresh,                    // refresh() (dashboard)
    RefreshPlaybackQueueStatus, // refresh_playback_queue_status() (Organized Library)
    IsBusy,                     // is_busy() (Library Organizer)
    LoadFileByPath,             // load_file_by_path / load_physical_file_by_path (file detail)
};

// One page of the main window's stack. Pages talk to the window only through these signals and
// the operations they offer.
class PageWidget : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual bool offers(PageOperation operation) const {
        Q_UNUSED(operation);
        return false;
    }

    virtual void load_rows() {}
    virtual bool rows_loaded_once() const { return true; }
    virtual void set_rows_loaded_once(bool loaded) { Q_UNUSED(loaded); }
    virtual void update_settings(const Json& settings) { Q_UNUSED(settings); }
    virtual void replace_settings(const Json& settings) { Q_UNUSED(settings); }
    // Every page re-reads its visible texts after a language change.
    virtual void retranslate_ui() {}
    virtual void refresh() {}
    virtual void refresh_playback_queue_status() {}
    virtual bool is_busy() const { return false; }
    virtual void load_file_by_path(const QString& path) { Q_UNUSED(path); }
    virtual void load_physical_file_by_path(const QString& path) { Q_UNUSED(path); }

signals:
    void file_selected(const QString& path);
    void queue_changed();
    void basket_changed();
    void review_queue_changed();
    void navigate_requested(const QString& page_key);
    void close_requested();
    void settings_changed(const vq::Json& settings);
};

} // namespace vq
