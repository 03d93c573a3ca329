/*
 * Builds the maintenance tab and runs its actions one at a time on a worker thread. A table ties
 * each button to its card, texts, widths and status keys, and its index is also the action's
 * number, so table, enum and button array must keep the same order. A click checks the needed
 * settings, packs the work into a job that does not use the widget, and starts a worker; its
 * signals bring the report and status back to the GUI thread. The running flag and the disabled
 * buttons hold until that thread has ended, and the destructor waits for it.
 */
#include "app/gui/settings/maintenance_widget.h"

#include "app/core/guard.h"
#include "app/core/text_rules.h"
#include "app/core/worker_thread.h"
#include "app/gui/settings/maintenance_action_card_widget.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vq {

namespace {

using Kind = MaintenanceOutcome::Kind;

// The cards top to bottom, by the part of their text keys.
constexpr std::array<const char*, 4> CARD_KEY_PARTS{
    "database_schema",
    "project_health",
    "organized_library",
    "archive_management",
};

// One button: `card` is an index into both the card widgets and their key parts, and the two text
// keys are complete, unlike the status names.
struct ActionButtonEntry {
    std::size_t card;
    const char* text_key;
    const char* tooltip_key;
    int minimum_width;
    int maximum_width;
    // Below "maintenance.status.".
    const char* running_status;
    // Shown when the job throws, with the error as "message". A job that returns an outcome brings
    // its own status key, even for an outcome of kind Error.
    const char* failure_status;
};

// In the order of MaintenanceAction.
constexpr std::array<ActionButtonEntry, 8> BUTTONS{{
    {0, "maintenance.database_schema.check", "maintenance.database_schema.check.tooltip", 132, 240,
     "database_schema_check_running", "database_schema_check_exception"},
    {0, "maintenance.database_schema.repair", "maintenance.database_schema.repair.tooltip", 176,
     280, "database_schema_repair_running", "database_schema_repair_failed"},
    {1, "maintenance.project_health.run_health_check",
     "maintenance.project_health.run_health_check.tooltip", 132, 240, "project_health_running",
     "project_health_exception"},
    {1, "maintenance.project_health.validate_language_files",
     "maintenance.project_health.validate_language_files.tooltip", 132, 240,
     "language_validation_running", "language_validation_exception"},
    {2, "maintenance.action.preview", "maintenance.name_normalization.preview.tooltip", 132, 240,
     "preview_running", "preview_failed"},
    {2, "maintenance.action.plan_apply", "maintenance.name_normalization.plan_apply.tooltip", 132,
     240, "apply_plan_running", "apply_plan_failed"},
    {2, "maintenance.action.export_plan", "maintenance.name_normalization.export_plan.tooltip", 132,
     240, "export_plan_running", "export_plan_failed"},
    {3, "maintenance.action.preview", "maintenance.archive_management.preview.tooltip", 132, 240,
     "archive_preview_running", "archive_preview_failed"},
}};

// Takes the name without its prefix: "ready" looks up "maintenance.status.ready". The values are
// handed on to the lookup.
QString status_text(const char* name, const QVariantMap& values = {}) {
    return t(QStringLiteral("maintenance.status.") + QLatin1String(name), values);
}

// `field` may hold a dot itself: "database_schema" and "help.title" give
// "maintenance.database_schema.help.title".
QString card_text(const char* part, const char* field) {
    return t(QStringLiteral("maintenance.") + QLatin1String(part) + u'.' + QLatin1String(field));
}

} // namespace

MaintenanceWidget::MaintenanceWidget(const Json& settings, DatabaseManager& database,
                                     QWidget* parent)
    : QWidget(parent), settings_(settings), database_(database), title_(make_page_title(this)),
      description_(new QLabel(this)), report_(new QPlainTextEdit(this)),
      status_(new StatusBannerWidget(this)) {
    description_->setWordWrap(true);
    report_->setReadOnly(true);
    report_->setMinimumHeight(420);

    // The tab is taller than a small window (the report pane alone is 420 pixels high): its
    // cards and report scroll, while the status line stays in view below them.
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 6);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(description_);
    // The cards must exist before the button loop, which reaches them through `entry.card`.
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cards_[i] = new MaintenanceActionCardWidget(content);
        layout->addWidget(cards_[i]);
    }
    for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
        const ActionButtonEntry& entry = BUTTONS[i];
        // The table index becomes the action: entry 4, for example, is added to card 2 and runs
        // the fifth enumerator.
        const auto action = static_cast<MaintenanceAction>(i);
        // The second callback puts an error raised while the action is being started into the
        // status line. Errors inside the job take another way, through the worker's `failed`
        // signal.
        buttons_[i] = cards_[entry.card]->add_action_button(
            guard(
                "maintenance action", [this, action] { run_action(action); },
                [this](const QString& error_text) {
                    show_status(Kind::Error, action_failure_text(error_text));
                }),
            entry.minimum_width, entry.maximum_width);
    }
    layout->addWidget(report_, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so narrow windows are met by wrapping texts
    // and buttons and not by scrolling sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll, 1);
    auto* status_row = new QVBoxLayout;
    status_row->setContentsMargins(16, 6, 16, 16);
    status_row->addWidget(status_);
    outer->addLayout(status_row);

    // Sets all fixed texts and the button widths, so it has to come after both loops: it uses
    // every entry of the card and button arrays.
    retranslate_ui();
    status_->set_status(status_text("ready"));
}

