/*
 * Builds the organizer page and gives its four action groups a common set of tools: a table, a
 * status line, a details line, a busy state and a way to run work in the background. A menu entry
 * calls a group, which then works through the page: it picks a view with configure_view, fills the
 * rows and reports a status. For the analysis and approvals views the page also keeps the records
 * behind the rows, indexed by table row, so the records and the model have to change together.
 * Moving the current cell reads these records again to write the details line.
 */
#include "app/gui/organizer/library_organizer_widget.h"

#include "app/core/worker_thread.h"
#include "app/gui/organizer/organizer_analysis_run.h"
#include "app/gui/organizer/organizer_archive_actions.h"
#include "app/gui/organizer/organizer_copy_actions.h"
#include "app/gui/organizer/organizer_review_actions.h"
#include "app/gui/widgets/flow_layout.h"
#include "app/gui/widgets/page_heading.h"
#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/select_all_checkbox.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/organizer/manual_copy_planner.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vq {

namespace {

// The position in this list ties a label to buttons_ and menus_: index 2, for example, is the
// review label, and rebuild_workflow_menus fills menus_[2] with the review entries. Reordering the
// keys means changing the indexes there too. Keys are stored instead of texts so that the labels
// can be translated again.
constexpr std::array<const char*, 5> WORKFLOW_BUTTON_KEYS{
    "library_organizer.workflow_button.analyze", "library_organizer.workflow_button.safe_copies",
    "library_organizer.workflow_button.review",
    "library_organizer.workflow_button.corrected_copies",
    "library_organizer.workflow_button.execute_verify"};

// Turns a table row into a record, or null when there is none. std::ssize is signed, so a row of
// -1 is compared as -1 and not as a huge unsigned number. With three records, rows 0 to 2 give a
// pointer, while -1 and 3 give null. The pointer leads into the vector and is void once the vector
// is refilled.
template <class Record> const Record* record_at(const std::vector<Record>& records, int row) {
    return row >= 0 && row < std::ssize(records) ? &records[static_cast<std::size_t>(row)]
                                                 : nullptr;
}

} // namespace

// The action groups receive the page while its widget pointers are still null, because
// build_layout runs later, in the constructor body. A group's constructor may therefore keep the
// reference but must not reach for the table, the status line or the menus.
LibraryOrganizerWidget::LibraryOrganizerWidget(const Json& settings, DatabaseManager& database,
                                               AfterCopyHookFactory after_copy_hooks,
                                               QWidget* parent)
    : PageWidget(Offer::Busy, settings, parent), database_(database),
      after_copy_hooks_(std::move(after_copy_hooks)),
      copy_(std::make_unique<OrganizerCopyActions>(*this)),
      review_(std::make_unique<OrganizerReviewActions>(*this)),
      archive_(std::make_unique<OrganizerArchiveActions>(*this)),
      analysis_(std::make_unique<OrganizerAnalysisRun>(*this)) {
    // This has to come first, since the calls below write into the widgets and menus it creates.
    build_layout();
    retranslate_ui();
    configure_view(OrganizerView::Manual);
    refresh_status();
}

// A worker thread of the page ends before the page: its last queued signals may not have
// reached the page yet, and a running thread may never be destroyed.
LibraryOrganizerWidget::~LibraryOrganizerWidget() {
    // Runs in the destructor body, while the page's members still exist. quit() does not interrupt
    // a task that is in progress, and wait() has no time limit, so closing the page can block
    // until the task returns.
    for (QThread* thread : findChildren<QThread*>()) {
        thread->quit();
        thread->wait();
    }
}

