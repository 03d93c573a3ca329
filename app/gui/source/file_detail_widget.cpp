/*
 * Shows one file at a time, either from its database record or from what is found on disk, with
 * playback, a review button and a form for manual corrections. Both load methods end in
 * enter_mode, which stores mode, path and record together, rebuilds the field grids and decides
 * which groups and buttons are usable. The button handlers then work from that stored state and
 * check for a missing path or id themselves. Corrections report on their own status line, the
 * other actions on the page's. The widgets are built once; only the labels inside the grids are
 * replaced with each file.
 */
#include "app/gui/source/file_detail_widget.h"

#include "app/core/guard.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/playback_controls_widget.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/gui/widgets/translated_text.h"
#include "app/playback/midi_player_service.h"
#include "app/shell/language_service.h"
#include "app/source/file_detail_provider_service.h"
#include "app/source/manual_corrections_service.h"
#include "app/source/review_queue_store.h"
#include "app/source/source_list_queries.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

constexpr int RAW_BOX_MIN_HEIGHT = 260;
constexpr int NOTES_MAX_HEIGHT = 80;

// Paired by index with form_labels_, so the order must match the fields array in
// build_manual_group: artist, title, notes.
constexpr std::array<const char*, 3> FORM_LABEL_KEYS{
    "file_detail.manual.artist", "file_detail.manual.title", "file_detail.manual.notes"};

// Plain text is forced because file names, paths and messages may contain characters such as <
// that QLabel could otherwise take for rich text.
QLabel* plain_label(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QString key_text(const char* key) {
    return t(QString::fromLatin1(key));
}

} // namespace

// The page offers no optional operation and keeps no settings. build_layout has to run first,
// since the two calls after it dereference the widgets it creates.
FileDetailWidget::FileDetailWidget(DatabaseManager& database, QWidget* parent)
    : PageWidget({}, std::nullopt, parent), database_(database) {
    build_layout();
    retranslate_ui();
    enter_mode(Mode::Empty, {}, Json::object());
}

void FileDetailWidget::build_layout() {
    title_ = make_page_title(this);
    subtitle_ = plain_label(this, "MetricSubtitle");
    playback_ = new PlaybackControlsWidget(
        user_action("play the detail file", [this] { play(); }),
        user_action("pause playback",
                    [this] { set_untranslated_text(status_, midi_player().pause().message); }),
        user_action("stop playback",
                    [this] { set_untranslated_text(status_, midi_player().stop().message); }),
        u"file_detail.action.play"_s, u"file_detail.action.play.tooltip"_s,
        u"file_detail.action.pause"_s, u"file_detail.action.pause.tooltip"_s,
        u"file_detail.action.stop"_s, u"file_detail.action.stop.tooltip"_s, this);
    add_to_floppy_ = new QPushButton(this);
    select_for_review_ = new QPushButton(this);
    archive_ = new QPushButton(this);
    open_folder_ = new QPushButton(this);
    close_ = new QPushButton(this);
    for (QPushButton* unused : {add_to_floppy_, archive_, open_folder_})
        unused->setEnabled(false);

    // The buttons wrap onto another row in a narrow window instead of cutting their texts.
    auto* actions = new FlowLayout;
    actions->setSpacing(6);
    actions->addWidget(playback_);
    for (QPushButton* button : {add_to_floppy_, select_for_review_, archive_, open_folder_, close_})
        actions->addWidget(button);
    status_ = plain_label(this, "MetricSubtitle");
    // The playback actions above are already wrapped, yet their failures arrive here too, because
    // the wrapper asks the page for its reporter only when something fails.
    show_action_failures_with(
        [this](const QString& error_text) { show_action_failure(status_, error_text); });

    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    // The group is created as a child of the page, and adding it to this layout moves it under
    // content.
    groups->addWidget(build_manual_group());
    // The order must be that of the DetailGroup enumerators, because groups_ is indexed by the
    // enumerator's value: Deep is 2 and so gets the third title.
    const std::array<const char*, 4> title_keys{"file_detail.group.summary",
                                                "file_detail.group.midi", "file_detail.group.deep",
                                                "file_detail.group.devices"};
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        auto* box = new QGroupBox(content);
        auto* grid = new QGridLayout(box);
        // Column 1 holds the values and takes the spare width; the label column stays as narrow as
        // its texts allow.
        grid->setColumnStretch(1, 1);
        groups_[i] = {box, grid, title_keys[i]};
        groups->addWidget(box);
    }
    raw_group_ = new QGroupBox(content);
    raw_ = new QPlainTextEdit(raw_group_);
    raw_->setReadOnly(true);
    raw_->setMinimumHeight(RAW_BOX_MIN_HEIGHT);
    (new QVBoxLayout(raw_group_))->addWidget(raw_);
    groups->addWidget(raw_group_);
    groups->addStretch(1);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which lets the word-wrapped labels break
    // their lines instead of forcing a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addLayout(actions);
    layout->addWidget(status_);
    layout->addWidget(scroll, 1);

    connect(select_for_review_, &QPushButton::clicked, this,
            user_action("select file for review", [this] { select_for_review(); }));
    connect(close_, &QPushButton::clicked, this,
            user_action("close file detail", [this] { emit close_requested(); }));
}

