/*
 * Shows the settings as form fields, and on Apply writes the fields back into the form's own map,
 * saves it and announces the result. The constructor builds the widgets without texts, then sets
 * the texts, then fills in the stored values, and each step needs the one before. Two constant
 * tables drive the number and path rows, and their indexes tie each row to its widgets in every
 * later loop. Whether first-time setup is still needed is read from the map, not from the fields,
 * so banner and status follow what was applied and not what is being typed.
 */
#include "app/gui/settings/settings_widget.h"

#include "app/core/errors.h"
#include "app/core/guard.h"
#include "app/core/path_text.h"
#include "app/gui/shell/file_dialog_provider.h"
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/no_wheel_boxes.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/playback/platform_capability_service.h"
#include "app/shell/language_service.h"
#include "app/shell/path_normalization_service.h"
#include "app/shell/settings_keys.h"
#include "app/shell/settings_store.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vq {

namespace {

// One spin box of the form. The range limits both what the user can enter and what a stored value
// may show; the fallback stands in when the map gives no number for the key.
struct NumberField {
    const char* key;
    const char* label_key;
    int minimum;
    int maximum;
    int fallback;
    int step;
};

// The order is that of numbers_: entry i describes numbers_[i], in building, loading and applying
// alike. An entry added or moved here also affects BATCH_SIZE and the array's size in the class.
constexpr std::array<NumberField, 4> NUMBER_FIELDS{{
    {SEARCH_RESULT_LIMIT_KEY, "settings.search_limit", 10, 100000, 100, 1},
    {HARDWARE_RESULT_LIMIT_KEY, "settings.hardware_limit", 10, 100000, 200, 1},
    {FAILED_RESULT_LIMIT_KEY, "settings.failed_limit", 10, 100000, 200, 1},
    {ANALYSIS_BATCH_SIZE_KEY, "settings.library_organizer.analysis_batch_size", 1, 50000, 50, 50},
}};
// Index of the batch size in NUMBER_FIELDS and numbers_; this row gets a help button and a tool
// tip.
constexpr std::size_t BATCH_SIZE = 3;

// One path row. The flag is_file decides whether its browse button opens a file dialog or a folder
// dialog.
struct PathField {
    const char* key;
    const char* label_key;
    bool is_file;
};

// Entry i describes paths_[i], and the index is also what a browse button hands to
// browse_for_path().
constexpr std::array<PathField, 5> PATH_FIELDS{{
    {MIDI_SOURCE_ROOT_KEY, "settings.paths.midi_source_root", false},
    {ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, "settings.paths.organized_library_output_root", false},
    {MIDI_ARCHIVE_ROOT_KEY, "settings.paths.midi_archive_root", false},
    {GENERATED_FILES_ROOT_KEY, "settings.paths.generated_files_root", false},
    {SOUNDFONT_PATH_KEY, "settings.paths.soundfont_path", true},
}};
// Index of the generated-files folder in PATH_FIELDS and paths_. Apply derives two further
// settings from that row, so it must move with the entry.
constexpr std::size_t GENERATED_FILES = 3;

// Nine of the sidebar's pages: the Organized Library and the playback queue are not offered.
constexpr std::array<const char*, 9> STARTUP_PAGES{
    "dashboard", "search",         "review_queue", "library_organizer", "failed",
    "hardware",  "floppy_creator", "img_viewer",   "settings",
};

// These four texts are used as they stand and do not go through t(), so a change of language
// leaves them in English.
const QString FIRST_RUN_BANNER = QStringLiteral(
    "First-time setup: choose where your original MIDI/KAR files are stored and where Vorlaquinte "
    "should build the organized library. MIDI archive, generated files and SoundFont folders stay "
    "empty until you choose them.");
const QString PATHS_HELP = QStringLiteral(
    "Required for first-time setup: choose an existing MIDI source/library root and an existing "
    "Organized Library output root. MIDI archive and generated files folders are optional and "
    "remain empty until you choose them.");
const QString FIRST_RUN_STATUS = QStringLiteral(
    "First-time setup: choose at least your MIDI source and Organized Library output folders, "
    "then apply settings.");
const QString STILL_FIRST_RUN_STATUS = QStringLiteral(
    "Settings saved, but first-time setup still needs existing MIDI source and Organized Library "
    "output folders.");

// A whole number, moved into the field's range; anything else shows the default.
int stored_number(const Json& settings, const NumberField& field) {
    // The clamp works on 64 bits and comes before the cast, so a huge stored number cannot wrap
    // when it is narrowed. For the search limit, 5000000000 becomes 100000 and 3 becomes 10.
    return static_cast<int>(std::clamp<std::int64_t>(
        setting_int(settings, field.key, field.fallback), field.minimum, field.maximum));
}

// The entry whose data is the stored text, else the first entry.
void select_stored_choice(NoWheelComboBox* box, const Json& settings, const char* key,
                          const QString& fallback) {
    // The fallback counts only when the key is absent. A stored text that no entry carries makes
    // findData() return -1, which max() turns into index 0, so the box never ends up without a
    // selection. The box must have its entries before this call.
    const QString text = has_setting(settings, key) ? setting_text(settings, key) : fallback;
    box->setCurrentIndex(std::max(box->findData(text), 0));
}

QLabel* info_label(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The order matters: retranslate_ui() writes to widgets that build_layout() creates, and
// load_values() selects among entries it adds itself.
SettingsWidget::SettingsWidget(const Json& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    build_layout();
    retranslate_ui();
    load_values();
    set_ready_status();
}

// Creates the widgets outside the scrolled part and places the form between them. Most texts are
// left out here, since retranslate_ui() sets them and can then be run again for another language.
void SettingsWidget::build_layout() {
    // First, since the buttons below show their failures on it.
    status_ = new StatusBannerWidget(this);
    title_ = make_page_title(this);
    first_run_banner_ = info_label(QStringLiteral("FirstRunSetupBanner"), this);
    first_run_banner_->setTextFormat(Qt::PlainText);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->addWidget(build_form());
    content_layout->addStretch(1);
    scroll->setWidget(content);

    apply_ = new QPushButton(this);
    apply_->setObjectName(QStringLiteral("apply_settings"));
    connect(
        apply_, &QPushButton::clicked, this,
        guard(
            "apply settings", [this] { apply_settings(); }, status_->action_failure_reporter()));
    auto* apply_row = new QHBoxLayout;
    apply_row->addStretch(1);
    apply_row->addWidget(apply_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(first_run_banner_);
    // Only the scroll area has a stretch, so it takes the spare height, while the heading, banner,
    // Apply button and status line stay in sight however far the form is scrolled.
    layout->addWidget(scroll, 1);
    layout->addLayout(apply_row);
    layout->addWidget(status_);
}

// Builds the scrolled part from top to bottom; the order of the calls is the order of the rows.
// Field labels are entered in labels_ with their text keys, which is how retranslate_ui() finds
// them.
QWidget* SettingsWidget::build_form() {
    auto* form = new QWidget(this);
    // Labels on the left, centred on their fields, which take all the remaining width.
    auto* layout = new QGridLayout(form);
    layout->setColumnStretch(1, 1);
    // The row is read once, before anything is added, because adding the label already makes the
    // grid grow. With 5 rows, the label goes to row 5 and the count becomes 6; asking again would
    // put the field one row below its label.
    auto add_pair = [layout](QWidget* label, QWidget* field) {
        const int row = layout->rowCount();
        layout->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(field, row, 1);
    };
    auto add_wide = [layout](QWidget* widget) {
        layout->addWidget(widget, layout->rowCount(), 0, 1, 2);
    };
    // Gives back the label so that a path row can keep it; the other callers ignore it.
    auto add_row = [&](const char* label_key, QWidget* field) {
        auto* label = new QLabel(form);
        labels_.emplace_back(label, label_key);
        add_pair(label, field);
        return label;
    };
    auto choice = [&](const char* key) {
        auto* box = new NoWheelComboBox(form);
        box->setObjectName(QString::fromLatin1(key));
        return box;
    };

    // The second argument of addItem() is the data that is stored and searched for, here "dark",
    // while the first is only what the user sees.
    theme_ = choice(THEME_KEY);
    // The theme names are fixed English.
    theme_->addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    theme_->addItem(QStringLiteral("Light"), QStringLiteral("light"));
    add_row("settings.theme", theme_);
    // The language and start-up boxes are still empty here; load_values() adds their entries.
    language_ = choice(LANGUAGE_KEY);
    add_row("settings.language", language_);
    startup_page_ = choice(STARTUP_PAGE_KEY);
    add_row("settings.startup_page", startup_page_);
    show_splash_ = new QCheckBox(form);
    show_splash_->setObjectName(QLatin1String(SHOW_SPLASH_KEY));
    add_row("settings.show_splash", show_splash_);

    for (std::size_t i = 0; i < NUMBER_FIELDS.size(); ++i) {
        const NumberField& field = NUMBER_FIELDS[i];
        auto* spin = new NoWheelSpinBox(form);
        spin->setObjectName(QString::fromLatin1(field.key));
        // The range is set before load_values() puts a value in, since a spin box moves any value
        // to its current range, which by default ends at 99.
        spin->setRange(field.minimum, field.maximum);
        spin->setSingleStep(field.step);
        numbers_[i] = spin;
        if (i != BATCH_SIZE) {
            add_row(field.label_key, spin);
            continue;
        }
        // The batch size's label carries a help button.
        auto* label_row = new QWidget(form);
        // This row does not go through add_row(), as its left cell holds a label and a button in a
        // widget of their own. The label therefore has to be entered in labels_ by hand.
        auto* label_layout = new QHBoxLayout(label_row);
        label_layout->setContentsMargins(0, 0, 0, 0);
        label_layout->setSpacing(8);
        auto* label = new QLabel(label_row);
        labels_.emplace_back(label, field.label_key);
        batch_size_help_ = new ContextHelpButton({}, {}, label_row);
        label_layout->addWidget(label);
        label_layout->addWidget(batch_size_help_);
        label_layout->addStretch(1);
        add_pair(label_row, spin);
    }

    paths_heading_ = new QLabel(form);
    paths_heading_->setObjectName(QStringLiteral("MetricTitle"));
    add_wide(paths_heading_);
    paths_help_ = info_label(QStringLiteral("SettingsInfoText"), form);
    paths_help_->setTextFormat(Qt::PlainText);
    add_wide(paths_help_);

    // A path row's field cell is a small widget holding the text and its browse button. The text
    // takes the spare width.
    for (std::size_t i = 0; i < PATH_FIELDS.size(); ++i) {
        const QString key = QString::fromLatin1(PATH_FIELDS[i].key);
        auto* row = new QWidget(form);
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        row_layout->setSpacing(6);
        auto* edit = new QLineEdit(row);
        edit->setObjectName(key);
        auto* browse = new QPushButton(row);
        browse->setObjectName(key + QStringLiteral("_browse"));
        row_layout->addWidget(edit, 1);
        row_layout->addWidget(browse);
        // The index is captured by value, because the click comes long after the loop has ended.
        connect(browse, &QPushButton::clicked, this,
                guard(
                    "browse for a settings path", [this, i] { browse_for_path(i); },
                    status_->action_failure_reporter()));
        paths_[i] = PathRow{add_row(PATH_FIELDS[i].label_key, row), edit, browse};
    }

    soundfont_help_ = info_label(QStringLiteral("SettingsInfoText"), form);
    soundfont_help_->setTextFormat(Qt::PlainText);
    add_wide(soundfont_help_);
    return form;
}

// Writes the texts of labels, buttons and help only and leaves the values in the fields alone, so
// it may run while the user has unsaved input. It needs the widgets of build_layout().
void SettingsWidget::retranslate_ui() {
    title_->setText(t(QStringLiteral("settings.title")));
    for (const auto& [label, key] : labels_)
        label->setText(t(QString::fromLatin1(key)));
    numbers_[BATCH_SIZE]->setToolTip(
        t(QStringLiteral("settings.library_organizer.analysis_batch_size.short_tooltip")));
    batch_size_help_->set_help_text(
        t(QStringLiteral("settings.library_organizer.analysis_batch_size.help_title")),
        t(QStringLiteral("settings.library_organizer.analysis_batch_size.help_text")));
    paths_heading_->setText(t(QStringLiteral("settings.paths.section")));
    for (const PathRow& row : paths_)
        row.browse->setText(t(QStringLiteral("settings.paths.browse")));
    apply_->setText(t(QStringLiteral("settings.apply")));
    first_run_banner_->setText(FIRST_RUN_BANNER);
    paths_help_->setText(PATHS_HELP);
    soundfont_help_->setText(get_soundfont_settings_help_text());
}

// Fills the boxes first, then selects in them, since a stored choice is looked up among the
// entries. It appends entries without clearing the boxes, so it is meant for a single run, from
// the constructor.
void SettingsWidget::load_values() {
    for (const LanguageChoice& choice : get_language_choices())
        language_->addItem(choice.label, choice.code);
    for (const char* page : STARTUP_PAGES)
        startup_page_->addItem(t(QStringLiteral("startup.") + QString::fromLatin1(page)),
                               QString::fromLatin1(page));

    select_stored_choice(theme_, settings_, THEME_KEY, QStringLiteral("dark"));
    select_stored_choice(language_, settings_, LANGUAGE_KEY, QStringLiteral("en"));
    select_stored_choice(startup_page_, settings_, STARTUP_PAGE_KEY, QStringLiteral("dashboard"));
    show_splash_->setChecked(setting_bool(settings_, SHOW_SPLASH_KEY, true));
    for (std::size_t i = 0; i < NUMBER_FIELDS.size(); ++i)
        numbers_[i]->setValue(stored_number(settings_, NUMBER_FIELDS[i]));
    // The stored text is normalized for display, just as Apply normalizes the typed text before
    // storing it, so both directions use the same form of a path.
    for (std::size_t i = 0; i < PATH_FIELDS.size(); ++i)
        paths_[i].edit->setText(
            normalize_user_path_text(setting_text(settings_, PATH_FIELDS[i].key)));
    first_run_banner_->setVisible(is_first_run_setup_required(settings_));
}

void SettingsWidget::set_ready_status() {
    status_->set_status(is_first_run_setup_required(settings_)
                            ? FIRST_RUN_STATUS
                            : t(QStringLiteral("settings.status.ready")));
}

// Each showing of the form starts the status line afresh, so a message left from an earlier Apply
// gives way to the ready text or the first-time hint.
void SettingsWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    guarded("show settings form", [this] { set_ready_status(); });
}

// Lets the user pick a path for one row and puts it in the field. Nothing is stored until Apply.
// The index must be one of PATH_FIELDS, which also decides the kind of dialog.
void SettingsWidget::browse_for_path(std::size_t row) {
    QLineEdit* edit = paths_[row].edit;
    const QString current = normalize_user_path_text(edit->text());
    QString chosen;
    if (PATH_FIELDS[row].is_file) {
        // A file dialog starts in a folder, so it gets the parent of the current file: for
        // "/sounds/piano.sf2" that is "/sounds". The folder dialog below starts in the current
        // folder itself.
        chosen = file_dialog_provider().get_open_file_name(
            this, t(QStringLiteral("settings.paths.browse_file")),
            current.isEmpty() ? home_folder() : path_parent(current),
            t(QStringLiteral("settings.paths.soundfont_filter")));
    } else {
        chosen = file_dialog_provider().get_existing_directory(
            this, t(QStringLiteral("settings.paths.browse_folder")),
            current.isEmpty() ? home_folder() : current);
    }
    // An empty answer means the user cancelled; the field then keeps its text.
    if (!chosen.isEmpty())
        edit->setText(normalize_user_path_text(chosen));
}

// The steps, in order: the choices, flag and numbers; the four plain path texts; the
// generated-files folder and the two folders derived from it; the setup flags; the save; banner
// and status; the announcement of the map as saved.
void SettingsWidget::apply_settings() {
    // The boxes give their data and not the visible text, so "dark" is stored and not "Dark". The
    // fields go straight into settings_, before it is known whether the save succeeds.
    set_setting_text(settings_, THEME_KEY, theme_->currentData().toString());
    set_setting_text(settings_, LANGUAGE_KEY, language_->currentData().toString());
    set_setting_text(settings_, STARTUP_PAGE_KEY, startup_page_->currentData().toString());
    set_setting_bool(settings_, SHOW_SPLASH_KEY, show_splash_->isChecked());
    for (std::size_t i = 0; i < NUMBER_FIELDS.size(); ++i)
        set_setting_int(settings_, NUMBER_FIELDS[i].key, numbers_[i]->value());

    // This loop stores the text of all five rows, the generated-files folder included, normalized
    // but without expand_user().
    for (std::size_t i = 0; i < PATH_FIELDS.size(); ++i)
        set_setting_text(settings_, PATH_FIELDS[i].key,
                         normalize_user_path_text(paths_[i].edit->text()));

    // The typed folder and the two derived settings differ on purpose: with "~/gen" typed, the
    // generated-files key keeps that text, while the derived ones use what expand_user() makes of
    // it, the floppy images in a subfolder "floppy_images". An empty field empties both derived
    // settings, so they cannot go on pointing to a folder that was given up.
    const QString generated = normalize_user_path_text(paths_[GENERATED_FILES].edit->text());
    const QString expanded = expand_user(generated);
    set_setting_text(settings_, FLOPPY_IMG_OUTPUT_ROOT_KEY,
                     generated.isEmpty() ? QString()
                                         : path_join(expanded, QStringLiteral("floppy_images")));
    set_setting_text(settings_, MAINTENANCE_EXPORT_ROOT_KEY,
                     generated.isEmpty() ? QString() : expanded);

    // Has to come after the paths are stored, since the check reads them from the map. The two
    // flags are always set as opposites.
    const bool complete = has_minimum_required_setup_paths(settings_);
    set_setting_bool(settings_, SETUP_COMPLETED_KEY, complete);
    set_setting_bool(settings_, FIRST_RUN_SETUP_REQUIRED_KEY, !complete);

    Json saved;
    try {
        saved = save_settings(settings_);
    } catch (const std::exception& error) {
        // Nothing was saved, so nothing is announced; the fields keep what the user typed.
        status_->set_status(t(QStringLiteral("settings.status.save_failed"),
                              {{QStringLiteral("error"), error_text(error)}}));
        // Banner and listeners stay as they were. settings_ already holds the field values, but
        // the next Apply writes all of them again, so a second try needs no new input.
        return;
    }
    // The store re-derives what it writes; the form goes on with that, plus the in-memory flag.
    settings_ = saved;
    // The flag is derived from the saved map and not from the value computed above. If the saved
    // map has no completed flag, the default of false makes setup count as still required.
    set_setting_bool(settings_, FIRST_RUN_SETUP_REQUIRED_KEY,
                     !setting_bool(saved, SETUP_COMPLETED_KEY, false));

    // A save can succeed while setup is still unfinished, for instance when only the theme was
    // changed and the folders are still empty; banner and status then keep asking for them.
    const bool still_required = is_first_run_setup_required(settings_);
    first_run_banner_->setVisible(still_required);
    status_->set_status(still_required ? STILL_FIRST_RUN_STATUS
                                       : t(QStringLiteral("settings.status.saved")));
    // Stays last: the connected slots run within this call, and they may hand the map back through
    // replace_settings() and retranslate this form, so map, banner and status must be final by
    // then.
    emit settings_changed(settings_);
}

} // namespace vq