// Creates the widgets once and leaves most texts empty; retranslate_ui and configure_view supply
// them. The widgets get the page as parent, or a button in the case of the menus, so Qt deletes
// them and the raw pointers in the class own nothing.
void LibraryOrganizerWidget::build_layout() {
    auto* layout = new QVBoxLayout(this);
    title_ = make_page_title(this);
    description_ = make_page_description(this);
    // The workflow line and the details line below the table read like the description.
    workflow_ = make_page_description(this);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addWidget(workflow_);

    // The five workflow buttons wrap onto a second row when the window is narrow.
    auto* bar = new FlowLayout;
    bar->setSpacing(6);
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        auto* button = new QToolButton(this);
        // A click anywhere on the button opens its menu, as the button has no action of its own.
        button->setPopupMode(QToolButton::InstantPopup);
        menus_[index] = new QMenu(button);
        button->setMenu(menus_[index]);
        buttons_[index] = button;
        bar->addWidget(button);
    }
    layout->addLayout(bar);

    status_ = new StatusBannerWidget(this);
    // Gives failures of user_action callbacks a place to appear. It goes through set_status, so
    // status_text() returns the error as well.
    show_action_failures_with([this](const QString& error_text) {
        set_status(t(QStringLiteral("library_organizer.status.operation_failed"),
                     {{"message", error_text}}));
    });
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, for work whose length
    // is unknown.
    progress_->setRange(0, 0);
    progress_->setTextVisible(true);
    progress_->hide();
    layout->addWidget(progress_);

    select_all_ = new SelectAllCheckbox({}, this);
    connect(select_all_, &SelectAllCheckbox::checked_changed, this,
            user_action("archive select all", [this](bool checked) {
                archive_->handle_archive_select_all_changed(checked);
            }));
    // Stays hidden until configure_view switches to the archive files view, where ticking all rows
    // has a meaning.
    select_all_->hide();
    layout->addWidget(select_all_);

    // Starts with no columns and with -1 as the tick column; configure_view sets both for the view
    // it is given.
    model_ = new RowTableModel({}, -1, this);
    table_ = new ResultTableView(this);
    table_->setModel(model_);
    // The table has no columns yet, so no remembered width is applied: every view starts from
    // its own default widths.
    table_->configure_read_only_table(QString::fromLatin1(ORGANIZER_TABLE_KEY),
                                      organizer_view_widths(OrganizerView::MusicBrainz));
    // The details line follows the current cell, not the ticked rows. Of the four numbers in the
    // signal just the first, the new row, is needed.
    connect(table_, &ResultTableView::current_cell_changed, this,
            user_action("organizer details",
                        [this](int row, int, int, int) { update_review_details(row); }));
    // The stretch factor of 1 gives the table the spare height, while the lines around it keep
    // their own.
    layout->addWidget(table_, 1);

    details_ = make_page_description(this);
    // File names, paths and MusicBrainz names come from outside.
    details_->setTextFormat(Qt::PlainText);
    layout->addWidget(details_);
}

// The menus are rebuilt because the preview entry carries the batch size in its label, which would
// otherwise still show the old number.
void LibraryOrganizerWidget::update_settings(const Json& settings) {
    replace_widget_settings(settings);
    rebuild_workflow_menus();
}

void LibraryOrganizerWidget::retranslate_ui() {
    title_->setText(t(QStringLiteral("library_organizer.title")));
    description_->setText(t(QStringLiteral("library_organizer.description")));
    workflow_->setText(t(QStringLiteral("library_organizer.workflow")));
    rebuild_workflow_menus();
    select_all_->retranslate_ui(
        QStringLiteral("library_organizer.archive_select_all_checkbox"),
        QStringLiteral("library_organizer.archive_select_all_checkbox.tooltip"));
    // Column headings and the idle details text are translated too, so the current view is
    // configured again. This also puts the default column widths back and replaces the details of
    // a selected row by the idle text.
    configure_view(view_);
}

int LibraryOrganizerWidget::get_analysis_batch_size() const {
    // The value stays 64 bits wide until it has been clamped, so a very large setting cannot wrap
    // around in the conversion to int. A stored 0 becomes 1, and 70000 becomes 50000.
    const std::int64_t value = setting_int(settings(), ANALYSIS_BATCH_SIZE_KEY, DEFAULT_BATCH_SIZE);
    return static_cast<int>(std::clamp<std::int64_t>(value, 1, MAX_BATCH_SIZE));
}

void LibraryOrganizerWidget::set_status(const QString& message) {
    // The plain message is kept here so that status_text() does not depend on how the banner
    // presents it.
    status_message_ = message;
    status_->set_status(message);
}

QString LibraryOrganizerWidget::status_text() const {
    return status_message_;
}

