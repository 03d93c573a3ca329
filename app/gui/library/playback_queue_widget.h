/*
 * Declares the page that shows the playback queue and steps the player through it. The entries are
 * kept as records in current_rows_ beside the table model, while queue_entry_ remembers the entry
 * that queue mode is playing. The position in that entry lets the search for the next one go by
 * queue order instead of by table row.
 */
#pragma once

#include "app/gui/shell/page_widget.h"
#include "app/library/playback_queue_store.h"

#include <QSet>
#include <QTimer>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QThread;

// The playback queue page: the visible queue entries, edited here, and played one after another
// in queue mode, where a 750 ms poll of the player marks each finished entry played and starts
// the next waiting one.
namespace vq {

class DatabaseManager;
class PlaybackControlsWidget;
class ResultTableView;
class RowTableModel;
class StatusBannerWidget;

class PlaybackQueueWidget : public PageWidget {
    Q_OBJECT

public:
    // Counted from zero, so this is the second table column.
    static constexpr int LIKED_COLUMN = 1;
    static constexpr int POLL_INTERVAL_MS = 750;
    static inline const QString TABLE_KEY = QStringLiteral("playback_queue");

    explicit PlaybackQueueWidget(const Json& settings, QWidget* parent = nullptr);

    void load_rows() override;
    void update_settings(const Json& settings) override;
    void retranslate_ui() override;

    void start_queue_playback();
    void stop_queue_playback();
    void poll_queue_playback();
    void move_current(const QString& direction);
    void mark_current_played();
    void reset_played();
    // Queues the liked files on a worker, then plays the queue.
    void play_liked();
    void toggle_like_for_row_index(int row);
    void remove_current();
    void clear_queue();
    void open_detail();
    void play_row_once(int row);

    // There is no separate flag: queue mode is on exactly while queue_entry_ holds a value, so
    // ending the mode means resetting that optional.
    bool queue_playback_active() const { return queue_entry_.has_value(); }
    const std::vector<PlaybackQueueItem>& current_rows() const { return current_rows_; }
    ResultTableView* table() const { return table_; }
    RowTableModel* model() const { return model_; }
    StatusBannerWidget* status_banner() const { return status_banner_; }
    const QTimer& queue_timer() const { return timer_; }

private:
    // Holds copies of the fields, not a pointer into current_rows_, so it stays readable when that
    // vector is replaced.
    struct QueueEntry {
        QString id;
        QString filename;
        qint64 position = 0;
    };

    void build_layout();
    void redraw();
    void reload_and_select(const std::optional<QString>& item_id);
    void select_row_of(const QString& item_id);
    std::optional<PlaybackQueueItem> current_item() const;
    std::optional<PlaybackQueueItem> start_entry() const;
    std::optional<PlaybackQueueItem> first_active_after(qint64 position) const;
    void play_as_queue(const PlaybackQueueItem& item);
    void leave_queue_mode();
    void finish_queue_mode(const std::optional<QString>& filename);
    std::optional<QString> organized_root() const;
    void on_cell_double_clicked(int row, int column);
    struct LikedQueued {
        qint64 liked_count = 0;
        PlaybackQueueAddSummary added;
    };
    void play_queued_liked(const LikedQueued& queued);

    // Not owned, so it must outlive the page. Members are initialized in declaration order, which
    // means this reference is already bound when store_ is constructed.
    DatabaseManager& database_;
    PlaybackQueueStore store_;
    std::vector<PlaybackQueueItem> current_rows_;
    QSet<QString> liked_paths_;
    std::optional<QueueEntry> queue_entry_;
    QTimer timer_;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    PlaybackControlsWidget* controls_ = nullptr;
    // The character pointers are not owned; the text behind them has to live as long as the page,
    // as a string literal does.
    std::vector<std::pair<QPushButton*, const char*>> buttons_;
    StatusBannerWidget* status_banner_ = nullptr;
    ResultTableView* table_ = nullptr;
    RowTableModel* model_ = nullptr;
    QPushButton* play_liked_button_ = nullptr;
    QThread* play_liked_thread_ = nullptr;
};

} // namespace vq
