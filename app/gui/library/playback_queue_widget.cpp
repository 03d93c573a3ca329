/*
 * Shows the playback queue as a table and plays its active entries one after another. The queue
 * itself lives in the store; current_rows_ is a copy of the visible items, and the table rows hold
 * nothing but indexes into that copy, so replacing it must be followed by a redraw. While
 * queue_entry_ is set, a timer polls the player process, and when the process has ended the entry
 * is marked played and the next active one starts. Actions that edit the queue write to the store
 * first, then announce the change and reload, and set their status text last because reloading or
 * stopping can write a text of its own.
 */
#include "app/gui/library/playback_queue_widget.h"

#include "app/core/background_task.h"
#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/translated_text.h"
#include "app/library/organized_library_catalog.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// One width for each of the six columns, in the order in which build_layout lists them.
const std::vector<int> DEFAULT_WIDTHS{90, 80, 500, 160, 250, 190};
const RowStyle NOW_PLAYING_STYLE{QColor(0x15, 0x32, 0x4a), QColor(0xb8, 0xec, 0xff)};
const RowStyle PLAYED_STYLE{QColor(0x1e, 0x26, 0x21), QColor(0x9d, 0xcb, 0xa3)};

// The buttons of the action row in their order, by text key.
constexpr const char* BUTTON_KEYS[] = {
    "playback_queue.move_up",      "playback_queue.move_down",   "playback_queue.mark_played",
    "playback_queue.reset_played", "playback_queue.play_liked",  "playback_queue.remove_selected",
    "playback_queue.clear",        "playback_queue.open_detail", "playback_queue.refresh"};

// Gives the folder that directly holds the file: "/midi/Bach/fugue.mid" yields "Bach". A result
// that is empty after stripping is shown by the folder column as the unknown-folder text.
QString holding_folder_name(const QString& file_path) {
    return strip(path_name(path_parent(file_path)));
}

// The paths of the liked files as their records name them; no file is read.
QSet<QString> liked_file_paths(DatabaseManager& database) {
    // The set holds normalized paths, while callers look up a queue item's path as it is stored,
    // so a like is found only if the stored path has the same normalized spelling.
    QSet<QString> paths;
    for (const QString& path :
         OrganizedLibraryCatalog(database).get_liked_organized_library_file_paths())
        paths.insert(normalize_file_path(path));
    return paths;
}

// The record of a queued file that lies in the Organized Library. Only that one file is read: a
// scan of a large library would hold the window for seconds.
std::optional<OrganizedLibraryFile> library_file_at(const QString& organized_root,
                                                    const QString& file_path) {
    // Both sides are normalized first, so that a mere difference in spelling does not put a file
    // outside the folder.
    if (!is_path_inside(normalize_file_path(file_path), normalize_file_path(organized_root)))
        return std::nullopt;
    std::optional<OrganizedLibraryFile> record =
        build_organized_library_file_from_path(organized_root, file_path);
    // Likes and queue rows are matched by path text. A record that names the file in another way
    // than the queue does is therefore refused instead of being liked under a path the row would
    // not match.
    if (record && record->file_path != file_path)
        return std::nullopt;
    return record;
}

} // namespace

PlaybackQueueWidget::PlaybackQueueWidget(const Json& settings, QWidget* parent)
    : PageWidget(Offer::LoadRows | Offer::RowsLoadedOnce, settings, parent),
      database_(database_manager()), store_(database_) {
    // The timer is only set up here. play_as_queue starts it once a file plays, and
    // leave_queue_mode or a poll without an entry stops it.
    timer_.setInterval(POLL_INTERVAL_MS);
    connect(
        &timer_, &QTimer::timeout, this,
        guard(
            "playback queue poll", [this] { poll_queue_playback(); }, action_failure_reporter()));
    build_layout();
    // Must follow build_layout: the widgets and the model have to exist, and the columns are
    // created with empty titles that are filled in here.
    retranslate_ui();
}

