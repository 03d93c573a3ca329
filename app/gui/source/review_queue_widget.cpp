/*
 * Shows the active review queue entries in a ticked table and acts on them. Rows go from
 * ReviewQueueStore straight into the table model, and the queue and basket actions take their
 * record ids from the ticked rows. Removing and emptying run at once and then reload the table;
 * the basket hand-off runs on a worker thread and leaves the rows in place. Results go to the
 * status banner, and changes are announced through queue_changed or basket_changed.
 */
#include "app/gui/source/review_queue_widget.h"

#include "app/core/background_task.h"
#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/table_selection_controller.h"
#include "app/gui/widgets/ticked_table.h"
#include "app/gui/widgets/translated_text.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/source/review_queue_store.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString TABLE_KEY = u"review_queue_results"_s;

// Fields after the tick box, with their header keys.
constexpr std::pair<const char*, const char*> COLUMNS[] = {
    {"filename", "review_queue.column.filename"},
    {"reason", "review_queue.column.reason"},
    {"source", "review_queue.column.source"},
    {"status", "review_queue.column.status"},
    {"quality_score", "review_queue.column.quality"},
    {"deep_analysis_status", "review_queue.column.deep_status"},
    {"xg_detected", "review_queue.column.xg"},
    {"gs_detected", "review_queue.column.gs"},
    {"file_path", "review_queue.column.path"},
};

// Starts with an empty TableColumn for the tick box, so the first entry of COLUMNS lands in table
// column 1. Titles and widths count the same way: 9 entries in COLUMNS, 10 titles, 10 widths. A
// new field needs a width at the matching place.
std::vector<TableColumn> review_queue_columns() {
    std::vector<TableColumn> columns{TableColumn{}};
    for (const auto& [field, header] : COLUMNS)
        columns.push_back(TableColumn::field({}, QString::fromLatin1(field)));
    return columns;
}

} // namespace

ReviewQueueWidget::ReviewQueueWidget(const Json& settings, DatabaseManager& database,
                                     FloppyBasketHandOff add_to_basket, QWidget* parent)
    : PageWidget(Offer::LoadRows, settings, parent), database_(database),
      add_to_basket_callback_(std::move(add_to_basket)), title_(make_page_title(this)),
      description_(make_page_description(this)), status_(new StatusBannerWidget(this)),
      playback_(new PlaybackControlsWidget(
          user_action("play a review queue file", [this] { play_current(); }),
          user_action("pause playback", [this] { show_message(midi_player().pause().message); }),
          user_action("stop playback", [this] { show_message(midi_player().stop().message); }),
          u"table_actions.play"_s, u"review_queue.play.tooltip"_s, u"table_actions.pause"_s,
          u"table_actions.pause.tooltip"_s, u"table_actions.stop"_s,
          u"table_actions.stop.tooltip"_s, this)),
      ticked_(make_ticked_table(this, review_queue_columns(), 0, TABLE_KEY,
                                {90, 320, 240, 130, 120, 110, 100, 80, 80, 650},
                                [this] { refresh_status(); })) {
    show_action_failures_on(status_);

    // The buttons wrap onto another row when their texts (another language) outgrow the window.
    auto* buttons = new FlowLayout;
    buttons->setSpacing(6);
    refresh_ = action_button("reload the review queue", [this] { load_rows(); });
    add_to_basket_ = action_button("hand entries to the floppy basket",
                                   [this] { add_selected_to_floppy_basket(); });
    remove_ = action_button("remove review queue entries", [this] { remove_selected(); });
    empty_ = action_button("empty the review queue", [this] { empty_queue(); });
    for (QPushButton* button : {refresh_, add_to_basket_, remove_, empty_})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(playback_);
    ticked_.add_to(layout);

    open_file_detail_on_double_click(ticked_.view, ticked_.model);

    // Both calls have to stay at the end: retranslate_ui() writes to the four buttons and reads
    // the table for its status line, and load_rows() fills the model.
    retranslate_ui();
    load_rows();
}

// A running hand-off ends before the page: a running thread may never be destroyed.
ReviewQueueWidget::~ReviewQueueWidget() {
    // The task does not look at its stop token, so wait() holds the destructor until the hand-off
    // callback has returned.
    if (add_thread_) {
        add_thread_->quit();
        add_thread_->wait();
    }
}

// Reads on the calling thread and asks for at most ROW_LIMIT entries, so the status line counts
// the rows shown, not the whole queue. The status comes last because it counts the new rows and
// ticks.
void ReviewQueueWidget::load_rows() {
    SqlRows records =
        ReviewQueueStore(database_).get_review_queue_records(REVIEW_QUEUE_ACTIVE, ROW_LIMIT);
    ticked_.selection->reset_select_all_checkbox();
    ticked_.model->fill(std::move(records));
    refresh_status();
}

void ReviewQueueWidget::retranslate_ui() {
    title_->setText(t(u"review_queue.title"_s));
    description_->setText(t(u"review_queue.description"_s));
    refresh_->setText(t(u"review_queue.refresh"_s));
    const std::pair<QPushButton*, QString> keyed[] = {
        {add_to_basket_, u"review_queue.add_selected_to_floppy_basket"_s},
        {remove_, u"review_queue.remove_selected"_s},
        {empty_, u"review_queue.empty_queue"_s},
    };
    for (const auto& [button, key] : keyed)
        set_button_texts(button, key);
    playback_->retranslate_ui();
    ticked_.select_all->retranslate_ui();
    QStringList titles{t(u"table.column.select"_s)};
    for (const auto& column : COLUMNS)
        titles.append(t(QString::fromLatin1(column.second)));
    ticked_.model->set_column_titles(titles);
    refresh_status();
}