QWidget* FileDetailWidget::build_manual_group() {
    manual_group_ = new QGroupBox(this);
    auto* form = new QFormLayout;
    artist_ = new QLineEdit(manual_group_);
    title_field_ = new QLineEdit(manual_group_);
    notes_ = new QPlainTextEdit(manual_group_);
    notes_->setMaximumHeight(NOTES_MAX_HEIGHT);
    const std::array<QWidget*, 3> fields{artist_, title_field_, notes_};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        form_labels_[i] = new QLabel(manual_group_);
        form->addRow(form_labels_[i], fields[i]);
    }
    save_ = new QPushButton(manual_group_);
    clear_ = new QPushButton(manual_group_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    manual_status_ = plain_label(manual_group_, "MetricSubtitle");
    auto* layout = new QVBoxLayout(manual_group_);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(manual_status_);
    // The correction's own status line tells how its buttons went, failures included.
    const auto show_on_manual_status = [this](const QString& error_text) {
        show_action_failure(manual_status_, error_text);
    };
    connect(
        save_, &QPushButton::clicked, this,
        guard(
            "save manual correction", [this] { save_manual_correction(); }, show_on_manual_status));
    connect(clear_, &QPushButton::clicked, this,
            guard(
                "remove manual correction", [this] { clear_manual_correction(); },
                show_on_manual_status));
    return manual_group_;
}

QGroupBox* FileDetailWidget::group(DetailGroup group) const {
    return groups_[static_cast<std::size_t>(group)].box;
}

// Finds a value by the translated text of its label, so it matches only while the labels are in
// the current language. An unknown label and an empty value both give an empty text.
QString FileDetailWidget::shown_value(DetailGroup which, const char* label) const {
    const QGridLayout* grid = groups_[static_cast<std::size_t>(which)].grid;
    const QString wanted = t(u"file_detail.field."_s + QString::fromLatin1(label));
    for (int row = 0; row < grid->rowCount(); ++row) {
        const auto* name = grid->itemAtPosition(row, 0);
        const auto* value = grid->itemAtPosition(row, 1);
        // A grid does not give up rows when its items are taken out, so after a switch from a
        // longer group to a shorter one the trailing rows have no items.
        if (name && value && static_cast<QLabel*>(name->widget())->text() == wanted)
            return static_cast<QLabel*>(value->widget())->text();
    }
    return {};
}

void FileDetailWidget::load_file_by_path(const QString& path) {
    const std::optional<SqlRow> row = get_file_detail_by_path(database_, path);
    if (!row) {
        // Set before enter_mode, which writes the subtitle: Empty mode leaves this path alone, and
        // the subtitle then says "not found" instead of "no file".
        not_found_path_ = path;
        enter_mode(Mode::Empty, {}, Json::object());
        return;
    }
    enter_mode(Mode::Database, path, detail_record(*row));
}

void FileDetailWidget::load_physical_file_by_path(const QString& path) {
    Json detail = build_physical_file_detail(path);
    // Copied out before the record is moved into enter_mode. The page then works with the path as
    // the record writes it, not with the argument.
    const QString written = json_string(detail["file_path"]);
    enter_mode(Mode::Physical, written, std::move(detail));
}