// An empty string means that there is nothing to ask. Being busy is not enough, because
// run_in_background also sets the flag for tasks that are not the analysis; can_stop() has to
// agree.
QString LibraryOrganizerWidget::stop_busy_work_question() const {
    return busy_ && analysis_->can_stop()
               ? t(QStringLiteral("app.close_stop.library_organizer_analysis"))
               : QString();
}

void LibraryOrganizerWidget::stop_busy_work() {
    analysis_->stop();
}

// Disabling the buttons keeps a second operation from being started through the menus while one is
// running. Calls are not counted, so a single set_busy(false) ends the busy state however often it
// was set.
void LibraryOrganizerWidget::set_busy(bool busy) {
    busy_ = busy;
    for (QToolButton* button : buttons_)
        button->setEnabled(!busy);
    if (busy) {
        // progress_bar() lets other code set a real range, so each busy period goes back to the
        // moving bar first.
        progress_->setRange(0, 0);
        progress_->setFormat(t(QStringLiteral("library_organizer.progress.working")));
        progress_->setValue(0);
    }
    progress_->setVisible(busy);
    // Progress that is still waiting belongs to the work that has just ended and is dropped with
    // it.
    if (!busy)
        analysis_->drop_pending_progress();
}

// Handles waiting clicks and queued signals as well as painting, so other slots can run inside
// this call. Call set_busy(true) first, so that a click handled here cannot open a workflow menu.
void LibraryOrganizerWidget::process_pending_events() {
    QCoreApplication::processEvents();
}

// The count is read from the database at each call, so the ready text reflects the corrections
// stored at that moment.
void LibraryOrganizerWidget::refresh_status() {
    set_status(t(QStringLiteral("library_organizer.status.ready"),
                 {{"count", get_active_manual_correction_count(database_)}}));
    rebuild_workflow_menus();
}

// The key serves twice, as the label to translate and as the context name for user_action. The
// values fill the placeholders of the label when the entry is made, so a later change of a value
// needs a rebuild of the menu.
void LibraryOrganizerWidget::add_menu_entry(QMenu* menu, const char* label_key,
                                            std::function<void()> operation,
                                            const QVariantMap& values) {
    QAction* action = menu->addAction(t(QString::fromLatin1(label_key), values));
    action->setEnabled(true);
    // A failed operation ends with its error on the status line, never with its running text.
    connect(action, &QAction::triggered, this,
            user_action(label_key, [operation = std::move(operation)](bool) { operation(); }));
}