void PlaybackQueueWidget::build_layout() {
    title_ = make_page_title(this);
    description_ = make_page_description(this);
    controls_ = new PlaybackControlsWidget(
        user_action("queue play", [this] { start_queue_playback(); }),
        user_action("queue pause",
                    [this] { status_banner_->set_status(midi_player().pause().message); }),
        user_action("queue stop", [this] { stop_queue_playback(); }), u"table_actions.play"_s,
        u"playback_queue.play_selected.tooltip"_s, u"table_actions.pause"_s,
        u"table_actions.pause.tooltip"_s, u"playback_queue.stop_queue"_s,
        u"playback_queue.stop_queue.tooltip"_s, this);
    // Matched with BUTTON_KEYS by position, so a button is added, removed or moved in both arrays
    // at once. A key without an action would read past the end of this array.
    const std::function<void()> actions[] = {[this] { move_current(u"up"_s); },
                                             [this] { move_current(u"down"_s); },
                                             [this] { mark_current_played(); },
                                             [this] { reset_played(); },
                                             [this] { play_liked(); },
                                             [this] { remove_current(); },
                                             [this] { clear_queue(); },
                                             [this] { open_detail(); },
                                             [this] { load_rows(); }};
    auto* action_row = new FlowLayout;
    action_row->setSpacing(6);
    action_row->addWidget(controls_);
    for (std::size_t i = 0; i < std::size(BUTTON_KEYS); ++i) {
        QPushButton* button = action_button("playback queue button", actions[i]);
        // The key is kept with its button so that retranslate_ui can set the texts again after a
        // language change.
        buttons_.emplace_back(button, BUTTON_KEYS[i]);
        // The comparison goes through string_view because comparing two char pointers would
        // compare addresses, not text.
        if (std::string_view(BUTTON_KEYS[i]) == "playback_queue.play_liked")
            play_liked_button_ = button;
        action_row->addWidget(button);
    }
    status_banner_ = new StatusBannerWidget(this);
    show_action_failures_on(status_banner_);

    // Turns a table row into its queue item through the index in its first value. The lookup
    // happens whenever a cell is asked for, so it sees the present current_rows_; an index left
    // from a longer list would make at() throw.
    const auto item = [this](const TableRow& row) -> const PlaybackQueueItem& {
        return current_rows_.at(static_cast<std::size_t>(row.at(0).toLongLong()));
    };
    const auto path_tip = [item](const TableRow& row) { return item(row).file_path; };
    // "Now playing" is never written to the store: it is laid over the stored status for as long
    // as queue_entry_ names this item.
    const auto status_text = [this, item](const TableRow& row) {
        const PlaybackQueueItem& entry = item(row);
        return queue_entry_ && queue_entry_->id == entry.id
                   ? t(u"playback_queue.status.now_playing"_s)
                   : entry.status;
    };
    // The order here is shared by DEFAULT_WIDTHS, the titles in retranslate_ui, LIKED_COLUMN and
    // the literal column 2 (the file name) used when a row is made current.
    std::vector<TableColumn> columns{
        {{},
         [item](const TableRow& row) { return QString::number(item(row).queue_position); },
         path_tip},
        {{},
         [this, item](const TableRow& row) {
             // Reads the set prepared by redraw, so that painting a heart needs neither the
             // database nor the file.
             return t(liked_paths_.contains(item(row).file_path)
                          ? u"organized_library.favorite.liked_symbol"_s
                          : u"organized_library.favorite.unliked_symbol"_s);
         },
         [](const TableRow&) { return t(u"playback_queue.favorite.row_toggle.tooltip"_s); },
         Qt::AlignCenter},
        {{}, [item](const TableRow& row) { return item(row).filename; }, path_tip},
        {{}, status_text, status_text},
        {{},
         [item](const TableRow& row) {
             const QString folder = holding_folder_name(item(row).file_path);
             return folder.isEmpty() ? t(u"playback_queue.artist_folder.unknown"_s) : folder;
         },
         path_tip},
        {{}, [item](const TableRow& row) { return item(row).created_at; }, path_tip},
    };
    model_ = new RowTableModel(std::move(columns), -1, this);
    table_ = new ResultTableView(this);
    table_->setModel(model_);
    table_->configure_read_only_table(TABLE_KEY, DEFAULT_WIDTHS);
    connect(table_, &ResultTableView::cell_clicked, this,
            user_action("queue cell click", [this](int row, int column) {
                if (column == LIKED_COLUMN)
                    toggle_like_for_row_index(row);
            }));
    connect(table_, &ResultTableView::cell_double_clicked, this,
            user_action("queue cell double click",
                        [this](int row, int column) { on_cell_double_clicked(row, column); }));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addLayout(action_row);
    layout->addWidget(status_banner_);
    layout->addWidget(table_, 1);
}