// The single place where the shown file changes. Mode, path and record are stored before anything
// else, because retranslate_ui, file_id and the handlers read them. Each branch at the end sets
// the status line and the correction form, so nothing of the previous file remains in them.
void FileDetailWidget::enter_mode(Mode mode, const QString& path, Json detail) {
    if (mode != Mode::Empty)
        not_found_path_.clear();
    mode_ = mode;
    current_file_path_ = path;
    current_detail_ = std::move(detail);
    clear_groups();
    const bool database = mode == Mode::Database;
    const bool physical = mode == Mode::Physical;
    for (DetailGroup hidden : {DetailGroup::Midi, DetailGroup::Deep, DetailGroup::Devices})
        group(hidden)->setVisible(!physical);
    manual_group_->setVisible(!physical);
    // These three act on an indexed record, so they stay disabled for a file on disk and for the
    // empty page.
    for (QWidget* action : std::initializer_list<QWidget*>{select_for_review_, save_, clear_})
        action->setEnabled(database);
    // A file on disk is playable only if its record says it exists; a record without file_exists
    // counts as not existing. An indexed file is not tested here.
    playback_->set_playback_enabled(database ||
                                    (physical && current_detail_.value("file_exists", false)));
    raw_->setPlainText(mode == Mode::Empty ? QString() : qs(json_raw(current_detail_)));
    retranslate_ui();

    if (database) {
        for (DetailGroup g :
             {DetailGroup::Summary, DetailGroup::Midi, DetailGroup::Deep, DetailGroup::Devices})
            fill_group(g, database_fields(g, current_detail_, QFileInfo::exists(path)));
        // The field is read as a number: 1 or more shows the notice, while 0 or a missing field
        // clears the line.
        if (current_detail_.value("is_in_review_queue", 0) > 0)
            set_translated_text(status_, u"file_detail.already_in_review_queue"_s);
        else
            set_untranslated_text(status_, {});
        // Depends on the mode and record stored above, from which file_id takes the id.
        load_active_correction();
    } else if (physical) {
        fill_group(
            DetailGroup::Summary,
            physical_summary_fields(current_detail_, t(u"file_detail.source.physical_file"_s)));
        set_translated_text(status_, u"file_detail.physical_file.notice"_s);
        clear_form(u"file_detail.physical_file.manual_unavailable"_s);
    } else {
        set_untranslated_text(status_, {});
        clear_form(u"file_detail.manual.no_file"_s);
    }
}

