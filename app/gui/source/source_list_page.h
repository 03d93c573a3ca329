#pragma once

#include "app/gui/shell/page_widget.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/ticked_table.h"
#include "app/source/source_list_query_worker.h"

#include <QString>
#include <QVariantMap>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vq {

class DatabaseManager;
class PlaybackControlsWidget;
class StatusBannerWidget;

// What sets one list page of indexed source files apart from the others.
struct SourceListPageSpec {
    const char* title_key;
    QString table_key;
    std::vector<int> default_widths;
    // Header keys and columns after the tick box.
    std::vector<const char*> header_keys;
    std::vector<TableColumn> columns;
    const char* status_key;
    const char* after_add_key;
    QString review_reason;
    QString review_source;
    const char* limit_key;
    int default_limit;
};

// The family layout of the search, device and failures pages: title, the page's own controls,
// playback and hand-off to the review queue, status line, select-all box and the table. Rows are
// read on a worker thread; only the newest request's rows are shown.
class SourceListPage : public PageWidget {
    Q_OBJECT

public:
    SourceListPage(Offers offers, const Json& settings, DatabaseManager& database,
                   SourceListPageSpec spec, QWidget* parent = nullptr);

    void update_settings(const Json& settings) override;
    void retranslate_ui() override;

    // A query is running.
    bool is_loading() const { return loading_generation_ != 0; }
    const SqlRows& current_rows() const { return ticked_.model->rows(); }
    RowTableModel* model() const { return ticked_.model; }
    ResultTableView* table() const { return ticked_.view; }
    StatusBannerWidget* status_banner() const { return status_; }
    SelectAllCheckbox* select_all() const { return ticked_.select_all; }
    PlaybackControlsWidget* playback() const { return playback_; }
    QPushButton* add_to_queue_button() const { return add_to_queue_; }

    void add_selected_to_review_queue();
    void play_selected();
    void refresh_status();

protected:
    // The row of the page's own controls, below the title.
    QHBoxLayout* controls_row() const { return controls_row_; }
    // The row of playback and the queue button; pages may put a button in front.
    QHBoxLayout* action_row() const { return action_row_; }
    DatabaseManager& database() const { return database_; }
    int result_limit() const;

    // Reads rows with `query` off the GUI thread; the table keeps its rows until they arrive.
    void start_load(SourceListQueryWorker::Query query);
    // The page's own placeholders besides rows, selected and queue.
    virtual QVariantMap extra_status_values() const { return {}; }
    virtual void retranslate_controls() = 0;
    // Called before a file is played; true when the page has explained why it is not played.
    virtual bool explain_unplayable_file(const QString& file_path) {
        Q_UNUSED(file_path);
        return false;
    }

    void showEvent(QShowEvent* event) override;

private:
    // Tab visits the page's controls, the action row, the select-all box and the table in the
    // order they are drawn.
    void order_tabs_as_drawn();
    void show_rows(const SqlRows& rows);
    void show_message(const QString& message);
    void refresh_queue_count();
    QString file_to_play() const;

    DatabaseManager& database_;
    SourceListPageSpec spec_;
    QLabel* title_;
    QHBoxLayout* controls_row_;
    QHBoxLayout* action_row_;
    PlaybackControlsWidget* playback_;
    QPushButton* add_to_queue_;
    StatusBannerWidget* status_;
    TickedTable ticked_;
    qint64 queue_count_ = 0;
    // The request whose rows the table waits for; 0 when none runs.
    quint64 loading_generation_ = 0;
    quint64 last_generation_ = 0;
};

} // namespace vq