std::optional<QString> PlaybackQueueWidget::organized_root() const {
    return resolve_organized_root_from_settings(settings());
}

// Keeps the selection by item id, since a reload can move an item to another row. It ends by
// writing the counts to the banner, so a caller with its own message has to set it afterwards.
void PlaybackQueueWidget::load_rows() {
    const std::optional<PlaybackQueueItem> remembered = current_item();
    reload_and_select(remembered ? std::optional<QString>(remembered->id) : std::nullopt);
    const auto count_status = [this](const QString& status) {
        return std::count_if(current_rows_.begin(), current_rows_.end(),
                             [&](const PlaybackQueueItem& item) { return item.status == status; });
    };
    status_banner_->set_status(
        t(u"playback_queue.status.loaded_visible"_s,
          {{u"total"_s, format_count(static_cast<qint64>(current_rows_.size()))},
           {u"active"_s, format_count(count_status(ACTIVE_STATUS))},
           {u"played"_s, format_count(count_status(PLAYED_STATUS))}}));
}

// Takes a fresh copy from the store, then redraws, then selects. Without an id, or with one that
// is gone, the selection kept by redraw stands; if no row is current at all, the first one is
// chosen, and an empty queue leaves none.
void PlaybackQueueWidget::reload_and_select(const std::optional<QString>& item_id) {
    set_rows_loaded_once(true);
    current_rows_ = store_.get_visible_playback_queue_items();
    redraw();
    if (item_id)
        select_row_of(*item_id);
    if (table_->current_row() < 0 && !current_rows_.empty())
        table_->setCurrentIndex(model_->index(0, 2));
}

// Rebuilds hearts, rows and row colours from current_rows_ without reading the queue again. It has
// to run after every change of current_rows_ or queue_entry_ that should be visible.
void PlaybackQueueWidget::redraw() {
    // Read before the model is refilled, because filling may drop the current row. If the caller
    // has just replaced current_rows_, this is the item that now stands at the old row number.
    const std::optional<QString> remembered =
        current_item() ? std::optional<QString>(current_item()->id) : std::nullopt;
    liked_paths_.clear();
    if (const std::optional<QString> root = organized_root()) {
        // A heart shows for a liked file that still exists. Only the queue's own files are read,
        // not every liked file of the library.
        const QSet<QString> liked = liked_file_paths(database_);
        // The set lookup comes first so that only liked items cost a file read: with 200 queued
        // files of which 3 are liked, 3 files are read.
        for (const PlaybackQueueItem& item : current_rows_)
            if (liked.contains(item.file_path) &&
                build_organized_library_file_from_path(*root, item.file_path))
                liked_paths_.insert(item.file_path);
    }
    // Three items give the rows {0}, {1}, {2}; texts and tooltips are fetched through these
    // indexes.
    std::vector<QVariantList> values;
    for (std::size_t i = 0; i < current_rows_.size(); ++i)
        values.push_back({static_cast<qlonglong>(i)});
    model_->fill(make_table_rows({u"index"_s}, std::move(values)));
    for (std::size_t i = 0; i < current_rows_.size(); ++i) {
        const PlaybackQueueItem& item = current_rows_[i];
        // The playing entry is tested first, so its colour wins over the played one.
        if (queue_entry_ && queue_entry_->id == item.id)
            model_->set_row_style(static_cast<int>(i), NOW_PLAYING_STYLE);
        else if (item.status == PLAYED_STATUS)
            model_->set_row_style(static_cast<int>(i), PLAYED_STYLE);
    }
    if (remembered)
        select_row_of(*remembered);
}