MaintenanceWidget::~MaintenanceWidget() {
    if (thread_) {
        // A check program is ended with everything it started; the other actions run to their end.
        running_stop_.request_stop();
        // quit() only ends the thread's event loop and cannot interrupt a job; wait() then blocks
        // until the job has returned. Without the wait, a job could still be running while the tab
        // is being destroyed.
        thread_->quit();
        thread_->wait();
    }
}

void MaintenanceWidget::retranslate_ui() {
    title_->setText(t(QStringLiteral("maintenance.title")));
    description_->setText(t(QStringLiteral("maintenance.description")));
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const char* part = CARD_KEY_PARTS[i];
        cards_[i]->set_text(card_text(part, "title"), card_text(part, "summary"),
                            card_text(part, "help.title"), card_text(part, "help.message"));
    }
    for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
        QPushButton* button = buttons_[i];
        button->setText(t(QLatin1String(BUTTONS[i].text_key)));
        button->setToolTip(t(QLatin1String(BUTTONS[i].tooltip_key)));
        // A button keeps room for its whole text: a longer one (another language) widens it past
        // the usual bounds, and the card's summary wraps instead.
        button->ensurePolished();
        // Measured after the text is set and the style applied, because the size hint depends on
        // both.
        const int text_width = button->sizeHint().width();
        // With bounds of 132 and 240, a text needing 180 gives 180 to 240, and one needing 300
        // fixes the button at 300. Both start from the table on each call, so a return to a
        // shorter language narrows the button again.
        button->setMinimumWidth(std::max(BUTTONS[i].minimum_width, text_width));
        button->setMaximumWidth(std::max(BUTTONS[i].maximum_width, text_width));
    }
}

QPushButton* MaintenanceWidget::action_button(MaintenanceAction action) const {
    return buttons_[static_cast<std::size_t>(action)];
}

// A job copies its runner when it is created, so a replacement takes effect with the next action
// and not in one already running.
void MaintenanceWidget::set_check_program_runners_for_tests(
    CheckProgramRunner health_check, CheckProgramRunner language_validation) {
    run_health_check_ = std::move(health_check);
    run_language_validation_ = std::move(language_validation);
}

// Writes the trimmed setting to `value` and returns whether anything is left. A setting of spaces
// only counts as missing; the warning is then already shown, and the caller must return without
// starting a job.
bool MaintenanceWidget::read_required_setting(const char* key, const char* warning_key,
                                              QString& value) {
    value = strip(setting_text(settings_, key));
    if (value.isEmpty())
        show_status(Kind::Warning, status_text(warning_key));
    return !value.isEmpty();
}