// Used for the first build as well as after a change of language or settings. The entries look up
// their action group when they are clicked, not when they are added.
void LibraryOrganizerWidget::rebuild_workflow_menus() {
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        buttons_[index]->setText(t(QString::fromLatin1(WORKFLOW_BUTTON_KEYS[index])));
        // Clearing deletes the actions the menu owns together with their connections, so entries
        // do not pile up over several rebuilds. A QAction pointer kept from before is no longer
        // valid.
        menus_[index]->clear();
        menus_[index]->setToolTipsVisible(true);
    }
    QMenu* analyze = menus_[0];
    // The label states how many files a run takes, for example 50 when the setting is absent.
    add_menu_entry(analyze, "library_organizer.musicbrainz_preview",
                   [this] { analysis_->run_musicbrainz_preview(); },
                   {{"count", get_analysis_batch_size()}});
    add_menu_entry(analyze, "library_organizer.show_last_analysis",
                   [this] { analysis_->show_last_analysis(); });
    add_menu_entry(analyze, "library_organizer.refresh", [this] { refresh_status(); });

    add_menu_entry(menus_[1], "library_organizer.plan_auto_safe_copy",
                   [this] { copy_->plan_auto_safe_copy(); });

    // These entries stay enabled whatever view is shown and whatever row is selected. The
    // operations behind them have to cope with a missing row, for which analysis_row and
    // approval_row return null and the index getters return -1.
    QMenu* review = menus_[2];
    add_menu_entry(review, "library_organizer.show_review_backlog",
                   [this] { analysis_->show_review_backlog(); });
    add_menu_entry(review, "library_organizer.save_review_as_manual",
                   [this] { review_->save_selected_review_as_manual_correction(); });
    add_menu_entry(review, "library_organizer.approve_selected_review",
                   [this] { review_->approve_selected_review_row(); });
    add_menu_entry(review, "library_organizer.show_review_approvals",
                   [this] { review_->show_review_approvals(); });
    add_menu_entry(review, "library_organizer.deactivate_review_approval",
                   [this] { review_->deactivate_selected_review_approval(); });
    add_menu_entry(review, "library_organizer.reactivate_review_approval",
                   [this] { review_->reactivate_selected_review_approval(); });

    add_menu_entry(menus_[3], "library_organizer.plan_manual",
                   [this] { copy_->plan_from_manual_corrections(); });
    add_menu_entry(menus_[3], "library_organizer.plan_approved_review_copy",
                   [this] { copy_->plan_approved_review_copies(); });

    // As in the review menu, enabling works for the button as a whole, so the deleting and copying
    // entries can be chosen from any view.
    QMenu* execute = menus_[4];
    add_menu_entry(execute, "library_organizer.show_midi_archive_files",
                   [this] { archive_->show_midi_archive_files(); });
    add_menu_entry(execute, "library_organizer.show_verified_source_archive_candidates",
                   [this] { archive_->show_verified_source_archive_candidates(); });
    add_menu_entry(execute, "library_organizer.archive_verified_source_files",
                   [this] { archive_->archive_verified_source_files(); });
    add_menu_entry(execute, "library_organizer.delete_selected_midi_archive_files",
                   [this] { archive_->delete_selected_midi_archive_files(); });
    add_menu_entry(execute, "library_organizer.show_planned_copies",
                   [this] { copy_->show_planned_copies(); });
    add_menu_entry(execute, "library_organizer.execute_planned_copy",
                   [this] { copy_->execute_planned_copies(); });
    add_menu_entry(execute, "library_organizer.clear_preview",
                   [this] { copy_->clear_planned_preview(); });
}

// Sets view_ before anything else, because the row lookups and the details text depend on it.
// Records of the former view are not cleared here; the view checks in analysis_row and
// approval_row keep them from being read under the wrong view. A caller fills the table after this
// call.
void LibraryOrganizerWidget::configure_view(OrganizerView view) {
    view_ = view;
    const bool archive_files = view == OrganizerView::ArchiveFiles;
    // The box starts unticked each time the archive view is entered. Doing it without a signal
    // keeps handle_archive_select_all_changed from running for a change the user did not make.
    if (archive_files)
        select_all_->set_checked_without_signal(false);
    select_all_->setVisible(archive_files);

    // The columns must exist before the widths further down can be applied to them.
    model_->set_columns(organizer_view_columns(view), organizer_view_tick_column(view));
    QHeaderView* header = table_->horizontalHeader();
    // These views get wrapped text, a taller header and columns the user can drag, with the last
    // column taking up the remaining width.
    if (view != OrganizerView::Manual) {
        table_->setWordWrap(true);
        header->setMinimumHeight(58);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(true);
    }
    // A height of 0 or less stands for the normal height of the style. It is set explicitly in
    // that case, so the row height of the previous view does not carry over.
    const int row_height = organizer_view_row_height(view);
    table_->verticalHeader()->setDefaultSectionSize(
        row_height > 0 ? row_height
                       : table_->style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical));
    table_->apply_default_column_widths(organizer_view_widths(view));
    details_->setText(t(organizer_view_idle_key(view)));
}

// For the views whose rows have no records behind them. Analysis or approval rows filled this way
// would be visible, but analysis_row and approval_row would return null for them.
void LibraryOrganizerWidget::fill_rows(const std::vector<QVariantMap>& rows) {
    // The records go first: the fill moves the current cell, whose details read them.
    analysis_rows_.clear();
    approval_rows_.clear();
    model_->fill(organizer_view_rows(view_, rows));
}

// Expects configure_view(OrganizerView::MusicBrainz) to have run, since it changes neither view_
// nor the columns.
void LibraryOrganizerWidget::fill_analysis_rows(const std::vector<AnalysisPreviewRow>& rows) {
    std::vector<ShownAnalysisRow> shown;
    shown.reserve(rows.size());
    for (const AnalysisPreviewRow& row : rows)
        shown.push_back({row, std::nullopt});
    approval_rows_.clear();
    // The new records are in place before the fill, because a move of the current cell during the
    // fill already reads them for the details line.
    analysis_rows_ = std::move(shown);
    model_->fill(
        organizer_view_rows(OrganizerView::MusicBrainz, organizer_row_maps(analysis_rows_)));
}

