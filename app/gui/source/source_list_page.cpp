/*
 * Runs the shared part of the list pages: a spec describes the table and its texts, and a subclass
 * adds its controls and hands start_load() a query. The query runs on a worker thread; its rows
 * come back by signal, fill the table and refresh the status line. Ticked rows then feed the
 * review queue or the player. Numbered loads keep out late results of an earlier query, and a
 * cached queue count lets the status line be redrawn without a database read. Subclass
 * constructors call retranslate_ui() themselves once their controls exist.
 */
#include "app/gui/source/source_list_page.h"

#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/core/worker_thread.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/table_selection_controller.h"
#include "app/gui/widgets/ticked_table.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/review_queue_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The queue count of the status line reads at most this many entries.
constexpr qint64 QUEUE_COUNT_LIMIT = 100000;

// Works on a copy, so spec_.columns keeps its own numbering: spec column 0 is table column 1.
std::vector<TableColumn> with_tick_column(std::vector<TableColumn> columns) {
    columns.insert(columns.begin(), TableColumn{});
    return columns;
}

} // namespace

// spec_ has to be initialised before ticked_, which reads its columns, key and widths. The spec
// parameter is moved from, so later code must use spec_. controls_row_ stays empty here for the
// subclass to fill.
SourceListPage::SourceListPage(Offers offers, const Json& settings, DatabaseManager& database,
                               SourceListPageSpec spec, QWidget* parent)
    : PageWidget(offers, settings, parent), database_(database), spec_(std::move(spec)),
      title_(make_page_title(this)), controls_row_(new QHBoxLayout), action_row_(new QHBoxLayout),
      playback_(new PlaybackControlsWidget(
          user_action("play a list file", [this] { play_selected(); }),
          user_action("pause playback", [this] { show_message(midi_player().pause().message); }),
          user_action("stop playback", [this] { show_message(midi_player().stop().message); }),
          u"table_actions.play"_s, u"table_actions.play.tooltip"_s, u"table_actions.pause"_s,
          u"table_actions.pause.tooltip"_s, u"table_actions.stop"_s,
          u"table_actions.stop.tooltip"_s, this)),
      add_to_queue_(action_button("add rows to the review queue",
                                  [this] { add_selected_to_review_queue(); })),
      status_(new StatusBannerWidget(this)),
      ticked_(make_ticked_table(this, with_tick_column(spec_.columns), 0, spec_.table_key,
                                spec_.default_widths, [this] { refresh_status(); })) {
    show_action_failures_on(status_);

    action_row_->addWidget(playback_);
    action_row_->addWidget(add_to_queue_);
    action_row_->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addLayout(controls_row_);
    layout->addLayout(action_row_);
    layout->addWidget(status_);
    ticked_.add_to(layout);

    open_file_detail_on_double_click(ticked_.view, ticked_.model);
}

void SourceListPage::update_settings(const Json& settings) {
    defer_row_reload_after_settings_change(settings);
}

void SourceListPage::retranslate_ui() {
    title_->setText(t(QString::fromLatin1(spec_.title_key)));
    playback_->retranslate_ui();
    add_to_queue_->setText(t(u"table_actions.add_selected_to_queue"_s));
    add_to_queue_->setToolTip(t(u"table_actions.add_selected_to_queue.tooltip"_s));
    ticked_.select_all->retranslate_ui();
    QStringList titles{t(u"table.column.select"_s)};
    for (const char* key : spec_.header_keys)
        titles.append(t(QString::fromLatin1(key)));
    ticked_.model->set_column_titles(titles);
    retranslate_controls();
    // During a load the loading message stays; the summary follows with the rows.
    if (!is_loading())
        refresh_status();
}

int SourceListPage::result_limit() const {
    return static_cast<int>(setting_int(settings(), spec_.limit_key, spec_.default_limit));
}

// If load 1 is still running when load 2 starts, loading_generation_ becomes 2. The result of load
// 1 then fails the comparison and is dropped; that of load 2 matches, sets it back to 0 and is
// shown. last_generation_ only counts up, so the number of a finished load is not used again.
void SourceListPage::start_load(SourceListQueryWorker::Query query) {
    set_rows_loaded_once(true);
    const quint64 generation = ++last_generation_;
    loading_generation_ = generation;
    show_message(t(u"source_list.status.loading"_s));
    // Created without a parent, as a QObject with one cannot be moved to another thread, and
    // connected before the thread starts so that no result is missed.
    auto* worker = new SourceListQueryWorker(database_, std::move(query));
    connect(worker, &SourceListQueryWorker::finished_successfully, this,
            guard("show list rows", [this, generation](const SqlRows& rows) {
                if (generation != loading_generation_)
                    return;
                loading_generation_ = 0;
                show_rows(rows);
            }));
    // A failed read keeps the rows shown before and says why.
    connect(worker, &SourceListQueryWorker::failed, this,
            guard("list query failed", [this, generation](const QString& text) {
                if (generation != loading_generation_)
                    return;
                loading_generation_ = 0;
                show_message(text);
            }));
    start_worker_thread(this, worker, {});
}