void MaintenanceWidget::run_action(MaintenanceAction action) {
    // One run at a time: `thread_` and `running_stop_` have room for a single worker.
    if (running_)
        return;
    // The database outlives the tab and with it every action.
    DatabaseManager* database = &database_;
    // Read here on the GUI thread and captured by value, so the job neither reads the settings nor
    // depends on these locals after the function returns.
    QString organized_root, output_root, archive_root;
    MaintenanceActionWorker::Job job;
    switch (action) {
    case MaintenanceAction::SchemaCheck:
        job = [database](const std::stop_token&) {
            return check_database_schema_action(*database);
        };
        break;
    case MaintenanceAction::SchemaRepair:
        job = [database](const std::stop_token&) {
            return repair_database_schema_action(*database);
        };
        break;
    case MaintenanceAction::HealthCheck:
        // Only the two check programs pass the stop token on; the jobs that work on the database
        // ignore it.
        job = [run = run_health_check_](const std::stop_token& stop) {
            return run_check_program_action(run, QStringLiteral("project_health"), stop);
        };
        break;
    case MaintenanceAction::LanguageValidation:
        job = [run = run_language_validation_](const std::stop_token& stop) {
            return run_check_program_action(run, QStringLiteral("language_validation"), stop);
        };
        break;
    case MaintenanceAction::NamePreview:
        if (!read_required_setting(ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, "no_organized_root",
                                   organized_root))
            return;
        job = [database, organized_root](const std::stop_token&) {
            return preview_name_normalization_action(*database, organized_root);
        };
        break;
    case MaintenanceAction::RenamePlan:
        if (!read_required_setting(ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, "no_organized_root",
                                   organized_root))
            return;
        job = [database, organized_root](const std::stop_token&) {
            return plan_rename_action(*database, organized_root);
        };
        break;
    case MaintenanceAction::RenamePlanExport:
        // The check stops at the first missing setting, so with both roots empty only the
        // organized root is reported.
        if (!read_required_setting(ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY, "no_organized_root",
                                   organized_root) ||
            !read_required_setting(GENERATED_FILES_ROOT_KEY, "no_generated_files_root",
                                   output_root))
            return;
        job = [database, organized_root, output_root](const std::stop_token&) {
            return export_rename_plan_action(*database, organized_root, output_root);
        };
        break;
    case MaintenanceAction::ArchivePreview:
        if (!read_required_setting(MIDI_ARCHIVE_ROOT_KEY, "no_midi_archive_root", archive_root))
            return;
        job = [database, archive_root](const std::stop_token&) {
            return preview_archive_action(*database, archive_root);
        };
        break;
    }
    // Each case above has either set a job or returned, so the buttons are not disabled for an
    // action that cannot run.
    start(action, std::move(job));
}

void MaintenanceWidget::start(MaintenanceAction action, MaintenanceActionWorker::Job job) {
    const ActionButtonEntry& entry = BUTTONS[static_cast<std::size_t>(action)];
    running_ = true;
    set_buttons_enabled(false);
    status_->set_status(status_text(entry.running_status));

    auto* worker = new MaintenanceActionWorker(std::move(job));
    // Copies of a stop source share one state, so a stop requested through this member reaches the
    // job's token without touching the worker, which lives on the other thread.
    running_stop_ = worker->stop_source();
    // Connected before the thread starts, so no signal is missed. With `this` as the context, the
    // slots run on the GUI thread and are dropped if the tab is destroyed.
    connect(worker, &MaintenanceActionWorker::succeeded, this,
            guard("maintenance action outcome",
                  [this](const MaintenanceOutcome& outcome) { show_outcome(outcome); }));
    // The pointer refers to a string literal, so the lambda can keep it for as long as it likes.
    const char* failure_status = entry.failure_status;
    connect(worker, &MaintenanceActionWorker::failed, this,
            guard("maintenance action failure", [this, failure_status](const QString& text) {
                show_status(Kind::Error,
                            status_text(failure_status, {{QStringLiteral("message"), text}}));
            }));
    // The buttons come back only once the thread has ended, whatever the action's end.
    thread_ = start_worker_thread(this, worker, [this] {
        running_ = false;
        set_buttons_enabled(true);
    });
}

// Only a returned outcome replaces the report; after a thrown error the pane keeps the text of the
// earlier action, and just the status line changes.
void MaintenanceWidget::show_outcome(const MaintenanceOutcome& outcome) {
    report_->setPlainText(outcome.report);
    // The key is translated at this point, in the language current when the action ends.
    show_status(outcome.kind, t(outcome.status_key, outcome.values));
}

// Warnings and errors get a translated prefix next to the message; a plain status is set without
// one.
void MaintenanceWidget::show_status(Kind kind, const QString& message) {
    switch (kind) {
    case Kind::Plain:
        status_->set_status(message);
        break;
    case Kind::Warning:
        status_->set_status(message, t(QStringLiteral("maintenance.status.warning_prefix")));
        break;
    case Kind::Error:
        status_->set_status(message, t(QStringLiteral("maintenance.status.error_prefix")));
        break;
    }
}

// Goes through the cards, so every button added to a card is covered, whichever action was
// started.
void MaintenanceWidget::set_buttons_enabled(bool enabled) {
    for (MaintenanceActionCardWidget* card : cards_)
        card->set_actions_enabled(enabled);
}

} // namespace vq