// Takes the list by value so that a caller can move it in. The table rows are made from the stored
// list, in its order, which is why table row 2 belongs to approval_rows_[2].
void LibraryOrganizerWidget::fill_approval_rows(std::vector<ReviewApprovalRecord> approvals) {
    analysis_rows_.clear();
    approval_rows_ = std::move(approvals);
    model_->fill(organizer_view_rows(OrganizerView::Approvals, organizer_row_maps(approval_rows_)));
}

// Asks the model and not the record lists, so the number is also right for views without records.
int LibraryOrganizerWidget::row_count() const {
    return model_->row_count();
}

// The view check matters between configure_view and the next fill, when analysis records may still
// be held although another view is shown. The pointer is good until the rows are filled again.
const ShownAnalysisRow* LibraryOrganizerWidget::analysis_row(int row) const {
    return view_ == OrganizerView::MusicBrainz ? record_at(analysis_rows_, row) : nullptr;
}

const ReviewApprovalRecord* LibraryOrganizerWidget::approval_row(int row) const {
    return view_ == OrganizerView::Approvals ? record_at(approval_rows_, row) : nullptr;
}

// Updates the record and then its one table row, so the two stay in step without a new fill. A row
// without a record throws std::out_of_range from at(), and so does -1, which the cast turns into a
// huge index.
void LibraryOrganizerWidget::set_analysis_row_approval(int row, ReviewApprovalRecord approval) {
    ShownAnalysisRow& shown = analysis_rows_.at(static_cast<std::size_t>(row));
    shown.approval = std::move(approval);
    model_->set_row(
        row, organizer_view_rows(OrganizerView::MusicBrainz, {organizer_row_map(shown)}).front());
}

// Replaces the whole record, where set_analysis_row_approval attaches an approval to a record that
// stays. The row has to exist here as well.
void LibraryOrganizerWidget::set_approval_row(int row, ReviewApprovalRecord approval) {
    ReviewApprovalRecord& shown = approval_rows_.at(static_cast<std::size_t>(row));
    shown = std::move(approval);
    model_->set_row(
        row, organizer_view_rows(OrganizerView::Approvals, {organizer_row_map(shown)}).front());
}

// Highlights the row and also makes its first cell current, because get_selected_preview_row_index
// and the details line go by the current cell.
void LibraryOrganizerWidget::select_row(int row) {
    table_->selectRow(row);
    table_->setCurrentIndex(model_->index(row, 0));
}

// Gives -1 when no row is current or when the current row lies outside the model. With four rows,
// 0 to 3 are returned as they are, and 4 would become -1.
int LibraryOrganizerWidget::get_selected_preview_row_index() const {
    const int row = table_->current_row();
    return row >= 0 && row < row_count() ? row : -1;
}

// Outside the approvals view the answer is -1 even with a row selected, so a row number of another
// view is not taken for an approval.
int LibraryOrganizerWidget::get_selected_approval_row_index() const {
    return view_ == OrganizerView::Approvals ? get_selected_preview_row_index() : -1;
}

QString LibraryOrganizerWidget::details_text() const {
    return details_->text();
}

// The text lasts until the current cell moves or a view is configured, as both write this line
// anew.
void LibraryOrganizerWidget::set_details_text(const QString& text) {
    details_->setText(text);
}

void LibraryOrganizerWidget::update_review_details(int current_row) {
    // The table's own row can be -1 too. That needs no check here, because the record lookups turn
    // it into null and the text functions then return their empty message.
    const int row = current_row >= 0 ? current_row : table_->current_row();
    // Each view has its own case and there is no default, so a compiler can warn when a view is
    // added without a details text.
    switch (view_) {
    case OrganizerView::Approvals:
        details_->setText(approval_details_text(row));
        return;
    case OrganizerView::MusicBrainz:
        details_->setText(analysis_details_text(row));
        return;
    case OrganizerView::ArchiveFiles:
        details_->setText(
            t(QStringLiteral("library_organizer.archive_file_details.loaded_or_empty")));
        return;
    case OrganizerView::SourceArchive:
        details_->setText(
            t(QStringLiteral("library_organizer.source_archive_details.loaded_or_empty")));
        return;
    case OrganizerView::Manual:
        details_->setText(t(QStringLiteral("library_organizer.review_details.workflow_mode")));
        return;
    }
}

