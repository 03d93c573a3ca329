#include "app/gui/floppy/floppy_creator_widget.h"

#include "app/core/guard.h"
#include "app/core/number_text.h"
#include "app/floppy/floppy_disk_packing.h"
#include "app/gui/floppy/floppy_background_task.h"
#include "app/gui/shell/folder_opener.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/loading_overlay_widget.h"
#include "app/gui/widgets/no_wheel_boxes.h"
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

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The order here is shared with COLUMN_KEYS and with the value lists built in fill_table(); a
// change to one needs the same change in the others.
const QStringList ROW_FIELDS = {u"disk_number"_s,     u"disk_position"_s, u"filename"_s,
                                u"file_size_bytes"_s, u"source"_s,        u"status"_s,
                                u"file_path"_s};
// Has one entry more than ROW_FIELDS, because the tick column comes first and has no field. Field
// i therefore takes its title from entry i + 1, for example "filename" at 2 from the key at 3.
const char* const COLUMN_KEYS[] = {"table.column.select",
                                   "floppy_creator.column.disk",
                                   "floppy_creator.column.position",
                                   "floppy_creator.column.filename",
                                   "floppy_creator.column.size",
                                   "floppy_creator.column.source",
                                   "floppy_creator.column.status",
                                   "floppy_creator.column.path"};

// A missing number becomes an invalid QVariant instead of 0, so an entry without a disk or
// position is not shown as being on disk 0.
QVariant optional_value(const std::optional<qint64>& value) {
    return value ? QVariant(*value) : QVariant();
}

std::vector<TableColumn> basket_columns() {
    std::vector<TableColumn> columns;
    columns.push_back({t(QString::fromLatin1(COLUMN_KEYS[0])), {}, {}, {}});
    for (int i = 0; i < ROW_FIELDS.size(); ++i) {
        TableColumn column =
            TableColumn::field(t(QString::fromLatin1(COLUMN_KEYS[i + 1])), ROW_FIELDS[i]);
        // The row keeps the raw byte count and only the displayed text is formatted.
        if (ROW_FIELDS[i] == u"file_size_bytes"_s)
            column.text = [](const TableRow& row) {
                return format_bytes(row.value(u"file_size_bytes"_s).toLongLong());
            };
        // Copies the text function, so it has to come after the size override above. The tooltip
        // lets a name or path that is wider than its column be read in full.
        if (ROW_FIELDS[i] == u"file_path"_s || ROW_FIELDS[i] == u"filename"_s)
            column.tooltip = column.text;
        columns.push_back(std::move(column));
    }
    return columns;
}

QString count_text(qint64 count) {
    return format_count(count);
}

} // namespace

// The order matters: build_ui() creates the widgets that retranslate_ui() writes to, and
// load_rows() needs the model and the selection controller. The widget pointers hold nothing
// usable before build_ui() has run.
FloppyCreatorWidget::FloppyCreatorWidget(DatabaseManager& database, const Json& settings,
                                         QWidget* parent)
    : PageWidget(Offer::LoadRows, settings, parent), basket_(database) {
    build_ui();
    retranslate_ui();
    load_rows();
}

