/*
 * Shows the files of the organized folder in a filterable table and lets the user like them, play
 * them or add them to the playback queue or floppy basket. load_rows starts a scan on a worker
 * thread, finish_scan adopts the resulting search_index_, apply_filters copies the matching
 * records into current_rows_, and fill_table gives the table bare positions in that vector.
 * current_rows_ and the table therefore have to change together. scan_thread_ and add_thread_ are
 * null while idle; they block a second start, and the destructor waits for them.
 */
#include "app/gui/library/organized_library_widget.h"

#include "app/core/background_task.h"
#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/worker_thread.h"
#include "app/database/database_manager.h"
#include "app/gui/library/organized_file_details_widget.h"
#include "app/gui/library/organized_library_scan_worker.h"
#include "app/gui/library/organized_library_table_columns.h"
#include "app/gui/widgets/debounced_action.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/table_selection_controller.h"
#include "app/gui/widgets/ticked_table.h"
#include "app/gui/widgets/translated_text.h"
#include "app/library/organized_library_catalog.h"
#include "app/library/playback_queue_store.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// One width per column, in the order of organized_library_table_columns and of the titles set in
// retranslate_ui.
const std::vector<int> DEFAULT_WIDTHS{80, 80, 420, 320, 220, 120, 190, 420, 760};

QString count_text(qint64 value) {
    return format_count(value);
}

qint64 liked_count(const std::vector<OrganizedLibraryFile>& records) {
    return std::count_if(records.begin(), records.end(),
                         [](const OrganizedLibraryFile& record) { return record.is_liked; });
}

} // namespace

// The order counts: connect_widgets needs the widgets of build_layout, and retranslate_ui fills in
// the texts, the liked choices and the column titles that build_layout leaves out. No scan starts
// here; that waits for load_rows.
OrganizedLibraryWidget::OrganizedLibraryWidget(const Json& settings,
                                               AddToFloppyBasket add_to_floppy_basket,
                                               QWidget* parent)
    : PageWidget(Offer::LoadRows | Offer::RowsLoadedOnce | Offer::RefreshPlaybackQueueStatus,
                 settings, parent),
      database_(database_manager()), add_to_floppy_basket_(std::move(add_to_floppy_basket)),
      genre_chooser_(choose_genre_filter) {
    build_layout();
    connect_widgets();
    retranslate_ui();
}

// Both threads may still be using database_, so the page can't go before they end. A scan is asked
// to stop, but an add has no such check: quit() only ends the thread's event loop, and wait()
// blocks until the batch in hand is through.
OrganizedLibraryWidget::~OrganizedLibraryWidget() {
    stop_scan();
    if (add_thread_) {
        add_thread_->quit();
        add_thread_->wait();
    }
}

