/*
 * Shows the files of one FAT12 image in a table, collects staged removals and additions, and
 * writes them to a new image on request. load_image is the way in: it replaces the listing and
 * drops the staged changes, and the table, metadata and status line are then rebuilt from those
 * members. Staging touches only memory; save_as, extract and play hand their disk work to
 * run_in_background, which locks the buttons through working_ until the task ends. Actions set
 * their own message last, because refresh_status_summary writes to the same banner.
 */
#include "app/gui/floppy/img_viewer_widget.h"

#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/floppy/fat12_image_rewrite_service.h"
#include "app/floppy/floppy_basket_export.h"
#include "app/gui/floppy/floppy_background_task.h"
#include "app/gui/floppy/img_viewer_metadata.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/shell/file_dialog_provider.h"
#include "app/gui/shell/folder_opener.h"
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
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The kind of a row tells which list its index belongs to: the files of the loaded listing, or
// staged_add_files_. Code that reads an index has to check the kind first.
const QString IMAGE_ROW = u"image"_s;
const QString ADDED_ROW = u"added"_s;
// The order matters twice: fill_table writes its values in this order, and file_columns picks the
// shown fields by position. The first two fields have no column and only lead from a row back to
// its source.
const QStringList ROW_FIELDS = {u"kind"_s,    u"index"_s,     u"name"_s, u"size"_s,
                                u"cluster"_s, u"attribute"_s, u"raw"_s};
const char* const COLUMN_KEYS[] = {"table.column.select",         "img_viewer.column.filename",
                                   "img_viewer.column.size",      "img_viewer.column.cluster",
                                   "img_viewer.column.attribute", "img_viewer.column.raw_name"};
const RowStyle REMOVE_STYLE{QColor(0x3a, 0x11, 0x11), QColor(0xff, 0x9b, 0x9b), true};
const RowStyle ADD_STYLE{QColor(0x0d, 0x27, 0x33), QColor(0x9b, 0xe7, 0xff), false};

// Column 0 is the tick column and has no field. Each later column i shows ROW_FIELDS[i + 1], which
// skips kind and index: column 1 takes entry 2, name, and column 5 takes entry 6, raw. A new
// column needs a change in both arrays, in this loop bound and in the widths given in build_ui.
std::vector<TableColumn> file_columns() {
    std::vector<TableColumn> columns;
    columns.push_back({t(QString::fromLatin1(COLUMN_KEYS[0])), {}, {}, {}});
    for (int i = 1; i < 6; ++i) {
        TableColumn column =
            TableColumn::field(t(QString::fromLatin1(COLUMN_KEYS[i])), ROW_FIELDS[i + 1]);
        // The name and raw columns also offer their text as a tooltip; for an added row the raw
        // field holds the full host path.
        if (i == 1 || i == 5)
            column.tooltip = column.text;
        columns.push_back(std::move(column));
    }
    return columns;
}