QString LibraryOrganizerWidget::approval_details_text(int row) const {
    // Null when the row is out of range or another view is shown.
    const ReviewApprovalRecord* approval = approval_row(row);
    if (!approval)
        return t(QStringLiteral("library_organizer.approval_details.empty"));
    return t(QStringLiteral("library_organizer.approval_details.template"),
             {{"status", approval_status_display_text(approval->approval_status)},
              {"artist", approval->approved_artist},
              {"title", approval->approved_title},
              {"original_filename", approval->original_filename},
              {"source_path", approval->source_path},
              {"matched_artist", approval->matched_artist_name.value_or(QString())},
              {"match", approval->musicbrainz_match_status.value_or(QString())},
              {"notes", approval->notes.value_or(QString())}});
}

QString LibraryOrganizerWidget::analysis_details_text(int row) const {
    const ShownAnalysisRow* shown = analysis_row(row);
    if (!shown)
        return t(QStringLiteral("library_organizer.review_details.empty"));
    const AnalysisPreviewRow& analysis = shown->row;
    QString approval;
    // An approval with a status other than APPROVED, such as one that has been deactivated, leaves
    // this part of the details empty.
    if (shown->approval && shown->approval->approval_status == QLatin1String("APPROVED"))
        approval = t(QStringLiteral("library_organizer.review_details.approved"),
                     {{"artist", shown->approval->approved_artist},
                      {"title", shown->approval->approved_title}});
    const std::optional<double>& confidence = analysis.confidence_score;
    // A score of exactly 0.0 is shown like a missing one, as an empty text, while 0.85 goes
    // through cell_text.
    const QString confidence_text =
        !confidence || *confidence == 0.0 ? QString() : cell_text(*confidence);
    return t(QStringLiteral("library_organizer.review_details.template"),
             {{"hint", t(QStringLiteral("library_organizer.review_details.normal"))},
              {"approval", approval},
              {"decision", decision_display_text(analysis.resolver_status)},
              {"filename", analysis.filename},
              {"pattern", pattern_display_text(analysis.selected_direction)},
              {"parsed_artist", analysis.selected_artist},
              {"parsed_title", analysis.selected_title},
              {"matched_artist", analysis.matched_artist_name.value_or(QString())},
              {"artist_match", match_display_text(analysis.musicbrainz_match_status)},
              {"confidence", confidence_text},
              {"reason", analysis.resolver_reason}});
}

// Both connections are made before the thread starts, so a task that ends at once cannot finish
// unheard. With the page as receiver, the connections end when the page is destroyed.
void LibraryOrganizerWidget::run_in_background(const char* context, OrganizerTaskWorker::Task task,
                                               std::function<void(const QVariant&)> on_success,
                                               std::function<void(const QString&)> on_failure) {
    // Created without a parent, since Qt does not move an object that has a parent to another
    // thread.
    auto* worker = new OrganizerTaskWorker(std::move(task));
    set_busy(true);
    connect(
        worker, &OrganizerTaskWorker::finished_successfully, this,
        user_action(context, [this, on_success = std::move(on_success)](const QVariant& result) {
            // The order lets the callback start further work. If it calls run_in_background again,
            // that call sets the busy flag, and clearing the flag afterwards would enable the
            // menus while the second task is still running.
            set_busy(false);
            on_success(result);
        }));
    connect(worker, &OrganizerTaskWorker::failed, this,
            user_action(context, [this, on_failure = std::move(on_failure)](const QString& text) {
                // Also comes first so that the failure callback finds the page idle and can write
                // the last status message.
                set_busy(false);
                on_failure(text);
            }));
    start_worker_thread(this, worker, {});
}

} // namespace vq