void FloppyCreatorWidget::build_ui() {
    auto* layout = new QVBoxLayout(this);
    title_ = make_page_title(this);
    description_ = make_page_description(this);
    layout->addWidget(title_);
    layout->addWidget(description_);

    auto* capacity_row = new QHBoxLayout;
    capacity_label_ = new QLabel(this);
    capacity_box_ = new NoWheelComboBox(this);
    capacity_box_->addItem(FAT12_720K.name, FLOPPY_720K_CAPACITY);
    capacity_box_->addItem(FAT12_1440K.name, FLOPPY_1440K_CAPACITY);
    capacity_box_->setCurrentIndex(1);
    connect(capacity_box_, &QComboBox::currentIndexChanged, this,
            user_action("floppy capacity change", [this](int) { refresh_summary_line(); }));
    capacity_row->addWidget(capacity_label_);
    capacity_row->addWidget(capacity_box_);
    capacity_row->addStretch(1);
    layout->addLayout(capacity_row);

    // The buttons wrap onto another row when their texts (another language) outgrow the window.
    auto* action_row = new FlowLayout;
    action_row->setSpacing(6);
    refresh_button_ = action_button("floppy refresh", [this] { load_rows(); });
    pack_button_ = action_button("floppy pack", [this] { pack(); });
    create_img_button_ = action_button("floppy create images", [this] { create_images(); });
    open_output_button_ = action_button("floppy open output", [this] { open_output(); });
    open_output_button_->setEnabled(false);
    remove_selected_button_ =
        action_button("floppy remove selected", [this] { remove_selected(); });
    clear_basket_button_ = action_button("floppy clear basket", [this] { clear_basket(); });
    for (QPushButton* button : {refresh_button_, pack_button_, create_img_button_,
                                open_output_button_, remove_selected_button_, clear_basket_button_})
        action_row->addWidget(button);
    layout->addLayout(action_row);

    playback_controls_ = new PlaybackControlsWidget(
        user_action("floppy play", [this] { play(); }),
        user_action("floppy pause", [this] { pause(); }),
        user_action("floppy stop", [this] { stop(); }), u"table_actions.play"_s,
        u"table_actions.play.tooltip"_s, u"table_actions.pause"_s, u"table_actions.pause.tooltip"_s,
        u"table_actions.stop"_s, u"table_actions.stop.tooltip"_s, this);
    layout->addWidget(playback_controls_);

    summary_label_ = new QLabel(this);
    summary_label_->setObjectName(u"MetricSubtitle"_s);
    summary_label_->setWordWrap(true);
    summary_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(summary_label_);
    status_banner_ = new StatusBannerWidget(this);
    show_action_failures_on(status_banner_);
    layout->addWidget(status_banner_);
    ticked_ = make_ticked_table(this, basket_columns(), 0, QString::fromLatin1(TABLE_KEY),
                                {90, 110, 120, 420, 120, 180, 120, 700},
                                [this] { refresh_status_summary(); });
    ticked_.add_to(layout);
    overlay_ = new LoadingOverlayWidget(this);
}

void FloppyCreatorWidget::retranslate_ui() {
    title_->setText(t(u"floppy_creator.title"_s));
    description_->setText(t(u"floppy_creator.description"_s));
    capacity_label_->setText(t(u"floppy_creator.capacity"_s));
    refresh_button_->setText(t(u"floppy_creator.refresh"_s));
    pack_button_->setText(t(u"floppy_creator.pack"_s));
    create_img_button_->setText(t(u"floppy_creator.create_img"_s));
    create_img_button_->setToolTip(t(u"floppy_creator.create_img.tooltip"_s));
    open_output_button_->setText(t(u"floppy_creator.open_output"_s));
    open_output_button_->setToolTip(t(u"floppy_creator.open_output.tooltip"_s));
    remove_selected_button_->setText(t(u"floppy_creator.remove_selected"_s));
    clear_basket_button_->setText(t(u"floppy_creator.clear_basket"_s));
    playback_controls_->retranslate_ui();
    ticked_.select_all->retranslate_ui();
    ticked_.model->set_column_titles(translated_texts(COLUMN_KEYS));
    refresh_summary_line();
    refresh_status_summary();
}

QString FloppyCreatorWidget::get_floppy_image_output_root() const {
    // The vq:: prefix is required: inside the class the member of the same name hides the free
    // function, and an unqualified call would not find the one that takes settings.
    return vq::get_floppy_image_output_root(settings());
}

// Reads the byte capacity stored as item data, not the visible name. Without a current item the
// empty variant converts to 0, which refresh_summary_line() handles.
qint64 FloppyCreatorWidget::selected_capacity() const {
    return capacity_box_->currentData().toLongLong();
}

void FloppyCreatorWidget::update_settings(const Json& settings) {
    replace_widget_settings(settings);
    load_rows();
}

void FloppyCreatorWidget::load_rows() {
    current_rows_ = basket_.get_floppy_basket_items();
    ticked_.selection->reset_select_all_checkbox();
    fill_table();
    refresh_summary_line();
    refresh_status_summary();
}