// A path that is missing or is a folder counts as 0 bytes, so a staged file deleted in the
// meantime still gets a row and a place in the projection.
qint64 host_file_size(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace

// build_ui must run first, since retranslate_ui writes to the widgets it creates and also sets the
// first button states and status text.
ImgViewerWidget::ImgViewerWidget(const Json& settings, QWidget* parent)
    : PageWidget({}, settings, parent) {
    build_ui();
    retranslate_ui();
}

ImgViewerWidget::~ImgViewerWidget() = default;

void ImgViewerWidget::build_ui() {
    auto* layout = new QVBoxLayout(this);
    title_ = make_page_title(this);
    description_ = make_page_description(this);
    layout->addWidget(title_);
    layout->addWidget(description_);

    auto* path_row = new QHBoxLayout;
    path_label_ = new QLabel(this);
    path_field_ = new QLineEdit(this);
    path_field_->setReadOnly(true);
    open_button_ = action_button("img viewer open", [this] { open_image(); });
    reload_button_ = action_button("img viewer reload", [this] { reload_image(); });
    open_folder_button_ = action_button("img viewer open folder", [this] { open_image_folder(); });
    path_row->addWidget(path_label_);
    path_row->addWidget(path_field_, 1);
    for (QPushButton* button : {open_button_, reload_button_, open_folder_button_})
        path_row->addWidget(button);
    layout->addLayout(path_row);

    // The playback controls and the editing buttons share one row that wraps, so longer texts
    // of other languages fit.
    auto* action_row = new FlowLayout;
    action_row->setSpacing(6);
    playback_controls_ = new PlaybackControlsWidget(
        user_action("img viewer play", [this] { play(); }),
        user_action("img viewer pause", [this] { pause(); }),
        user_action("img viewer stop", [this] { stop(); }), u"table_actions.play"_s,
        u"img_viewer.play.tooltip"_s, u"table_actions.pause"_s, u"table_actions.pause.tooltip"_s,
        u"table_actions.stop"_s, u"table_actions.stop.tooltip"_s, this);
    action_row->addWidget(playback_controls_);
    add_files_button_ = action_button("img viewer add files", [this] { add_files(); });
    stage_button_ = action_button("img viewer stage", [this] { stage_unstage_selected(); });
    clear_staged_button_ = action_button("img viewer clear staged", [this] { clear_staged(); });
    save_as_button_ = action_button("img viewer save as", [this] { save_as(); });
    extract_button_ = action_button("img viewer extract", [this] { extract(); });
    for (QPushButton* button :
         {add_files_button_, stage_button_, clear_staged_button_, save_as_button_, extract_button_})
        action_row->addWidget(button);
    layout->addLayout(action_row);

    status_banner_ = new StatusBannerWidget(this);
    // Needs the banner to exist, so it cannot move up to where the buttons are made.
    show_action_failures_on(status_banner_);
    layout->addWidget(status_banner_);
    metadata_ = new QPlainTextEdit(this);
    metadata_->setReadOnly(true);
    metadata_->setMinimumHeight(150);
    layout->addWidget(metadata_);
    // The callback keeps the selected count in the status line current when ticks change.
    ticked_ =
        make_ticked_table(this, file_columns(), 0, QString::fromLatin1(TABLE_KEY),
                          {80, 320, 130, 120, 120, 180}, [this] { refresh_status_summary(); });
    ticked_.add_to(layout);
    // Created last because Qt stacks a later child above its earlier siblings, which lets the
    // overlay cover the page.
    overlay_ = new LoadingOverlayWidget(this);
}

void ImgViewerWidget::retranslate_ui() {
    title_->setText(t(u"img_viewer.title"_s));
    description_->setText(t(u"img_viewer.description"_s));
    path_label_->setText(t(u"img_viewer.path"_s));
    open_button_->setText(t(u"img_viewer.open"_s));
    reload_button_->setText(t(u"img_viewer.reload"_s));
    open_folder_button_->setText(t(u"img_viewer.open_folder"_s));
    const std::pair<QPushButton*, const char*> editing[] = {
        {add_files_button_, "img_viewer.add_files"},
        {stage_button_, "img_viewer.stage_unstage_selected"},
        {clear_staged_button_, "img_viewer.clear_staged"},
        {save_as_button_, "img_viewer.save_as"},
        {extract_button_, "img_viewer.extract"}};
    for (const auto& [button, key] : editing)
        set_button_texts(button, QString::fromLatin1(key));
    playback_controls_->retranslate_ui();
    ticked_.select_all->retranslate_ui();
    ticked_.model->set_column_titles(translated_texts(COLUMN_KEYS));
    // Some cells hold translated text, such as the removal mark, so new column titles alone are
    // not enough and the rows are built again. Without an image there are no rows to translate.
    if (current_listing_) {
        fill_table();
        refresh_metadata();
    }
    apply_enabled_states();
    refresh_status_summary();
}

QString ImgViewerWidget::get_generated_floppy_images_dir() const {
    return get_floppy_image_output_root(settings());
}

// Starts in the last subfolder by code point order, or in the output root itself when it has none
// or does not exist. The comparison is by text, not by number: of "run_10" and "run_9" the latter
// is chosen, because "9" sorts after "1". The list is sorted again here since QDir by default
// sorts without regard to case.
QString ImgViewerWidget::open_dialog_start_folder() const {
    const QString folder = get_generated_floppy_images_dir();
    QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (subfolders.isEmpty())
        return folder;
    std::sort(subfolders.begin(), subfolders.end(), code_point_less);
    return path_join(folder, subfolders.last());
}

// Returns whether the image could be read. The listing goes into a local first, so on failure the
// image shown before, its path and its staged changes stay as they were.
bool ImgViewerWidget::load_image(const QString& image_path) {
    Fat12ImageListing listing;
    try {
        listing = list_root_directory(image_path);
    } catch (const std::exception& error) {
        set_status(t(u"img_viewer.load_failed"_s, {{u"message"_s, error_message(error)}}));
        return false;
    }
    current_image_path_ = image_path;
    current_listing_ = std::move(listing);
    // Staged changes refer to the files of the earlier listing, so they go with it. This also
    // happens on a reload of the same image, and it must come before the table is filled, which
    // draws rows from both staging lists.
    staged_remove_dos_names_.clear();
    staged_add_files_.clear();
    path_field_->setText(image_path);
    refresh_metadata();
    fill_table();
    apply_enabled_states();
    refresh_status_summary();
    return true;
}

void ImgViewerWidget::refresh_metadata() {
    if (!current_listing_) {
        metadata_->clear();
        return;
    }
    metadata_->setPlainText(img_viewer_metadata_text(*current_image_path_, *current_listing_));
}

// Rebuilds all rows: first the files on the image, then the staged additions. The index restarts
// for each kind, so with 3 image files and 2 additions, table rows 3 and 4 carry index 0 and 1.
// Call it after each change to the listing or to a staging list, or the stored indexes no longer
// match.
void ImgViewerWidget::fill_table() {
    std::vector<QVariantList> values;
    std::vector<RowStyle> styles;
    if (current_listing_) {
        const QList<Fat12ImageFileEntry>& files = current_listing_->files;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const Fat12ImageFileEntry& file = files[i];
            // The mark is looked up by raw name, so image files that share one are shown as
            // removed together.
            const bool removed = staged_remove_dos_names_.contains(file.dos_name);
            values.push_back(
                {IMAGE_ROW, i, file.display_name, format_bytes(file.file_size_bytes),
                 QString::number(file.start_cluster),
                 removed ? t(u"img_viewer.row.marked_remove"_s) : hex_byte_text(file.attribute),
                 file.dos_name});
            styles.push_back(removed ? REMOVE_STYLE : RowStyle{});
        }
    }
    for (qsizetype i = 0; i < staged_add_files_.size(); ++i) {
        const QString& path = staged_add_files_[i];
        values.push_back({ADDED_ROW, i, path_name(path), format_bytes(host_file_size(path)),
                          t(u"img_viewer.row.pending_cluster"_s), t(u"img_viewer.row.marked_add"_s),
                          path});
        styles.push_back(ADD_STYLE);
    }
    ticked_.model->fill(make_table_rows(ROW_FIELDS, std::move(values)));
    // Styles are set once the rows are in the model; entry n of styles belongs to row n. Unchanged
    // image files have a default style without a valid background and are passed over.
    for (size_t row = 0; row < styles.size(); ++row) {
        if (styles[row].background.isValid())
            ticked_.model->set_row_style(static_cast<int>(row), styles[row]);
    }
    // Clears the header checkbox after the refill, without the signal, so that nothing listening
    // to it acts on the new rows.
    ticked_.select_all->set_checked_without_signal(false);
}