// An id that is not in current_rows_ leaves the selection as it was.
void PlaybackQueueWidget::select_row_of(const QString& item_id) {
    for (std::size_t i = 0; i < current_rows_.size(); ++i) {
        if (current_rows_[i].id == item_id) {
            table_->setCurrentIndex(model_->index(static_cast<int>(i), 2));
            return;
        }
    }
}

// Returns a copy, so callers can go on using the item after a reload has replaced current_rows_.
std::optional<PlaybackQueueItem> PlaybackQueueWidget::current_item() const {
    const int row = table_ ? table_->current_row() : -1;
    // The table may still stand on a row of a longer, earlier list: row 4 with only three items
    // left gives nothing instead of reading past the end.
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return std::nullopt;
    return current_rows_[static_cast<std::size_t>(row)];
}

// The comparison is strict, so the entry at the given position is not returned itself. With active
// items at 3, 5 and 8, asking after 5 gives 8 and asking after 8 gives nothing; there is no wrap
// to the start. The first match in row order wins, which relies on the rows being in queue order.
std::optional<PlaybackQueueItem> PlaybackQueueWidget::first_active_after(qint64 position) const {
    for (const PlaybackQueueItem& item : current_rows_) {
        if (item.status == ACTIVE_STATUS && item.queue_position > position)
            return item;
    }
    return std::nullopt;
}

// Picks where playback begins: the selected item if it is active, otherwise the next active one
// below it. Active items above a played selection are not considered.
std::optional<PlaybackQueueItem> PlaybackQueueWidget::start_entry() const {
    const std::optional<PlaybackQueueItem> current = current_item();
    // With nothing selected, the lowest possible position lets the search start from the first
    // row.
    if (!current)
        return first_active_after(std::numeric_limits<qint64>::min());
    if (current->status == ACTIVE_STATUS)
        return current;
    return first_active_after(current->queue_position);
}

void PlaybackQueueWidget::start_queue_playback() {
    const std::optional<PlaybackQueueItem> remembered = current_item();
    // Reloads first so that the entry is chosen from the store's present state; the selection is
    // carried over by id because start_entry depends on it.
    reload_and_select(remembered ? std::optional<QString>(remembered->id) : std::nullopt);
    const std::optional<PlaybackQueueItem> entry = start_entry();
    if (!entry) {
        status_banner_->set_status(t(u"playback_queue.no_active_items"_s));
        return;
    }
    play_as_queue(*entry);
}

// Starts one entry in queue mode and is the single place that sets queue_entry_.
// poll_queue_playback calls it again for each following entry, so the two together walk through
// the queue.
void PlaybackQueueWidget::play_as_queue(const PlaybackQueueItem& given) {
    PlaybackQueueItem item = given;
    // An entry that is no longer active is replaced by the next active one after it; if there is
    // none, the queue ends here.
    if (item.status != ACTIVE_STATUS) {
        const std::optional<PlaybackQueueItem> next = first_active_after(item.queue_position);
        if (!next) {
            finish_queue_mode(given.filename);
            return;
        }
        item = *next;
    }
    select_row_of(item.id);
    const MidiPlayerResult result = midi_player().play(item.file_path);
    // A file that cannot be played ends queue mode instead of being skipped. Its entry is not
    // marked played.
    if (!result.success) {
        leave_queue_mode();
        status_banner_->set_status(
            t(u"playback_queue.queue_play_failed"_s,
              {{u"filename"_s, item.filename}, {u"message"_s, result.message}}));
        return;
    }
    // Set before redraw, which reads it to colour the row, and before the next timer tick, which
    // would otherwise stop the polling.
    queue_entry_ = QueueEntry{item.id, item.filename, item.queue_position};
    timer_.start();
    redraw();
    select_row_of(item.id);
    // Counts the entry just started as well: with active positions 2, 4 and 7, starting at 4
    // reports 2 remaining.
    const qint64 remaining = std::count_if(
        current_rows_.begin(), current_rows_.end(), [&](const PlaybackQueueItem& row) {
            return row.status == ACTIVE_STATUS && row.queue_position >= item.queue_position;
        });
    status_banner_->set_status(
        t(u"playback_queue.queue_playing_active_from_selected"_s,
          {{u"filename"_s, item.filename}, {u"remaining"_s, format_count(remaining)}}));
}