void FileDetailWidget::clear_groups() {
    for (const FieldGroup& g : groups_) {
        // Taking item 0 shifts the others down, so the loop ends when takeAt finds none and
        // returns null. A layout item does not own its widget, so both are deleted, the widget
        // first because it is reached through the item.
        while (QLayoutItem* item = g.grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
}

// Expects an emptied grid, as rows are numbered from 0. Label in column 0 and value in column 1 is
// the layout that shown_value reads back.
void FileDetailWidget::fill_group(DetailGroup which, const std::vector<DetailField>& fields) {
    const FieldGroup& g = groups_[static_cast<std::size_t>(which)];
    int row = 0;
    for (const DetailField& field : fields) {
        QLabel* label = plain_label(g.box, "MetricTitle");
        // Set by key and not as finished text, unlike the value below, which is data and the same
        // in each language.
        set_translated_text(label, u"file_detail.field."_s + QString::fromLatin1(field.label));
        QLabel* value = plain_label(g.box, "");
        value->setText(format_value(field.value));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        g.grid->addWidget(label, row, 0, Qt::AlignTop);
        g.grid->addWidget(value, row, 1);
        ++row;
    }
}

// The id as text, for example "42" for the number 42. Empty outside Database mode or when the
// record has no id, which the correction handlers take as "no file".
QString FileDetailWidget::file_id() const {
    if (mode_ != Mode::Database)
        return {};
    const auto id = current_detail_.find("id");
    return id == current_detail_.end() || id->is_null() ? QString() : json_value_text(*id);
}

void FileDetailWidget::load_active_correction() {
    const auto correction =
        ManualCorrectionsService(database_).get_active_manual_correction_by_file_id(file_id());
    // Having no correction is a normal result; the form is cleared so that the previous file's
    // entries cannot be saved under this one.
    if (!correction) {
        clear_form(u"file_detail.manual.no_active"_s);
        return;
    }
    artist_->setText(correction->manual_artist);
    title_field_->setText(correction->manual_title);
    notes_->setPlainText(correction->manual_notes.value_or(QString()));
    set_translated_text(manual_status_, u"file_detail.manual.loaded"_s);
}

void FileDetailWidget::clear_form(const QString& line_key) {
    artist_->clear();
    title_field_->clear();
    notes_->clear();
    set_translated_text(manual_status_, line_key);
}

void FileDetailWidget::save_manual_correction() {
    const QString id = file_id();
    if (id.isEmpty()) {
        set_translated_text(manual_status_, u"file_detail.manual.no_file"_s);
        return;
    }
    const ManualMetadataResult result =
        ManualCorrectionsService(database_).save_manual_correction_for_file_id(
            id, artist_->text(), title_field_->text(), notes_->toPlainText(), true);
    // On failure the form is left as it is, so the user's entries are not lost and can be saved
    // again.
    if (!result.success) {
        set_untranslated_text(manual_status_, result.message);
        return;
    }
    // Reads the correction back, so the form shows what was stored and not what was typed.
    load_active_correction();
}

void FileDetailWidget::clear_manual_correction() {
    const QString id = file_id();
    if (id.isEmpty()) {
        set_translated_text(manual_status_, u"file_detail.manual.no_file"_s);
        return;
    }
    const ManualMetadataResult result =
        ManualCorrectionsService(database_).deactivate_manual_correction_for_file_id(id);
    set_untranslated_text(manual_status_, result.message);
    if (result.success) {
        // The fields are cleared one by one because clear_form would also replace the result
        // message just shown.
        artist_->clear();
        title_field_->clear();
        notes_->clear();
    }
}

void FileDetailWidget::select_for_review() {
    if (current_file_path_.isEmpty()) {
        set_translated_text(status_, u"file_detail.no_file_selected"_s);
        return;
    }
    const ReviewQueueAddResult result = ReviewQueueStore(database_).add_file_to_review_queue(
        current_file_path_, REVIEW_REASON_MANUAL, REVIEW_SOURCE_FILE_DETAIL);
    set_untranslated_text(status_, result.message);
    // Emitted only after a successful add, so followers of the queue do not reload for a refused
    // one. The message is shown in both cases.
    if (result.success)
        emit review_queue_changed();
}

void FileDetailWidget::play() {
    if (current_file_path_.isEmpty()) {
        set_translated_text(status_, u"file_detail.no_file_selected"_s);
        return;
    }
    // The player's message is shown whether or not playback started.
    set_untranslated_text(status_, midi_player().play(current_file_path_).message);
}

// Three cases: the path of the loaded file, the general hint while nothing was asked for, or the
// path that the last lookup failed to find.
void FileDetailWidget::set_subtitle_for_mode() {
    if (mode_ != Mode::Empty)
        subtitle_->setText(current_file_path_);
    else if (not_found_path_.isEmpty())
        subtitle_->setText(t(u"file_detail.empty"_s));
    else
        subtitle_->setText(t(u"file_detail.not_found"_s, {{u"path"_s, not_found_path_}}));
}

// Runs on a language change and also from enter_mode, since the raw group's title and the subtitle
// depend on the mode. It does not touch the form's entries or the grid values.
void FileDetailWidget::retranslate_ui() {
    title_->setText(t(u"file_detail.title"_s));
    playback_->retranslate_ui();
    set_button_texts(add_to_floppy_, u"file_detail.action.add_to_floppy"_s);
    set_button_texts(select_for_review_, u"file_detail.action.select_for_review"_s);
    set_button_texts(archive_, u"file_detail.action.archive"_s);
    set_button_texts(open_folder_, u"file_detail.action.open_folder"_s);
    set_button_texts(close_, u"file_detail.action.close"_s);
    manual_group_->setTitle(t(u"file_detail.manual.title_group"_s));
    for (std::size_t i = 0; i < form_labels_.size(); ++i)
        form_labels_[i]->setText(key_text(FORM_LABEL_KEYS[i]));
    set_button_texts(save_, u"file_detail.manual.save"_s);
    set_button_texts(clear_, u"file_detail.manual.clear"_s);
    for (const FieldGroup& g : groups_)
        g.box->setTitle(key_text(g.title_key));
    raw_group_->setTitle(t(mode_ == Mode::Physical ? u"file_detail.group.physical_raw"_s
                                                   : u"file_detail.group.raw"_s));
    set_subtitle_for_mode();
    retranslate_labels(this);
}

} // namespace vq