// Sizes are read from disk at each call, so the projection follows staged files that grow or
// shrink after they were added.
std::vector<qint64> ImgViewerWidget::staged_add_sizes() const {
    std::vector<qint64> sizes;
    for (const QString& path : staged_add_files_)
        sizes.push_back(host_file_size(path));
    return sizes;
}

// Without an image this is a default projection; callers check for a listing before they use the
// figures.
Fat12StagingProjection ImgViewerWidget::projection() const {
    if (!current_listing_)
        return {};
    return project_staging(*current_listing_, staged_remove_dos_names_, staged_add_sizes());
}

void ImgViewerWidget::refresh_status_summary() {
    if (!current_listing_) {
        set_status(t(u"img_viewer.no_image_loaded"_s));
        return;
    }
    // Adds up plain file sizes of the image as loaded, ignoring staged changes: files of 100 and
    // 2000 bytes give 2100. The projected figures come from project_staging and need not agree
    // with this sum even when nothing is staged.
    qint64 used = 0;
    for (const Fat12ImageFileEntry& file : current_listing_->files)
        used += file.file_size_bytes;
    const Fat12StagingProjection plan = projection();
    set_status(t(u"img_viewer.status.summary_with_projected"_s,
                 {{u"count"_s, format_count(current_listing_->files.size())},
                  {u"selected"_s, format_count(ticked_.model->ticked_count())},
                  {u"used"_s, format_bytes(used)},
                  {u"image_size"_s, format_bytes(current_listing_->info.image_size_bytes)},
                  {u"staged_remove"_s, format_count(staged_remove_dos_names_.size())},
                  {u"staged_add"_s, format_count(staged_add_files_.size())},
                  {u"projected_count"_s, format_count(plan.projected_file_count)},
                  {u"projected_used"_s, format_signed_bytes(plan.projected_allocation)},
                  {u"projected_free"_s, format_signed_bytes(plan.projected_free)},
                  {u"root_free"_s, format_count(plan.projected_free_root_entries)},
                  {u"capacity"_s, t(plan.fits ? u"img_viewer.capacity.ok"_s
                                              : u"img_viewer.capacity.too_large"_s)}}));
}