void PlaybackQueueWidget::poll_queue_playback() {
    if (!queue_entry_) {
        timer_.stop();
        return;
    }
    // No process, or one that is not running, counts as the end of the file. A process that is
    // still starting does not, so a slow start is not taken for a finished file.
    const QProcess* process = midi_player().process();
    if (process && process->state() != QProcess::NotRunning)
        return;
    const QueueEntry finished = *queue_entry_;
    // Cleared before the redraw so that the row appears as played instead of now playing. The copy
    // above keeps the id, name and position for the steps below.
    queue_entry_.reset();
    store_.mark_playback_queue_item_played(finished.id);
    emit queue_changed();
    current_rows_ = store_.get_visible_playback_queue_items();
    redraw();
    // The entry may have been moved while it played, so its position is looked up again. If it
    // started at 3 and now stands at 6, the search goes on after 6; if it is no longer among the
    // rows, the remembered position serves.
    qint64 point = finished.position;
    for (const PlaybackQueueItem& item : current_rows_) {
        if (item.id == finished.id)
            point = item.queue_position;
    }
    const std::optional<PlaybackQueueItem> next = first_active_after(point);
    if (!next) {
        finish_queue_mode(finished.filename);
        return;
    }
    play_as_queue(*next);
}

// Both belong together: an entry left set while polling goes on would be marked played as soon as
// the player stops or switches to another file.
void PlaybackQueueWidget::leave_queue_mode() {
    queue_entry_.reset();
    timer_.stop();
}

void PlaybackQueueWidget::finish_queue_mode(const std::optional<QString>& filename) {
    // Comes before load_rows so that no row is still drawn as playing.
    leave_queue_mode();
    midi_player().clear_runtime_state();
    emit queue_changed();
    load_rows();
    // Set after load_rows, whose counts would otherwise replace it.
    status_banner_->set_status(
        filename ? t(u"playback_queue.queue_finished_after"_s, {{u"filename"_s, *filename}})
                 : t(u"playback_queue.queue_finished"_s));
}

void PlaybackQueueWidget::stop_queue_playback() {
    // Queue mode ends before the player is stopped, so the stopped file is not taken for a
    // finished one; its entry keeps its status and can be started again.
    leave_queue_mode();
    const MidiPlayerResult result = midi_player().stop();
    redraw();
    status_banner_->set_status(
        t(u"playback_queue.queue_stopped"_s, {{u"message"_s, result.message}}));
}

void PlaybackQueueWidget::on_cell_double_clicked(int row, int column) {
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return;
    if (column == LIKED_COLUMN) {
        toggle_like_for_row_index(row);
        return;
    }
    play_row_once(row);
}

// Plays a single row whatever its status, without marking it played and without going on to the
// next entry.
void PlaybackQueueWidget::play_row_once(int row) {
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return;
    const PlaybackQueueItem item = current_rows_[static_cast<std::size_t>(row)];
    table_->setCurrentIndex(model_->index(row, 2));
    // Without this, the running poll would tie the end of this file to the former queue entry and
    // mark that one played.
    leave_queue_mode();
    redraw();
    const MidiPlayerResult result = midi_player().play(item.file_path);
    status_banner_->set_status(t(u"playback_queue.playing"_s,
                                 {{u"filename"_s, item.filename}, {u"message"_s, result.message}}));
}

void PlaybackQueueWidget::move_current(const QString& direction) {
    const std::optional<PlaybackQueueItem> item = current_item();
    if (!item) {
        status_banner_->set_status(t(u"playback_queue.no_selection"_s));
        return;
    }
    // The store decides whether the move is possible. The table is reloaded in either case, while
    // queue_changed is sent only after a real move. queue_entry_ keeps its old position, which the
    // poll corrects when the file ends.
    const bool moved = store_.move_active_playback_queue_item(item->id, direction);
    reload_and_select(item->id);
    if (!moved) {
        status_banner_->set_status(
            t(u"playback_queue.move_not_possible"_s, {{u"filename"_s, item->filename}}));
        return;
    }
    emit queue_changed();
    status_banner_->set_status(t(u"playback_queue.moved"_s, {{u"filename"_s, item->filename}}));
}