void FloppyCreatorWidget::fill_table() {
    std::vector<QVariantList> values;
    values.reserve(current_rows_.size());
    for (const FloppyBasketItem& item : current_rows_)
        values.push_back({optional_value(item.disk_number), optional_value(item.disk_position),
                          item.filename, item.file_size_bytes, item.source, item.status,
                          item.file_path});
    ticked_.model->fill(make_table_rows(ROW_FIELDS, std::move(values)));
}

void FloppyCreatorWidget::refresh_summary_line() {
    const FloppyBasketSummary summary = basket_.get_floppy_basket_summary();
    const qint64 capacity = selected_capacity();
    // Rounds up, so a partly filled disk counts as a whole one: with a capacity of 1000, a total
    // of 2000 gives 2999 / 1000 = 2 and 2001 gives 3000 / 1000 = 3. It divides bytes only and
    // ignores how single files fit, so packing may need more disks. The zero check also prevents a
    // division by zero.
    const qint64 estimated = summary.total_size_bytes == 0 || capacity == 0
                                 ? 0
                                 : (summary.total_size_bytes + capacity - 1) / capacity;
    summary_label_->setText(
        t(u"floppy_creator.summary"_s, {{u"count"_s, count_text(summary.item_count)},
                                        {u"size"_s, format_bytes(summary.total_size_bytes)},
                                        {u"estimated"_s, count_text(estimated)},
                                        {u"assigned"_s, count_text(summary.assigned_disk_count)}}));
}

void FloppyCreatorWidget::refresh_status_summary() {
    set_status(t(u"floppy_creator.status.summary"_s,
                 {{u"count"_s, count_text(ticked_.model->row_count())},
                  {u"selected"_s, count_text(ticked_.selection->get_selected_count())}}));
}

void FloppyCreatorWidget::set_status(const QString& message) {
    status_banner_->set_status(message);
}

// Recomputes the counts each time the page is shown, which also clears an action message left from
// an earlier visit.
void FloppyCreatorWidget::showEvent(QShowEvent* event) {
    PageWidget::showEvent(event);
    guarded("floppy creator shown", [this] { refresh_status_summary(); });
}

void FloppyCreatorWidget::set_all_rows_checked(bool checked) {
    ticked_.selection->set_all_rows_checked(checked);
}

void FloppyCreatorWidget::clear_checked_rows(bool update_status) {
    ticked_.selection->clear(update_status);
}

void FloppyCreatorWidget::pack() {
    const FloppyPackResult result = basket_.pack_floppy_basket(selected_capacity());
    load_rows();
    if (!result.success) {
        set_status(result.message);
        return;
    }
    set_status(t(u"floppy_creator.status.packed_summary"_s,
                 {{u"disks"_s, count_text(result.disk_count)},
                  {u"oversized"_s, count_text(result.oversized_count)},
                  {u"active"_s, count_text(ticked_.model->row_count())},
                  {u"selected"_s, u"0"_s}}));
}

void FloppyCreatorWidget::set_actions_enabled(bool enabled) {
    for (QPushButton* button : {refresh_button_, pack_button_, create_img_button_,
                                remove_selected_button_, clear_basket_button_})
        button->setEnabled(enabled);
    capacity_box_->setEnabled(enabled);
    // Needs both conditions: switching the actions back on after an export must not enable this
    // button while there is still no folder to open.
    open_output_button_->setEnabled(enabled && !last_output_dir_.isEmpty());
}