// Derives every button state from two facts, whether a listing is loaded and whether a task runs,
// so it has to be called after either changes. Open and reload depend only on the task; reload
// without an image answers with a status message.
void ImgViewerWidget::apply_enabled_states() {
    const bool loaded = current_listing_.has_value() && !working_;
    for (QPushButton* button :
         {add_files_button_, stage_button_, clear_staged_button_, save_as_button_, extract_button_})
        button->setEnabled(loaded);
    playback_controls_->set_playback_enabled(loaded);
    open_folder_button_->setEnabled(loaded);
    open_button_->setEnabled(!working_);
    reload_button_->setEnabled(!working_);
}

void ImgViewerWidget::set_status(const QString& message) {
    status_banner_->set_status(message);
}

void ImgViewerWidget::warn(const QString& title_key, const QString& message) {
    dialog_provider().show_warning(this, t(title_key), message);
}

// Guard for actions that dereference current_listing_ or current_image_path_. load_image sets both
// together, so checking the listing covers the path too.
bool ImgViewerWidget::require_image() {
    if (current_listing_)
        return true;
    set_status(t(u"img_viewer.no_image_loaded"_s));
    return false;
}

// Runs work as a background task and then calls exactly one of the two handlers. Results travel
// through a shared object that work fills and on_success reads, as the handlers take no result
// themselves. The working_ flag disables the buttons for the whole run, so the loaded image and
// the staging lists are not changed from them meanwhile.
void ImgViewerWidget::run_in_background(const QString& running_key, std::function<void()> work,
                                        std::function<void()> on_success,
                                        std::function<void(const QString& message)> on_failure) {
    working_ = true;
    apply_enabled_states();
    const QString running = t(running_key);
    set_status(running);
    overlay_->show_loading(running);
    // Shared by the two callbacks below: one records the error, the last one looks at it to choose
    // the handler. Being an optional, it treats a failure with an empty message as a failure as
    // well.
    auto failure = std::make_shared<std::optional<QString>>();
    run_floppy_background_task(
        this, std::move(work), [] {},
        [failure](const QString&, const QString& message) { *failure = message; },
        [this, failure, on_success = std::move(on_success), on_failure = std::move(on_failure)] {
            // The flag has to drop before apply_enabled_states reads it, and the handlers come
            // last so that their status message replaces the running text and a handler such as
            // the one in save_as can load another image.
            working_ = false;
            overlay_->hide_loading();
            apply_enabled_states();
            if (*failure)
                on_failure(**failure);
            else
                on_success();
        });
}

void ImgViewerWidget::open_image() {
    const QString chosen = file_dialog_provider().get_open_file_name(
        this, t(u"img_viewer.open_dialog_title"_s), open_dialog_start_folder(),
        t(u"img_viewer.open_dialog_filter"_s));
    if (!chosen.isEmpty())
        load_image(chosen);
}

void ImgViewerWidget::reload_image() {
    if (!current_image_path_) {
        set_status(t(u"img_viewer.no_image_loaded"_s));
        return;
    }
    load_image(*current_image_path_);
}

void ImgViewerWidget::open_image_folder() {
    if (require_image())
        open_folder_in_file_manager(path_parent(*current_image_path_));
}