void PlaybackQueueWidget::mark_current_played() {
    const std::optional<PlaybackQueueItem> item = current_item();
    if (!item) {
        status_banner_->set_status(t(u"playback_queue.no_selection"_s));
        return;
    }
    if (item->status == PLAYED_STATUS) {
        status_banner_->set_status(
            t(u"playback_queue.already_played"_s, {{u"filename"_s, item->filename}}));
        return;
    }
    // The row comes from an earlier copy, so the item may be gone from the store by now; the
    // reload then brings the table up to date.
    if (!store_.mark_playback_queue_item_played(item->id)) {
        reload_and_select(item->id);
        status_banner_->set_status(t(u"playback_queue.item_not_found"_s));
        return;
    }
    // Marking the playing entry also stops the player and the queue; the next entry is not
    // started.
    if (queue_entry_ && queue_entry_->id == item->id)
        stop_queue_playback();
    emit queue_changed();
    reload_and_select(item->id);
    status_banner_->set_status(
        t(u"playback_queue.marked_played"_s, {{u"filename"_s, item->filename}}));
}

void PlaybackQueueWidget::reset_played() {
    // Works on the whole queue and needs no selection; the result tells how many items were reset
    // and how many were skipped.
    const PlaybackQueueResetPlayedResult result = store_.reset_played_playback_queue_items();
    emit queue_changed();
    load_rows();
    status_banner_->set_status(t(u"playback_queue.reset_played.done"_s,
                                 {{u"reset"_s, format_count(result.reset_count)},
                                  {u"skipped"_s, format_count(result.skipped_count)}}));
}

void PlaybackQueueWidget::play_liked() {
    // Lets one run at a time. The thread pointer is cleared in the last callback, which also
    // enables the button again.
    if (play_liked_thread_)
        return;
    const std::optional<QString> root = organized_root();
    if (!root) {
        status_banner_->set_status(t(u"playback_queue.play_liked.no_root"_s));
        return;
    }
    // Reading every liked file and queueing them takes long with many likes: off the window.
    play_liked_button_->setEnabled(false);
    // The worker gets the database reference and a copy of the folder instead of the widget, so it
    // touches no member that the window may change meanwhile. For the same reason it makes its own
    // catalog and store objects.
    DatabaseManager& database = database_;
    play_liked_thread_ = run_background_task(
        this, "play liked",
        [&database, root = *root](const std::stop_token&) {
            const std::vector<OrganizedLibraryFile> liked =
                OrganizedLibraryCatalog(database).get_liked_organized_library_files(root);
            // No liked files is not an error: the count stays 0, nothing is queued, and
            // play_queued_liked reports it.
            LikedQueued queued{static_cast<qint64>(liked.size()), {}};
            if (!liked.empty())
                queued.added =
                    PlaybackQueueStore(database).add_organized_files_to_playback_queue(liked);
            return QVariant::fromValue(queued);
        },
        [this](const QVariant& result) { play_queued_liked(result.value<LikedQueued>()); },
        action_failure_reporter(),
        [this] {
            play_liked_thread_ = nullptr;
            play_liked_button_->setEnabled(true);
        });
}

void PlaybackQueueWidget::play_queued_liked(const LikedQueued& queued) {
    if (queued.liked_count == 0) {
        status_banner_->set_status(t(u"playback_queue.play_liked.none"_s));
        return;
    }
    reload_and_select(std::nullopt);
    emit queue_changed();
    // Moves the selection to the top because start_entry begins at the selected row. Playback thus
    // runs from the first active entry of the whole queue, not just through the files added now.
    if (!current_rows_.empty())
        table_->setCurrentIndex(model_->index(0, 2));
    status_banner_->set_status(
        t(u"playback_queue.play_liked.queued"_s,
          {{u"liked"_s, format_count(queued.liked_count)},
           {u"added"_s, format_count(queued.added.added_count)},
           {u"existing"_s, format_count(queued.added.already_existing_count)}}));
    start_queue_playback();
}