void SourceListPage::show_rows(const SqlRows& rows) {
    ticked_.selection->reset_select_all_checkbox();
    ticked_.model->fill(rows);
    // The count has to be read before the status line, which shows the cached queue_count_.
    refresh_queue_count();
    refresh_status();
}

void SourceListPage::refresh_queue_count() {
    queue_count_ =
        std::min(ReviewQueueStore(database_).get_review_queue_count(), QUEUE_COUNT_LIMIT);
}

void SourceListPage::refresh_status() {
    // insert() replaces an existing key, so rows, selected and queue win over a subclass value of
    // the same name.
    QVariantMap values = extra_status_values();
    values.insert(u"rows"_s, format_count(ticked_.model->row_count()));
    values.insert(u"selected"_s, format_count(ticked_.selection->get_selected_count()));
    values.insert(u"queue"_s, format_count(queue_count_));
    show_message(t(QString::fromLatin1(spec_.status_key), values));
}

void SourceListPage::show_message(const QString& message) {
    status_->set_status(message);
}

void SourceListPage::add_selected_to_review_queue() {
    const QStringList paths = ticked_.ticked_texts(u"file_path"_s);
    if (paths.isEmpty()) {
        show_message(t(u"table_actions.no_rows_selected"_s));
        return;
    }
    ReviewQueueAddSummary summary;
    try {
        summary = ReviewQueueStore(database_).add_file_paths_to_review_queue(
            paths, spec_.review_reason, spec_.review_source);
    } catch (...) {
        // Paths added before the failing one stay added.
        emit queue_changed();
        // The ticks are still set at this point, so the same rows can be tried again.
        throw;
    }
    ticked_.selection->clear(false);
    emit queue_changed();
    // The summary brings the new queue size along, which saves a separate count.
    queue_count_ = std::min(summary.active_queue_count, QUEUE_COUNT_LIMIT);
    show_message(t(QString::fromLatin1(spec_.after_add_key),
                   {{u"processed"_s, format_count(summary.processed_count)},
                    {u"added"_s, format_count(summary.added_count)},
                    {u"updated"_s, format_count(summary.updated_count)},
                    {u"failed"_s, format_count(summary.failed_count)},
                    {u"queue"_s, format_count(queue_count_)}}));
}

// A tick beats the current row: with row 4 ticked and row 2 current, row 4 is played. With several
// ticks the first index in the list counts. No usable row gives an empty string, which
// play_selected() answers with a message.
QString SourceListPage::file_to_play() const {
    const std::vector<int> ticked = ticked_.selection->get_checked_row_indices();
    const int row = ticked.empty() ? ticked_.view->current_row() : ticked.front();
    if (row < 0 || row >= ticked_.model->row_count())
        return {};
    return ticked_.model->row(row).value(u"file_path"_s).toString();
}

void SourceListPage::play_selected() {
    const QString path = file_to_play();
    if (path.isEmpty()) {
        show_message(t(u"midi_player.no_file_selected"_s));
        return;
    }
    // True means the subclass has already shown why the file cannot be played, so its message must
    // stay and the player is not called.
    if (explain_unplayable_file(path))
        return;
    show_message(midi_player().play(path).message);
}

void SourceListPage::order_tabs_as_drawn() {
    // The pages add their own controls after the table exists, which would put them last.
    QList<QWidget*> drawn;
    // A group of controls (the playback buttons) takes part through its own controls.
    const auto add_focusable = [&drawn](QWidget* widget) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            drawn.append(widget);
            return;
        }
        // Walks the focus chain onward from the group and stops at the first widget that is not
        // inside it.
        for (QWidget* inner = widget->nextInFocusChain(); widget->isAncestorOf(inner);
             inner = inner->nextInFocusChain())
            if (inner->focusPolicy() & Qt::TabFocus)
                drawn.append(inner);
    };
    // Stretches in a row have no widget, so widget() returns null and they are passed over.
    for (QHBoxLayout* row : {controls_row_, action_row_})
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* widget = row->itemAt(i)->widget())
                add_focusable(widget);
    add_focusable(ticked_.select_all);
    add_focusable(ticked_.view);
    // setTabOrder links two neighbours at a time: for A, B, C it is called with A, B and then with
    // B, C.
    for (qsizetype i = 1; i < drawn.size(); ++i)
        setTabOrder(drawn[i - 1], drawn[i]);
}

void SourceListPage::showEvent(QShowEvent* event) {
    PageWidget::showEvent(event);
    guarded("order the tab chain", [this] { order_tabs_as_drawn(); });
    // The queue can change elsewhere while this page is hidden, so its count is read again, but
    // not the rows. This is left out before the first load, on an empty table and during a load,
    // whose message would be overwritten.
    guarded("refresh list status", [this] {
        if (rows_loaded_once() && ticked_.model->row_count() > 0 && !is_loading()) {
            refresh_queue_count();
            refresh_status();
        }
    });
}

} // namespace vq