void ImgViewerWidget::add_files() {
    if (!require_image())
        return;
    const QStringList chosen = file_dialog_provider().get_open_file_names(
        this, t(u"img_viewer.add_files.dialog_title"_s), path_parent(*current_image_path_),
        t(u"img_viewer.add_files.dialog_filter"_s));
    if (chosen.isEmpty())
        return;
    // Compares resolved paths, while the list keeps each path as it was chosen. With A staged,
    // choosing A, B and B adds only B: added is 1 and the total is 2.
    QSet<QString> known;
    for (const QString& path : staged_add_files_) {
        if (QFileInfo::exists(path))
            known.insert(resolve_non_strict(path));
    }
    qint64 added = 0;
    for (const QString& path : chosen) {
        const QString resolved = resolve_non_strict(path);
        if (known.contains(resolved))
            continue;
        known.insert(resolved);
        staged_add_files_.append(path);
        ++added;
    }
    fill_table();
    refresh_status_summary();
    // Must follow refresh_status_summary, which would otherwise overwrite this message with the
    // general summary.
    set_status(t(
        u"img_viewer.add_files.staged"_s,
        {{u"added"_s, format_count(added)}, {u"total"_s, format_count(staged_add_files_.size())}}));
}

// Flips the state of each ticked row: an image file is marked for removal or loses its mark, and a
// staged addition is taken off the list. Nothing is written to disk.
void ImgViewerWidget::stage_unstage_selected() {
    if (!require_image())
        return;
    const std::vector<int> ticked = ticked_.selection->get_checked_row_indices();
    if (ticked.empty()) {
        set_status(t(u"img_viewer.remove_selected.no_selection"_s));
        return;
    }
    qint64 marked = 0;
    qint64 unmarked = 0;
    QList<int> unstage_indices;
    QSet<QString> toggled;
    for (const int row : ticked) {
        const TableRow& values = ticked_.model->row(row);
        const int index = values.value(u"index"_s).toInt();
        if (values.value(u"kind"_s).toString() == ADDED_ROW) {
            // Only collected for now; removing an entry inside the loop would shift the indexes
            // held by the rows still to come.
            unstage_indices.append(index);
            continue;
        }
        const QString dos_name = current_listing_->files[index].dos_name;
        // Two ticked files with the same raw name would otherwise cancel out, the first setting
        // the mark and the second taking it away.
        if (toggled.contains(dos_name))
            continue; // files of one raw name toggle together, once
        toggled.insert(dos_name);
        // QSet::remove returns true only if the name was in the set, so one call both tests for
        // the mark and clears it.
        if (staged_remove_dos_names_.remove(dos_name)) {
            ++unmarked;
        } else {
            staged_remove_dos_names_.insert(dos_name);
            ++marked;
        }
    }
    // Removes from the back so that smaller indexes stay valid. For a, b, c with indexes 0 and 2,
    // taking 2 first leaves 0 correct; taking 0 first would leave two entries and no index 2.
    std::sort(unstage_indices.begin(), unstage_indices.end(), std::greater<>());
    for (const int index : unstage_indices)
        staged_add_files_.removeAt(index);
    fill_table();
    refresh_status_summary();
    set_status(t(u"img_viewer.remove_selected.staged_mixed"_s,
                 {{u"marked"_s, format_count(marked)},
                  {u"unmarked"_s, format_count(unmarked)},
                  {u"unstaged_add"_s, format_count(unstage_indices.size())},
                  {u"total_remove"_s, format_count(staged_remove_dos_names_.size())},
                  {u"total_add"_s, format_count(staged_add_files_.size())}}));
}

void ImgViewerWidget::clear_staged() {
    if (!require_image())
        return;
    if (staged_remove_dos_names_.isEmpty() && staged_add_files_.isEmpty()) {
        set_status(t(u"img_viewer.clear_staged.no_changes"_s));
        return;
    }
    // The counts are taken before the lists are emptied, because the message reports them.
    const qint64 removed = staged_remove_dos_names_.size();
    const qint64 added = staged_add_files_.size();
    staged_remove_dos_names_.clear();
    staged_add_files_.clear();
    fill_table();
    refresh_status_summary();
    set_status(t(u"img_viewer.clear_staged.done"_s,
                 {{u"removed"_s, format_count(removed)}, {u"added"_s, format_count(added)}}));
}