void PlaybackQueueWidget::toggle_like_for_row_index(int row) {
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return;
    const std::optional<QString> root = organized_root();
    if (!root) {
        status_banner_->set_status(t(u"playback_queue.play_liked.no_root"_s));
        return;
    }
    const PlaybackQueueItem item = current_rows_[static_cast<std::size_t>(row)];
    // A file already liked is built straight from its path, so it can be unliked without the
    // folder check. A file not yet liked must lie inside the library folder and keep its exact
    // path. If neither yields a record, nothing is toggled.
    const std::optional<OrganizedLibraryFile> record =
        liked_file_paths(database_).contains(item.file_path)
            ? build_organized_library_file_from_path(*root, item.file_path, true)
            : library_file_at(*root, item.file_path);
    if (!record) {
        status_banner_->set_status(t(u"playback_queue.favorite.not_found"_s));
        return;
    }
    // The returned value is the state after the toggle and chooses the word in the status text.
    const bool liked =
        OrganizedLibraryCatalog(database_).toggle_organized_library_file_liked(*record);
    // The reload makes redraw work out the hearts again from the catalog; the row's heart is not
    // changed directly.
    reload_and_select(item.id);
    emit queue_changed();
    status_banner_->set_status(
        t(u"organized_library.favorite.toggled"_s,
          {{u"filename"_s, item.filename},
           {u"state"_s, t(liked ? u"organized_library.favorite.state_liked"_s
                                : u"organized_library.favorite.state_unliked"_s)}}));
}

void PlaybackQueueWidget::remove_current() {
    const std::optional<PlaybackQueueItem> item = current_item();
    if (!item) {
        status_banner_->set_status(t(u"playback_queue.no_selection"_s));
        return;
    }
    // Removed from the store before the player is touched, so a failed removal leaves playback
    // running.
    if (!store_.remove_playback_queue_item(item->id)) {
        reload_and_select(std::nullopt);
        status_banner_->set_status(t(u"playback_queue.item_not_found"_s));
        return;
    }
    if (queue_entry_ && queue_entry_->id == item->id)
        stop_queue_playback();
    emit queue_changed();
    // With no id given, the item that moves up into the freed row becomes current: after removing
    // row 2 of 0 to 4, the former row 3 is selected, and repeated removals work their way down.
    reload_and_select(std::nullopt);
    status_banner_->set_status(t(u"playback_queue.removed"_s, {{u"filename"_s, item->filename}}));
}

void PlaybackQueueWidget::clear_queue() {
    // Playback stops first so that no poll can finish an entry that is being cleared. This happens
    // even if the store then has nothing to clear and 0 leads to the "empty" text.
    stop_queue_playback();
    const qint64 cleared = store_.clear_active_playback_queue();
    emit queue_changed();
    reload_and_select(std::nullopt);
    status_banner_->set_status(cleared == 0 ? t(u"playback_queue.empty"_s)
                                            : t(u"playback_queue.cleared_visible"_s,
                                                {{u"count"_s, format_count(cleared)}}));
}

void PlaybackQueueWidget::open_detail() {
    const std::optional<PlaybackQueueItem> item = current_item();
    if (!item) {
        status_banner_->set_status(t(u"playback_queue.no_selection"_s));
        return;
    }
    // Only passes on the path; showing the details is left to whoever is connected to the signal.
    emit file_selected(item->file_path);
}

void PlaybackQueueWidget::update_settings(const Json& settings) {
    defer_row_reload_after_settings_change(settings);
}

void PlaybackQueueWidget::retranslate_ui() {
    title_->setText(t(u"playback_queue.title"_s));
    description_->setText(t(u"playback_queue.description"_s));
    controls_->retranslate_ui();
    for (const auto& [button, key] : buttons_)
        set_button_texts(button, QString::fromLatin1(key));
    // The titles follow the column order of build_layout; a column added there needs its title at
    // the same place here.
    model_->set_column_titles(
        {t(u"playback_queue.column.position"_s), t(u"playback_queue.column.liked"_s),
         t(u"playback_queue.column.filename"_s), t(u"playback_queue.column.status"_s),
         t(u"playback_queue.column.artist_folder"_s), t(u"playback_queue.column.added"_s)});
}

} // namespace vq