// Reading the basket's files and writing the images scales with the basket, so it runs on a
// worker thread; the page keeps its buttons off until it ends.
void FloppyCreatorWidget::create_images() {
    // A second start while one is running is ignored; the flag is cleared in the completion
    // callback below.
    if (exporting_)
        return;
    exporting_ = true;
    set_actions_enabled(false);
    const QString running = t(u"floppy_creator.status.creating_img"_s);
    set_status(running);
    overlay_->show_loading(running);
    // Shared by the worker, which fills it, and the completion callback, which reads it after the
    // work has ended. Shared ownership keeps it alive after this function returns.
    auto result = std::make_shared<FloppyExportResult>();
    // Capacity and folder are read here, on the GUI thread, and captured by value, because the
    // work must not touch widgets.
    const qint64 capacity = selected_capacity();
    const QString output_root = get_floppy_image_output_root();
    // The worker calls the page's own service through this pointer, so the service has to outlive
    // the work.
    FloppyBasketService* basket = &basket_;
    // Stays empty unless the work throws. The failure callback runs before the completion
    // callback, which can therefore tell the two outcomes apart by looking at it.
    auto failure = std::make_shared<QString>();
    run_floppy_background_task(
        this,
        [result, basket, capacity, output_root] {
            *result = export_floppy_basket_images(*basket, capacity, output_root);
        },
        [] {}, [failure](const QString& error_text, const QString&) { *failure = error_text; },
        [this, result, failure] {
            // Runs after success and failure alike, so the page is released in one place before
            // the outcome is reported.
            exporting_ = false;
            overlay_->hide_loading();
            set_actions_enabled(true);
            if (!failure->isEmpty()) {
                load_rows();
                set_status(*failure);
                return;
            }
            finish_export(*result);
        });
}

void FloppyCreatorWidget::finish_export(const FloppyExportResult& result) {
    load_rows();
    if (!result.success) {
        set_status(result.message);
        return;
    }
    last_output_dir_ = result.output_dir;
    open_output_button_->setEnabled(!last_output_dir_.isEmpty());
    set_status(t(u"floppy_creator.status.img_created_summary"_s,
                 {{u"count"_s, count_text(result.image_count)},
                  {u"path"_s, result.output_dir},
                  {u"active"_s, count_text(ticked_.model->row_count())},
                  {u"selected"_s, u"0"_s}}));
}

void FloppyCreatorWidget::open_output() {
    if (last_output_dir_.isEmpty()) {
        set_status(t(u"floppy_creator.no_output_folder"_s));
        return;
    }
    // The folder may have been moved or deleted since the export, so it is checked again at each
    // click.
    if (!QFileInfo(last_output_dir_).isDir()) {
        set_status(t(u"floppy_creator.output_folder_missing"_s, {{u"path"_s, last_output_dir_}}));
        return;
    }
    open_folder_in_file_manager(last_output_dir_);
}

void FloppyCreatorWidget::remove_selected() {
    const std::vector<int> ticked = ticked_.selection->get_checked_row_indices();
    if (ticked.empty()) {
        set_status(t(u"floppy_creator.no_selection"_s));
        return;
    }
    qint64 removed = 0;
    try {
        for (const int row : ticked) {
            if (basket_.remove_floppy_basket_item(current_rows_[static_cast<size_t>(row)].id)
                    .success)
                ++removed;
        }
    } catch (...) {
        // Entries removed before the failing one stay removed: list what the basket holds.
        load_rows();
        throw;
    }
    load_rows();
    set_status(t(u"floppy_creator.status.removed_summary"_s,
                 {{u"removed"_s, count_text(removed)},
                  {u"active"_s, count_text(ticked_.model->row_count())},
                  {u"selected"_s, u"0"_s}}));
}

void FloppyCreatorWidget::clear_basket() {
    const FloppyBasketCountResult result = basket_.clear_floppy_basket();
    load_rows();
    set_status(t(u"floppy_creator.cleared_count"_s, {{u"count"_s, count_text(result.count)}}));
}

void FloppyCreatorWidget::play() {
    const std::vector<int> ticked = ticked_.selection->get_checked_row_indices();
    const int row = ticked.empty() ? ticked_.view->current_row() : ticked.front();
    const QString path = row >= 0 && row < static_cast<int>(current_rows_.size())
                             ? current_rows_[static_cast<size_t>(row)].file_path
                             : QString();
    if (path.isEmpty()) {
        set_status(t(u"midi_player.no_file_selected"_s));
        return;
    }
    set_status(midi_player().play(path).message);
}

void FloppyCreatorWidget::pause() {
    set_status(midi_player().pause().message);
}

void FloppyCreatorWidget::stop() {
    set_status(midi_player().stop().message);
}

} // namespace vq