// Writes the staged result to another file; the loaded image is refused as the target. The checks
// run from cheap to final: staged changes exist, the projection fits, a name was chosen, and it
// differs from the source.
void ImgViewerWidget::save_as() {
    if (!require_image())
        return;
    if (staged_remove_dos_names_.isEmpty() && staged_add_files_.isEmpty()) {
        set_status(t(u"img_viewer.save_as.no_changes"_s));
        return;
    }
    const Fat12StagingProjection plan = projection();
    if (!plan.fits) {
        const QString message =
            t(u"img_viewer.save_as.projected_too_large"_s,
              {{u"projected_used"_s, format_signed_bytes(plan.projected_allocation)},
               {u"projected_free"_s, format_signed_bytes(plan.projected_free)},
               {u"root_free"_s, format_count(plan.projected_free_root_entries)}});
        set_status(message);
        warn(u"img_viewer.save_as.projected_too_large_title"_s, message);
        return;
    }
    const QString source = *current_image_path_;
    // Suggests a name beside the source, for example "disk_edited.img" for "disk.img".
    const QString proposed =
        path_join(path_parent(source), path_stem(path_name(source)) + u"_edited.img"_s);
    const QString chosen = file_dialog_provider().get_save_file_name(
        this, t(u"img_viewer.save_as.dialog_title"_s), proposed,
        t(u"img_viewer.save_as.dialog_filter"_s));
    if (chosen.isEmpty())
        return;
    // Both sides are resolved first, so the comparison does not depend on how the chosen path is
    // spelled.
    if (resolve_non_strict(chosen) == resolve_non_strict(source)) {
        const QString message =
            t(u"img_viewer.save_as.source_overwrite_blocked"_s, {{u"path"_s, chosen}});
        set_status(message);
        warn(u"img_viewer.save_as.source_overwrite_blocked_title"_s, message);
        return;
    }
    // The save dialog asked before an existing file is replaced.
    const Fat12RewriteRequest request{source, chosen, staged_remove_dos_names_, staged_add_files_,
                                      true};
    // Owned jointly by the worker closure and the success handler, so it outlives this function.
    // The request is captured by copy for the same reason.
    auto result = std::make_shared<Fat12RewriteResult>();
    run_in_background(
        u"img_viewer.status.saving"_s,
        [request, result] { *result = rewrite_fat12_image_save_as(request); },
        [this, result] {
            const QString written = result->image_result.image_path;
            // Switches the page to the new image, which also clears the staged changes now
            // contained in it. The completion message has to come afterwards, since load_image
            // sets the status itself.
            load_image(written);
            set_status(t(u"img_viewer.save_as.complete"_s,
                         {{u"path"_s, written},
                          {u"kept"_s, format_count(result->kept_existing_count)},
                          {u"removed"_s, format_count(result->removed_existing_count)},
                          {u"added"_s, format_count(result->added_file_count)}}));
        },
        [this](const QString& message) {
            set_status(t(u"img_viewer.save_as.failed"_s, {{u"message"_s, message}}));
            warn(u"img_viewer.save_as.failed_title"_s, message);
        });
}

// Copies the files of the image on disk into a new or empty folder; staged changes play no part.
void ImgViewerWidget::extract() {
    if (!require_image())
        return;
    const QString image = *current_image_path_;
    const QString parent = file_dialog_provider().get_existing_directory(
        this, t(u"img_viewer.extract.parent_dialog_title"_s), path_parent(image));
    if (parent.isEmpty())
        return;
    const std::optional<QString> entered = file_dialog_provider().get_text(
        this, t(u"img_viewer.extract.name_dialog_title"_s),
        t(u"img_viewer.extract.name_dialog_label"_s), path_stem(path_name(image)) + u"_extract"_s);
    // No value means the dialog was cancelled and ends quietly, whereas a name that is empty after
    // sanitizing gets a message.
    if (!entered)
        return;
    const QString name = sanitize_extract_folder_name(*entered);
    if (name.isEmpty()) {
        set_status(t(u"img_viewer.extract.invalid_folder_name"_s));
        return;
    }
    const QString target = path_join(parent, name);
    const QFileInfo target_info(target);
    // An existing folder is accepted only while empty, so extracted files do not mix with others.
    if (target_info.isDir() && !QDir(target).isEmpty()) {
        const QString message = t(u"img_viewer.extract.target_not_empty"_s, {{u"path"_s, target}});
        set_status(message);
        warn(u"img_viewer.extract.target_not_empty_title"_s, message);
        return;
    }
    auto result = std::make_shared<Fat12ExtractResult>();
    run_in_background(
        u"img_viewer.status.extracting"_s,
        [image, target, result] { *result = extract_all_files(image, target); },
        [this, result, target] {
            // Files that could not be extracted are counted in the result and still arrive here;
            // the failure handler is for a task that failed as a whole.
            set_status(t(u"img_viewer.extract.complete"_s,
                         {{u"extracted"_s, format_count(result->extracted_count())},
                          {u"failed"_s, format_count(result->failed_count())},
                          {u"path"_s, target}}));
            open_folder_in_file_manager(target);
        },
        [this](const QString& message) {
            set_status(t(u"img_viewer.extract.failed"_s, {{u"message"_s, message}}));
        });
}