void OrganizedLibraryWidget::build_layout() {
    title_ = make_page_title(this);
    description_ = make_page_description(this);

    controls_ = new PlaybackControlsWidget(
        user_action("play organized file", [this] { play_selected(); }),
        user_action("pause playback",
                    [this] { status_banner_->set_status(midi_player().pause().message); }),
        user_action("stop playback",
                    [this] { status_banner_->set_status(midi_player().stop().message); }),
        u"table_actions.play"_s, u"organized_library.play.tooltip"_s, u"table_actions.pause"_s,
        u"table_actions.pause.tooltip"_s, u"table_actions.stop"_s, u"table_actions.stop.tooltip"_s,
        this);
    add_queue_button_ =
        action_button("organized add to queue", [this] { add_checked_to_playback_queue(); });
    add_basket_button_ =
        action_button("organized add to basket", [this] { add_checked_to_floppy_basket(); });
    // An empty function means that no basket is wired, so the button stays hidden.
    add_basket_button_->setVisible(static_cast<bool>(add_to_floppy_basket_));
    play_queue_button_ = action_button("organized play queue", [this] { play_queue(); });
    clear_queue_button_ = action_button("organized clear queue", [this] { clear_queue(); });
    refresh_button_ = action_button("organized refresh", [this] { load_rows(); });
    auto* actions = new FlowLayout;
    actions->setSpacing(6);
    actions->addWidget(controls_);
    for (QPushButton* button : {add_queue_button_, add_basket_button_, play_queue_button_,
                                clear_queue_button_, refresh_button_})
        actions->addWidget(button);

    search_label_ = new QLabel(this);
    search_edit_ = new QLineEdit(this);
    search_edit_->setClearButtonEnabled(true);
    liked_label_ = new QLabel(this);
    liked_combo_ = new QComboBox(this);
    genre_label_ = new QLabel(this);
    genre_button_ = action_button("organized genre dialog", [this] { open_genre_filter_dialog(); });
    clear_filters_button_ = action_button("organized clear filters", [this] { clear_filters(); });
    auto* filters = new QHBoxLayout;
    filters->addWidget(search_label_);
    filters->addWidget(search_edit_, 1);
    filters->addWidget(liked_label_);
    filters->addWidget(liked_combo_);
    filters->addWidget(genre_label_);
    filters->addWidget(genre_button_);
    filters->addWidget(clear_filters_button_);

    status_banner_ = new StatusBannerWidget(this);
    show_action_failures_on(status_banner_);
    queue_status_ = new QLabel(this);
    queue_status_->setObjectName(u"MetricSubtitle"_s);
    details_ = new OrganizedFileDetailsWidget(this);
    // A table row carries just its position in current_rows_, and the columns fetch the record
    // through this function when they need it. A row holding 2 reads current_rows_.at(2); at()
    // throws on a stale position rather than reading past the end.
    const auto record = [this](const TableRow& row) -> const OrganizedLibraryFile& {
        return current_rows_.at(static_cast<std::size_t>(row.at(0).toLongLong()));
    };
    ticked_ = make_ticked_table(this, organized_library_table_columns(record), SELECT_COLUMN,
                                TABLE_KEY, DEFAULT_WIDTHS, [this] { update_status_summary(); });
    // Typing restarts this timer instead of filtering on each keystroke. The liked choice, the
    // genre dialog and the clear button call apply_filters directly.
    filter_debounce_ = new DebouncedAction(this, FILTER_DEBOUNCE_MS, [this] { apply_filters(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addLayout(actions);
    layout->addLayout(filters);
    layout->addWidget(status_banner_);
    layout->addWidget(queue_status_);
    layout->addWidget(details_);
    ticked_.add_to(layout);
    // Made after the other widgets, so it is stacked above them and can cover them.
    overlay_ = new LoadingOverlayWidget(this);
}

void OrganizedLibraryWidget::connect_widgets() {
    connect(search_edit_, &QLineEdit::textChanged, this,
            user_action("organized search typed",
                        [this](const QString&) { filter_debounce_->trigger(); }));
    connect(liked_combo_, &QComboBox::currentIndexChanged, this,
            user_action("organized liked filter", [this](int) { apply_filters(); }));
    connect(ticked_.view, &ResultTableView::cell_clicked, this,
            user_action("organized cell click",
                        [this](int row, int column) { on_cell_clicked(row, column); }));
    connect(ticked_.view, &ResultTableView::cell_double_clicked, this,
            user_action("organized cell double click",
                        [this](int row, int column) { on_cell_double_clicked(row, column); }));
    connect(ticked_.view, &ResultTableView::current_cell_changed, this,
            user_action("organized current cell",
                        [this](int row, int, int, int) { on_current_cell_changed(row); }));
}

void OrganizedLibraryWidget::load_rows() {
    // Set before the check below and before the outcome is known, so a missing folder or a failed
    // scan counts as loaded too.
    set_rows_loaded_once(true);
    if (scan_thread_)
        return;
    refresh_button_->setEnabled(false);
    refresh_button_->setText(t(u"app.refreshing"_s));
    status_banner_->set_status(t(u"app.loading_data"_s));
    // Taken now, while the table still shows the old rows; finish_scan uses it to find the same
    // file again among the new ones.
    const std::optional<QString> remembered = current_path();
    const std::optional<QString> root = resolve_organized_root_from_settings(settings());
    if (!root) {
        show_without_rows(t(u"organized_library.status.no_root"_s));
        end_loading();
        return;
    }
    // A configured folder may be absent, for example on a drive that is not connected. The table
    // is emptied then, since the old rows would point to files that can't be reached.
    if (!QFileInfo(*root).isDir()) {
        show_without_rows(t(u"organized_library.status.root_missing"_s, {{u"path"_s, *root}}));
        end_loading();
        return;
    }
    start_scan(*root, remembered);
}

void OrganizedLibraryWidget::start_scan(const QString& root,
                                        const std::optional<QString>& remembered_path) {
    overlay_->show_loading(t(u"app.loading_data"_s));
    auto* worker = new OrganizedLibraryScanWorker(database_, root);
    // The copy shares its stop state with the worker's own source. Keeping it here lets stop_scan
    // request a stop without touching the worker object, which belongs to the other thread.
    scan_stop_ = worker->stop_source();
    connect(
        worker, &OrganizedLibraryScanWorker::finished_successfully, this,
        guard("organized scan finished",
              [this, remembered_path](const std::shared_ptr<OrganizedLibrarySearchIndex>& scanned) {
                  finish_scan(scanned, remembered_path);
              }));
    // Only the banner changes on failure: search_index_ and current_rows_ keep the rows of the
    // previous scan. The finished signal that follows takes the overlay away.
    connect(worker, &OrganizedLibraryScanWorker::failed, this,
            guard("organized scan failed",
                  [this](const QString& text) { status_banner_->set_status(text); }));
    connect(worker, &OrganizedLibraryScanWorker::finished, this,
            guard("organized scan ended", [this] { end_loading(); }));
    // Started last, once the signals are connected, so that even a very short scan can't finish
    // unheard. Resetting scan_thread_ is what allows the next load_rows to scan.
    scan_thread_ = start_worker_thread(this, worker, [this] { scan_thread_ = nullptr; });
}

void OrganizedLibraryWidget::finish_scan(std::shared_ptr<OrganizedLibrarySearchIndex> scanned,
                                         const std::optional<QString>& remembered_path) {
    // The new index has not been merged with the cached genres yet. That merge is put off until
    // the dialog opens, unless a genre filter is active: its rows can't be matched before the
    // genres are in place.
    genre_metadata_loaded_ = false;
    search_index_ = std::move(scanned);
    if (genre_filter_value_ != GENRE_FILTER_ALL)
        ensure_genre_metadata_loaded();
    // May reset a genre that the new records no longer offer, so it has to come before the
    // filtering.
    update_genre_button_text();
    // The current row belongs to the old table, so apply_filters is told not to restore it; the
    // path remembered before the scan is selected next.
    apply_filters(false);
    select_row_by_path(remembered_path);
    refresh_playback_queue_status();
}

void OrganizedLibraryWidget::show_without_rows(const QString& message) {
    set_all_rows({});
    // Emptied before fill_table, which builds the table from this vector.
    current_rows_.clear();
    fill_table();
    status_banner_->set_status(message);
    details_->clear();
    refresh_playback_queue_status();
}

// Ends each way out of load_rows once it has disabled the button: no folder set, folder missing,
// or scan over, whether it succeeded or failed. The label is set without asking scan_thread_,
// which may not be reset yet.
void OrganizedLibraryWidget::end_loading() {
    overlay_->hide_loading();
    refresh_button_->setEnabled(true);
    refresh_button_->setText(t(u"organized_library.refresh"_s));
}

// Blocks the calling thread until the scan has noticed the request and returned, so the wait lasts
// as long as the scan takes to look at its token.
void OrganizedLibraryWidget::stop_scan() {
    if (!scan_thread_)
        return;
    scan_stop_.request_stop();
    scan_thread_->quit();
    scan_thread_->wait();
}

void OrganizedLibraryWidget::update_settings(const Json& settings) {
    defer_row_reload_after_settings_change(settings);
}

// Builds the index anew on the calling thread, including the folded search texts, which is slow
// for a large library. finish_scan avoids this by adopting the worker's finished index, and a like
// changes the existing one.
void OrganizedLibraryWidget::set_all_rows(std::vector<OrganizedLibraryFile> rows) {
    search_index_ = std::make_shared<OrganizedLibrarySearchIndex>(std::move(rows));
}

// An unknown or missing value counts as no liked filter. That covers the first call from
// fill_liked_combo, when the combo is still empty and currentData() is invalid.
QString OrganizedLibraryWidget::liked_filter_value() const {
    const QString value = liked_combo_->currentData().toString();
    return value == LIKED_FILTER_LIKED || value == LIKED_FILTER_UNLIKED ? value : LIKED_FILTER_ALL;
}

OrganizedLibraryFilterCriteria OrganizedLibraryWidget::criteria() const {
    return {search_edit_->text(), liked_filter_value(), genre_filter_value_};
}

// The selection is carried over by file path, because row numbers change with the filter: a file
// in row 7 may be in row 2 afterwards. The path has to be read before current_rows_ is replaced,
// and the table filled before a row is selected.
void OrganizedLibraryWidget::apply_filters(bool restore_selection) {
    const std::optional<QString> remembered =
        restore_selection ? current_path() : std::optional<QString>();
    current_rows_ = search_index_->matching_rows(criteria());
    fill_table();
    select_row_by_path(remembered);
    update_status_summary();
}

// Three records give the rows 0, 1 and 2 and no texts, so refilling stays cheap for a large
// library.
void OrganizedLibraryWidget::fill_table() {
    std::vector<QVariantList> values;
    values.reserve(current_rows_.size());
    for (std::size_t i = 0; i < current_rows_.size(); ++i)
        values.push_back({static_cast<qlonglong>(i)});
    ticked_.model->fill(make_table_rows({u"index"_s}, std::move(values)));
    ticked_.selection->reset_select_all_checkbox();
}

// Falls back to the first row when there is no path or the file is filtered out, and to -1 when
// the table is empty. With five rows and the path at index 4 the result is 4; without a match it
// is 0.
void OrganizedLibraryWidget::select_row_by_path(const std::optional<QString>& path) {
    int row = current_rows_.empty() ? -1 : 0;
    if (path) {
        for (std::size_t i = 0; i < current_rows_.size(); ++i) {
            if (current_rows_[i].file_path == *path) {
                row = static_cast<int>(i);
                break;
            }
        }
    }
    set_current_row(row);
}

void OrganizedLibraryWidget::set_current_row(int row) {
    if (row < 0) {
        details_->clear();
        return;
    }
    // Puts the current cell on the first text column, past the tick box and the heart. The details
    // are also written directly below, because selecting the cell that is already current reports
    // no change; this happens after a like. The row must lie within current_rows_ here.
    ticked_.view->setCurrentIndex(ticked_.model->index(row, LIKED_COLUMN + 1));
    details_->show_file(current_rows_[static_cast<std::size_t>(row)]);
}

// None when no cell is current or when the view's row lies beyond current_rows_, so callers
// needn't check the range themselves.
std::optional<QString> OrganizedLibraryWidget::current_path() const {
    const int row = ticked_.view->current_row();
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return std::nullopt;
    return current_rows_[static_cast<std::size_t>(row)].file_path;
}

// Returns copies, so a worker thread can go on using them while the page filters or rescans. The
// ticks are positions in current_rows_, which means that records hidden by the filter are not
// included.
std::vector<OrganizedLibraryFile> OrganizedLibraryWidget::checked_records() const {
    std::vector<OrganizedLibraryFile> records;
    for (int row : ticked_.selection->get_checked_row_indices()) {
        if (row >= 0 && row < static_cast<int>(current_rows_.size()))
            records.push_back(current_rows_[static_cast<std::size_t>(row)]);
    }
    return records;
}

// Counts likes among the shown rows, while refresh_playback_queue_status counts them over the
// whole library. With 500 files, 40 of them liked, and a filter that leaves 12 with 3 liked, the
// banner gets 3, 12 and 500 and the queue line gets 40.
void OrganizedLibraryWidget::update_status_summary() {
    const qint64 queue = PlaybackQueueStore(database_).get_active_playback_queue_count();
    const QVariantMap common{{u"selected"_s, count_text(ticked_.selection->get_selected_count())},
                             {u"queue"_s, count_text(queue)},
                             {u"liked"_s, count_text(liked_count(current_rows_))}};
    QVariantMap values = common;
    if (criteria().has_active_filters()) {
        values.insert(u"visible"_s, count_text(static_cast<qint64>(current_rows_.size())));
        values.insert(u"total"_s, count_text(static_cast<qint64>(all_rows().size())));
        status_banner_->set_status(
            t(u"organized_library.status.filtered_summary_with_liked"_s, values));
    } else {
        values.insert(u"count"_s, count_text(static_cast<qint64>(current_rows_.size())));
        status_banner_->set_status(t(u"organized_library.status.summary_with_liked"_s, values));
    }
}

void OrganizedLibraryWidget::refresh_playback_queue_status() {
    const qint64 queue = PlaybackQueueStore(database_).get_active_playback_queue_count();
    queue_status_->setText(
        t(u"organized_library.playback_queue.status_with_liked"_s,
          {{u"count"_s, count_text(queue)}, {u"liked"_s, count_text(liked_count(all_rows()))}}));
}

void OrganizedLibraryWidget::clear_checked_rows(bool update_status) {
    ticked_.selection->clear(update_status);
}

void OrganizedLibraryWidget::clear_filters() {
    search_edit_->clear();
    // Without the blocker the combo would run apply_filters while the old genre is still set.
    // Index 0 is the entry for all files, added first by fill_liked_combo. Clearing the search
    // text still triggers the debounced pass, which filters once more a little later.
    const QSignalBlocker blocker(liked_combo_);
    liked_combo_->setCurrentIndex(0);
    genre_filter_value_ = GENRE_FILTER_ALL;
    update_genre_button_text();
    apply_filters();
}

void OrganizedLibraryWidget::toggle_like_for_row_index(int row) {
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return;
    // A copy, not a reference: apply_filters below may replace current_rows_, and the record's
    // name is needed afterwards for the banner.
    const OrganizedLibraryFile record = current_rows_[static_cast<std::size_t>(row)];
    const bool liked =
        OrganizedLibraryCatalog(database_).toggle_organized_library_file_liked(record);
    // The index changes in place: rebuilding it over a large library would hold the window.
    for (OrganizedLibraryFile& item : current_rows_) {
        if (item.file_path == record.file_path)
            item.is_liked = liked;
    }
    search_index_->set_liked(record.file_path, liked);
    const OrganizedLibraryFile& updated = current_rows_[static_cast<std::size_t>(row)];
    // If the row still passes the liked filter, writing its unchanged value back makes the table
    // show the new heart while scroll position and rows stay put. Otherwise, as when a file is
    // unliked under the liked-only filter, the row has to leave and the table is filtered again.
    if (organized_library_row_matches_liked_filter(updated, liked_filter_value())) {
        ticked_.model->set_row(row, ticked_.model->row(row));
        set_current_row(row);
        ticked_.selection->reset_select_all_checkbox();
        update_status_summary();
    } else {
        apply_filters();
    }
    refresh_playback_queue_status();
    // Comes last because both branches above write the summary into the same banner.
    status_banner_->set_status(
        t(u"organized_library.favorite.toggled"_s,
          {{u"filename"_s, record.filename},
           {u"state"_s, t(liked ? u"organized_library.favorite.state_liked"_s
                                : u"organized_library.favorite.state_unliked"_s)}}));
}

void OrganizedLibraryWidget::on_cell_clicked(int row, int column) {
    if (column == LIKED_COLUMN)
        toggle_like_for_row_index(row);
}

void OrganizedLibraryWidget::on_cell_double_clicked(int row, int column) {
    if (row < 0 || row >= static_cast<int>(current_rows_.size()))
        return;
    // A double click on the heart counts as a like click and does not announce the file through
    // file_selected.
    if (column == LIKED_COLUMN) {
        toggle_like_for_row_index(row);
        return;
    }
    set_current_row(row);
    emit file_selected(current_rows_[static_cast<std::size_t>(row)].file_path);
}

void OrganizedLibraryWidget::on_current_cell_changed(int row) {
    if (row >= 0 && row < static_cast<int>(current_rows_.size()))
        details_->show_file(current_rows_[static_cast<std::size_t>(row)]);
    else
        details_->clear();
}

void OrganizedLibraryWidget::play_selected() {
    const std::optional<QString> path = current_path();
    if (!path) {
        status_banner_->set_status(t(u"midi_player.no_file_selected"_s));
        return;
    }
    status_banner_->set_status(midi_player().play(*path).message);
}

// The first function runs on the worker thread and creates its own store there; the second runs
// after success and may touch widgets. AddCounts is filled by position: processed, added,
// existing, failed, total.
void OrganizedLibraryWidget::add_checked_to_playback_queue() {
    add_checked(
        "organized_library.playback_queue", u"queue"_s,
        [this](const std::vector<OrganizedLibraryFile>& records) {
            const PlaybackQueueAddSummary added =
                PlaybackQueueStore(database_).add_organized_files_to_playback_queue(records);
            return AddCounts{added.processed_count, added.added_count, added.already_existing_count,
                             added.failed_count, added.active_queue_count};
        },
        [this] {
            refresh_playback_queue_status();
            emit queue_changed();
        });
}

void OrganizedLibraryWidget::add_checked_to_floppy_basket() {
    if (!add_to_floppy_basket_)
        return;
    // The worker gets its own copy of the basket function and so reads no member of the page. The
    // check above matters because calling an empty std::function throws.
    add_checked(
        "organized_library.disk_image_basket", u"basket"_s,
        [add = add_to_floppy_basket_](const std::vector<OrganizedLibraryFile>& records) {
            const FloppyBasketAddCounts added = add(records);
            return AddCounts{added.processed, added.added, added.already_existing, added.failed,
                             added.basket_count};
        },
        [this] { emit basket_changed(); });
}

// The shared course of both adds, one at a time whatever the target. key_prefix selects the family
// of texts, so "organized_library.playback_queue" leads to
// "organized_library.playback_queue.adding", and total_name is the placeholder that receives the
// target's new total.
void OrganizedLibraryWidget::add_checked(const char* key_prefix, const QString& total_name,
                                         AddRecords add, const std::function<void()>& after) {
    if (add_thread_)
        return;
    const QString prefix = QString::fromLatin1(key_prefix);
    std::vector<OrganizedLibraryFile> records = checked_records();
    if (records.empty()) {
        status_banner_->set_status(t(prefix + u".no_selection"_s));
        return;
    }
    set_adding(true);
    // Has to read the size before the records are moved into the worker's function below.
    status_banner_->set_status(
        t(prefix + u".adding"_s, {{u"count"_s, count_text(static_cast<qint64>(records.size()))}}));
    add_thread_ = run_background_task(
        this, "organized add",
        [add = std::move(add), records = std::move(records)](const std::stop_token&) {
            return QVariant::fromValue(add(records));
        },
        [this, prefix, total_name, after](const QVariant& result) {
            const auto counts = result.value<AddCounts>();
            // Ticks are dropped on success only; after a failure they stay, so the same files can
            // be tried again. False is passed because the detailed result is about to fill the
            // banner.
            clear_checked_rows(false);
            status_banner_->set_status(t(prefix + u".add_selected_detailed"_s,
                                         {{u"processed"_s, count_text(counts.processed)},
                                          {u"added"_s, count_text(counts.added)},
                                          {u"existing"_s, count_text(counts.existing)},
                                          {u"failed"_s, count_text(counts.failed)},
                                          {total_name, count_text(counts.total)}}));
            after();
        },
        action_failure_reporter(),
        [this] {
            add_thread_ = nullptr;
            set_adding(false);
        });
}

// Clearing the queue is held back as well, so it can't be emptied halfway through an add. Playing
// from it remains possible.
void OrganizedLibraryWidget::set_adding(bool adding) {
    for (QPushButton* button : {add_queue_button_, add_basket_button_, clear_queue_button_})
        button->setEnabled(!adding);
}

void OrganizedLibraryWidget::play_queue() {
    const std::optional<PlaybackQueueItem> next =
        PlaybackQueueStore(database_).get_next_active_playback_queue_item();
    if (!next) {
        status_banner_->set_status(t(u"organized_library.playback_queue.empty"_s));
        return;
    }
    // A failed start is not treated separately: the player's message becomes part of the banner
    // text, and the queue's listeners are told either way.
    const MidiPlayerResult result = midi_player().play(next->file_path);
    status_banner_->set_status(
        t(u"organized_library.playback_queue.playing"_s,
          {{u"filename"_s, next->filename}, {u"message"_s, result.message}}));
    refresh_playback_queue_status();
    emit queue_changed();
}

void OrganizedLibraryWidget::clear_queue() {
    const qint64 cleared = PlaybackQueueStore(database_).clear_active_playback_queue();
    status_banner_->set_status(cleared == 0 ? t(u"organized_library.playback_queue.empty"_s)
                                            : t(u"organized_library.playback_queue.cleared"_s,
                                                {{u"count"_s, count_text(cleared)}}));
    refresh_playback_queue_status();
    emit queue_changed();
}

void OrganizedLibraryWidget::showEvent(QShowEvent* event) {
    PageWidget::showEvent(event);
    // Other pages may have changed the queue while this one was hidden, so the counts are read
    // again. During a scan this is skipped, as the summary would overwrite the loading message and
    // finish_scan refreshes both anyway.
    if (rows_loaded_once() && !scan_thread_) {
        refresh_playback_queue_status();
        update_status_summary();
    }
}

// Rebuilds the entries in the current language and keeps the choice by its stored value, not by
// its label. The value is read before clear() drops it, and the blocker stops the rebuilding from
// filtering the table. findData gives -1 for an unknown value, which max turns into the first
// entry.
void OrganizedLibraryWidget::fill_liked_combo() {
    const QString chosen = liked_filter_value();
    const QSignalBlocker blocker(liked_combo_);
    liked_combo_->clear();
    liked_combo_->addItem(t(u"organized_library.filter.liked_all"_s), LIKED_FILTER_ALL);
    liked_combo_->addItem(t(u"organized_library.filter.liked_only"_s), LIKED_FILTER_LIKED);
    liked_combo_->addItem(t(u"organized_library.filter.unliked_only"_s), LIKED_FILTER_UNLIKED);
    liked_combo_->setCurrentIndex(std::max(0, liked_combo_->findData(chosen)));
}

// Also supplies the first texts when the constructor calls it. The banner is left alone, so its
// message keeps the old language until something writes a new one.
void OrganizedLibraryWidget::retranslate_ui() {
    title_->setText(t(u"organized_library.title"_s));
    description_->setText(t(u"organized_library.description"_s));
    set_button_texts(add_queue_button_, u"organized_library.playback_queue.add_selected"_s);
    set_button_texts(add_basket_button_, u"organized_library.disk_image_basket.add_selected"_s);
    set_button_texts(play_queue_button_, u"organized_library.playback_queue.play"_s);
    set_button_texts(clear_queue_button_, u"organized_library.playback_queue.clear"_s);
    set_button_texts(clear_filters_button_, u"organized_library.filter.clear"_s);
    refresh_button_->setToolTip(t(u"organized_library.refresh.tooltip"_s));
    // A language change during a scan must not make the button look ready again.
    refresh_button_->setText(
        t(scan_thread_ ? u"app.refreshing"_s : u"organized_library.refresh"_s));
    search_label_->setText(t(u"organized_library.filter.search_label"_s));
    search_edit_->setPlaceholderText(t(u"organized_library.filter.search_placeholder"_s));
    search_edit_->setToolTip(t(u"organized_library.filter.search.tooltip"_s));
    liked_label_->setText(t(u"organized_library.filter.liked_label"_s));
    liked_combo_->setToolTip(t(u"organized_library.filter.liked.tooltip"_s));
    fill_liked_combo();
    genre_label_->setText(t(u"organized_library.filter.genre_label"_s));
    genre_button_->setToolTip(t(u"organized_library.filter.genre.tooltip"_s));
    // The button's label is a translated option, so it is looked up again by the stored filter
    // value.
    update_genre_button_text();
    ticked_.model->set_column_titles(
        {t(u"table.column.select"_s), t(u"organized_library.column.liked"_s),
         t(u"organized_library.column.filename"_s), t(u"organized_library.column.artist_folder"_s),
         t(u"organized_library.column.genres"_s), t(u"organized_library.column.size"_s),
         t(u"organized_library.column.modified"_s), t(u"organized_library.column.relative_path"_s),
         t(u"organized_library.column.path"_s)});
    controls_->retranslate_ui();
    ticked_.select_all->retranslate_ui();
    details_->retranslate_ui();
    refresh_playback_queue_status();
}

} // namespace vq