void ReviewQueueWidget::refresh_status() {
    show_message(t(u"review_queue.status.summary"_s,
                   {{u"count"_s, format_count(ticked_.model->row_count())},
                    {u"selected"_s, format_count(ticked_.selection->get_selected_count())}}));
}

void ReviewQueueWidget::show_message(const QString& message) {
    status_->set_status(message);
}

void ReviewQueueWidget::add_selected_to_floppy_basket() {
    // One hand-off at a time: a second call while one is running is dropped without a message.
    if (add_thread_)
        return;
    QStringList ids = ticked_.ticked_texts(u"id"_s);
    // A null QString equals an empty one, so this drops rows without an id: "a", "" and "b" leave
    // two ids. If none are left, it counts as no selection.
    ids.removeAll(QString());
    if (ids.isEmpty()) {
        show_message(t(u"review_queue.no_selection"_s));
        return;
    }
    add_to_basket_->setEnabled(false);
    show_message(t(u"review_queue.status.adding_to_basket"_s,
                   {{u"count"_s, format_count(static_cast<qint64>(ids.size()))}}));
    // The task works on its own copies of the callback and the ids, so ticks changed in the
    // meantime do not alter what is handed over.
    add_thread_ = run_background_task(
        this, "hand entries to the floppy basket",
        [add = add_to_basket_callback_, ids](const std::stop_token&) {
            return QVariant::fromValue(add(ids));
        },
        [this](const QVariant& result) {
            // The ticks are cleared but the rows are not reloaded; the message can therefore state
            // 0 selected.
            ticked_.selection->clear(false);
            show_message(
                t(u"review_queue.status.added_to_basket_summary"_s,
                  {{u"added"_s, format_count(result.value<FloppyBasketCountResult>().count)},
                   {u"selected"_s, u"0"_s}}));
            emit basket_changed();
        },
        action_failure_reporter(),
        [this] {
            // Until this runs, is_adding() stays true and further hand-offs are refused.
            add_thread_ = nullptr;
            add_to_basket_->setEnabled(true);
        });
}

void ReviewQueueWidget::remove_selected() {
    const QStringList ids = ticked_.ticked_texts(u"id"_s);
    if (ids.isEmpty()) {
        show_message(t(u"review_queue.no_selection"_s));
        return;
    }
    ReviewQueueStore store(database_);
    qint64 removed = 0;
    // Each id is removed by its own call and only successes count: three ids with one unsuccessful
    // result give 2. If the third call throws after two removals, the table is reloaded and the
    // signal sent for those two, then the exception goes on to the caller.
    try {
        for (const QString& id : ids)
            removed += store.remove_review_queue_record(id).success ? 1 : 0;
    } catch (...) {
        // Entries removed before the failing one stay removed: list what the queue holds.
        if (removed > 0) {
            load_rows();
            emit queue_changed();
        }
        throw;
    }
    load_rows();
    // load_rows() writes a status line of its own, so this message has to come after it. The
    // active count is that of the reloaded table.
    show_message(t(u"review_queue.status.removed_summary"_s,
                   {{u"removed"_s, format_count(removed)},
                    {u"active"_s, format_count(ticked_.model->row_count())},
                    {u"selected"_s, u"0"_s}}));
    emit queue_changed();
}

void ReviewQueueWidget::empty_queue() {
    if (ticked_.model->row_count() == 0) {
        show_message(t(u"review_queue.empty_already"_s));
        return;
    }
    // The question counts the rows shown, while the message after emptying takes the number the
    // store reports. Answering no leaves queue and table as they are.
    if (!dialog_provider().ask_yes_no(this, t(u"review_queue.empty_queue"_s),
                                      t(u"review_queue.empty_queue.confirm"_s,
                                        {{u"count"_s, format_count(ticked_.model->row_count())}})))
        return;
    const ReviewQueueChangeResult result = ReviewQueueStore(database_).clear_review_queue();
    load_rows();
    show_message(
        t(u"review_queue.emptied_count"_s, {{u"count"_s, format_count(result.removed_count)}}));
    emit queue_changed();
}

void ReviewQueueWidget::play_current() {
    // Plays the current row, whatever is ticked. A row index outside the model, such as -1, gives
    // an empty path and so the no-file message instead of a call to the player.
    const int row = ticked_.view->current_row();
    const QString path = row >= 0 && row < ticked_.model->row_count()
                             ? ticked_.model->row(row).value(u"file_path"_s).toString()
                             : QString();
    if (path.isEmpty()) {
        show_message(t(u"midi_player.no_file_selected"_s));
        return;
    }
    show_message(midi_player().play(path).message);
}

void ReviewQueueWidget::showEvent(QShowEvent* event) {
    PageWidget::showEvent(event);
    // Only the status line is rewritten here; the rows stay as the last load_rows() left them.
    guarded("refresh review queue status", [this] { refresh_status(); });
}

} // namespace vq