// Picks the first ticked image file, or else the current row if it is an image file. Staged
// additions are passed over, so ticking only those falls through to the current row.
void ImgViewerWidget::play() {
    if (!require_image())
        return;
    std::optional<int> entry_index;
    for (const int row : ticked_.selection->get_checked_row_indices()) {
        if (ticked_.model->row(row).value(u"kind"_s).toString() == IMAGE_ROW) {
            entry_index = ticked_.model->row(row).value(u"index"_s).toInt();
            break;
        }
    }
    const int current = ticked_.view->current_row();
    // The range check comes before row() is called, as the view may have no current row.
    if (!entry_index && current >= 0 && current < ticked_.model->row_count() &&
        ticked_.model->row(current).value(u"kind"_s).toString() == IMAGE_ROW)
        entry_index = ticked_.model->row(current).value(u"index"_s).toInt();
    if (!entry_index) {
        set_status(t(u"midi_player.no_file_selected"_s));
        return;
    }
    // Copied rather than referenced because the success handler uses it after this function has
    // returned.
    const Fat12ImageFileEntry entry = current_listing_->files[*entry_index];
    if (!is_playable_image_name(entry.display_name)) {
        set_status(t(u"img_viewer.play.unsupported_file"_s, {{u"filename"_s, entry.display_name}}));
        return;
    }
    // Destroying a QTemporaryDir deletes its folder, so the extraction of the previous playback
    // goes before a new one is made. Qt replaces the XXXXXX in the template with random
    // characters.
    playback_extract_temp_dir_.reset();
    auto folder = std::make_unique<QTemporaryDir>(
        path_join(QDir::tempPath(), u"vorlaquinte_img_playback_XXXXXX"_s));
    if (!folder->isValid()) {
        set_status(t(u"img_viewer.play.extract_failed"_s, {{u"message"_s, folder->errorString()}}));
        return;
    }
    // The path is read before the move, which leaves the local pointer empty. The member then
    // keeps the folder on disk while the player reads from it.
    const QString target = folder->path();
    playback_extract_temp_dir_ = std::move(folder);
    const QString image = *current_image_path_;
    run_in_background(
        u"img_viewer.status.preparing_playback"_s,
        // The temporary folder exists already; extraction fills it.
        [image, target] { extract_all_files(image, target); },
        [this, entry, target] { play_extracted(entry, target); },
        [this](const QString& message) {
            set_status(t(u"img_viewer.play.extract_failed"_s, {{u"message"_s, message}}));
        });
}

// Looks up the file for the entry in the extracted folder, as its name there may differ from the
// listing. If none is found, the status says so and the player is not called.
void ImgViewerWidget::play_extracted(const Fat12ImageFileEntry& entry, const QString& folder) {
    const std::optional<QString> picked = find_extracted_playback_file(folder, entry);
    if (!picked) {
        set_status(
            t(u"img_viewer.play.extracted_file_missing"_s, {{u"filename"_s, entry.display_name}}));
        return;
    }
    const MidiPlayerResult result = midi_player().play(*picked);
    set_status(t(u"img_viewer.play.playing"_s,
                 {{u"filename"_s, entry.display_name}, {u"message"_s, result.message}}));
}

void ImgViewerWidget::pause() {
    set_status(midi_player().pause().message);
}

void ImgViewerWidget::stop() {
    set_status(midi_player().stop().message);
}

} // namespace vq
