/*
 * Lists the archive folder, lists the source files whose copies are verified, and runs the two
 * actions that change files: archiving those sources and deleting ticked archive files. Each
 * operation reads its settings on the GUI thread, works through run_in_background on values
 * captured beforehand, and fills the table in a callback. Both changing actions ask for
 * confirmation first, and afterwards read their list again on the same worker. One table model
 * serves the different views, so the actions on ticked rows check the current view before they
 * trust its rows.
 */
#include "app/gui/organizer/organizer_archive_actions.h"

#include "app/core/errors.h"
#include "app/core/number_text.h"
#include "app/core/text_rules.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/organizer/source_archive.h"
#include "app/shell/language_service.h"
#include "app/shell/path_normalization_service.h"
#include "app/shell/settings_keys.h"

#include <QSet>
#include <algorithm>

namespace vq {

namespace {

// The settings are read here, on the GUI thread, and the folders travel to the worker by value, so
// a later change of the settings does not reach a run under way. The source folder is normalized,
// the output folder just trimmed.
organizer_engines::ArchiveProtectedFolders protected_folders(const Json& settings) {
    return {normalize_user_path_text(setting_text(settings, MIDI_SOURCE_ROOT_KEY)),
            strip(setting_text(settings, ORGANIZED_LIBRARY_OUTPUT_ROOT_KEY))};
}

// What a run on the worker hands back: the values of its outcome text, and the view's rows read
// again after it or the reason they could not be. A failed reading says nothing about the run
// itself, whose outcome is reported either way.
template <class Record> struct ArchiveRunOutcome {
    // Made from the result before the list is read again, so the outcome can be reported whether
    // or not that reading works.
    QVariantMap text_values;
    // Either this or reread_error is set. An empty list is still a successful reading and empties
    // the table, whereas no value leaves the old rows standing.
    std::optional<std::vector<Record>> rows;
    std::optional<QString> reread_error;
};

// The record type comes from what read returns; decltype does not evaluate its operand, so read
// runs once, inside the try block. Its exception is kept as text, because letting it out would
// report finished archiving or deleting as failed.
template <class Read> auto with_rows_read_again(QVariantMap text_values, Read read) {
    ArchiveRunOutcome<typename decltype(read())::value_type> outcome{std::move(text_values),
                                                                     std::nullopt, std::nullopt};
    try {
        outcome.rows = read();
    } catch (const std::exception& e) {
        outcome.reread_error = error_text(e);
    }
    return outcome;
}

} // namespace

// Trimmed, so a setting made of spaces counts as no archive folder; callers test for an empty text
// before they start any work.
QString OrganizerArchiveActions::archive_root() const {
    return strip(setting_text(page_.settings(), MIDI_ARCHIVE_ROOT_KEY));
}

// Returns the number of records so that a caller can tell an empty list apart and set a fitting
// status. It sets the details text but no status, which leaves the outcome of a delete run free to
// be shown after it.
int OrganizerArchiveActions::populate_archive_files(
    const std::vector<MidiArchiveFileRecord>& files) {
    page_.set_current_job_id(std::nullopt);
    page_.configure_view(OrganizerView::ArchiveFiles);
    page_.fill_rows(organizer_row_maps(files));
    page_.set_details_text(t(QStringLiteral("library_organizer.archive_file_details.loaded"),
                             {{"count", static_cast<int>(files.size())}}));
    return static_cast<int>(files.size());
}

// The counterpart of populate_archive_files for source candidates; it switches the view as well,
// so after an archive run the table shows what is still waiting.
int OrganizerArchiveActions::populate_archive_candidates(
    const std::vector<SourceArchiveCandidate>& candidates) {
    page_.set_current_job_id(std::nullopt);
    page_.configure_view(OrganizerView::SourceArchive);
    page_.fill_rows(organizer_row_maps(candidates));
    page_.set_details_text(t(QStringLiteral("library_organizer.source_archive_details.loaded"),
                             {{"count", static_cast<int>(candidates.size())}}));
    return static_cast<int>(candidates.size());
}

void OrganizerArchiveActions::show_midi_archive_files() {
    page_.configure_view(OrganizerView::ArchiveFiles);
    const QString root = archive_root();
    // Without a folder the table is emptied as well, since the view has already been switched and
    // the old rows would belong to another one.
    if (root.isEmpty()) {
        page_.set_current_job_id(std::nullopt);
        page_.clear_rows();
        page_.set_status(t(QStringLiteral("library_organizer.status.no_midi_archive_root")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.midi_archive_files_reading"),
                       {{"archive_root", root}}));
    // A large archive takes long to walk: off the GUI thread.
    const organizer_engines::ArchiveProtectedFolders folders = protected_folders(page_.settings());
    page_.run_in_background(
        "list archive files",
        [root, folders](const std::stop_token&) {
            return QVariant::fromValue(organizer_engines::list_midi_archive_files(root, folders));
        },
        [this, root](const QVariant& files) {
            if (populate_archive_files(files.value<std::vector<MidiArchiveFileRecord>>()) == 0) {
                page_.set_status(t(QStringLiteral("library_organizer.status.no_midi_archive_files"),
                                   {{"archive_root", root}}));
                return;
            }
            // The sizes are summed in 64 bits because an archive can pass the 2 GB that an int
            // holds. Rows of 100, 250 and 50 bytes give 400; a row without a size adds 0.
            qint64 total_size = 0;
            for (const TableRow& row : page_.model().rows())
                total_size += row.value("size_bytes").toLongLong();
            page_.select_row(0);
            page_.set_status(t(QStringLiteral("library_organizer.status.midi_archive_files_loaded"),
                               {{"count", page_.row_count()},
                                {"total_size", total_size},
                                {"archive_root", root}}));
        },
        [this](const QString& text) {
            page_.set_status(t(QStringLiteral("library_organizer.status.operation_failed"),
                               {{"message", text}}));
        });
}

// The table keeps its earlier rows and view while the worker reads; both change when the result
// arrives, and a failure leaves them as they were.
void OrganizerArchiveActions::show_verified_source_archive_candidates() {
    page_.set_status(t(QStringLiteral("library_organizer.status.source_archive_reading")));
    DatabaseManager& database = page_.database();
    // Reading the candidates verifies their copies on disk: off the GUI thread.
    page_.run_in_background(
        "read source archive candidates",
        [&database](const std::stop_token&) {
            return QVariant::fromValue(
                organizer_engines::get_verified_source_archive_candidates(database));
        },
        [this](const QVariant& candidates) {
            if (populate_archive_candidates(
                    candidates.value<std::vector<SourceArchiveCandidate>>()) == 0) {
                page_.set_status(t(QStringLiteral(
                    "library_organizer.status.no_verified_source_archive_candidates")));
                return;
            }
            page_.select_row(0);
            page_.set_status(
                t(QStringLiteral(
                      "library_organizer.status.verified_source_archive_candidates_loaded"),
                  {{"count", page_.row_count()}}));
        },
        [this](const QString& text) { show_source_archive_failure(text); });
}

// Runs in three steps: a worker counts the candidates, confirm_and_archive asks on the GUI thread,
// and a second worker does the archiving. The count has to come first because the question quotes
// it.
void OrganizerArchiveActions::archive_verified_source_files() {
    const QString root = archive_root();
    if (root.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_midi_archive_root")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.source_archive_reading")));
    DatabaseManager& database = page_.database();
    // Reading the candidates verifies every copy on disk: off the GUI thread too.
    page_.run_in_background(
        "read source archive candidates",
        [&database](const std::stop_token&) {
            return QVariant(organizer_engines::count_verified_source_archive_candidates(database));
        },
        [this, root](const QVariant& total) { confirm_and_archive(root, total.toInt()); },
        [this](const QString& text) { show_source_archive_failure(text); });
}

void OrganizerArchiveActions::confirm_and_archive(const QString& root, int total) {
    if (total == 0) {
        page_.set_status(
            t(QStringLiteral("library_organizer.status.no_verified_source_archive_candidates")));
        return;
    }
    // One run handles a limited number of files, so the question names both figures: with a limit
    // of 100 and 250 candidates, count is 100 and total is 250. The rest stay listed for another
    // run.
    const QVariantMap values{{"count", format_count(std::min(total, SOURCE_ARCHIVE_RUN_LIMIT))},
                             {"total", format_count(total)},
                             {"archive_root", root}};
    if (!dialog_provider().ask_yes_no(
            &page_,
            t(QStringLiteral("library_organizer.archive_verified_source_files.confirm_title")),
            t(QStringLiteral("library_organizer.archive_verified_source_files.confirm_message"),
              values))) {
        page_.set_status(t(QStringLiteral("library_organizer.status.source_archive_cancelled")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.source_archive_running"), values));
    DatabaseManager& database = page_.database();
    const organizer_engines::ArchiveProtectedFolders folders = protected_folders(page_.settings());
    page_.run_in_background(
        "archive verified sources",
        [&database, root, folders](const std::stop_token&) {
            // The candidates are not passed in; the engine picks them from the database when it
            // runs, so the outcome can differ from the count that was confirmed.
            const auto result =
                organizer_engines::archive_verified_source_candidates(database, root, folders);
            return QVariant::fromValue(with_rows_read_again(
                {{"archived", format_count(result.archived_count)},
                 {"skipped", format_count(result.skipped_count)},
                 {"failed", format_count(result.failed_count)},
                 {"archive_root", result.archive_root}},
                [&] {
                    return organizer_engines::get_verified_source_archive_candidates(database);
                }));
        },
        [this](const QVariant& outcome) {
            const auto run = outcome.value<ArchiveRunOutcome<SourceArchiveCandidate>>();
            // If the reading failed, the rows from before the run stay in the table, and
            // show_run_outcome adds the reason to the status.
            if (run.rows)
                populate_archive_candidates(*run.rows);
            show_run_outcome(t(QStringLiteral("library_organizer.status.source_archive_complete"),
                               run.text_values),
                             run.reread_error);
        },
        [this](const QString& text) { show_source_archive_failure(text); });
}

// The outcome comes first and the reading error is appended to it, so a failed refresh does not
// hide what the run did to the files.
void OrganizerArchiveActions::show_run_outcome(const QString& outcome_text,
                                               const std::optional<QString>& reread_error) {
    if (!reread_error) {
        page_.set_status(outcome_text);
        return;
    }
    page_.set_status(outcome_text + u' ' +
                     t(QStringLiteral("library_organizer.status.archive_list_reread_failed"),
                       {{"message", *reread_error}}));
}

void OrganizerArchiveActions::show_source_archive_failure(const QString& text) {
    page_.set_status(
        t(QStringLiteral("library_organizer.status.source_archive_failed"), {{"message", text}}));
}

// Reads the ticks from the shared model, so the view is checked first; rows of another view are
// not archive files. Paths are trimmed, and a ticked row without one is left out.
QStringList OrganizerArchiveActions::get_selected_midi_archive_file_paths() const {
    if (page_.current_view() != OrganizerView::ArchiveFiles)
        return {};
    QStringList paths;
    RowTableModel& model = page_.model();
    for (const int row : model.ticked_rows()) {
        const QString path = strip(model.row(row).value("full_path").toString());
        if (!path.isEmpty())
            paths.push_back(path);
    }
    return paths;
}

// Counts ticks without looking at their paths, so it can be higher than the number of paths
// returned by get_selected_midi_archive_file_paths when a ticked row has none.
int OrganizerArchiveActions::get_selected_midi_archive_file_count() const {
    return page_.current_view() == OrganizerView::ArchiveFiles ? page_.model().ticked_count() : 0;
}

void OrganizerArchiveActions::set_all_midi_archive_file_selection(bool selected) {
    if (page_.current_view() != OrganizerView::ArchiveFiles) {
        page_.set_status(t(QStringLiteral(
            "library_organizer.status.archive_selection_requires_archive_file_view")));
        return;
    }
    page_.model().set_all_ticked(selected);
    // Both numbers are read after the change, so the status shows what the model really holds:
    // with 40 rows, selecting gives 40 of 40 if each row can be ticked.
    page_.set_status(t(QStringLiteral("library_organizer.status.archive_selection_updated"),
                       {{"selected", page_.model().ticked_count()}, {"total", page_.row_count()}}));
}

// Checks the view, the archive folder and the selection in that order, each with its own status,
// and asks for confirmation before a worker deletes anything.
void OrganizerArchiveActions::delete_selected_midi_archive_files() {
    if (page_.current_view() != OrganizerView::ArchiveFiles) {
        page_.set_status(t(
            QStringLiteral("library_organizer.status.archive_delete_requires_archive_file_view")));
        return;
    }
    const QString root = archive_root();
    if (root.isEmpty()) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_midi_archive_root")));
        return;
    }
    const QStringList paths = get_selected_midi_archive_file_paths();
    if (paths.isEmpty()) {
        page_.set_status(
            t(QStringLiteral("library_organizer.status.no_archive_files_selected_for_delete")));
        return;
    }
    // A set keeps the lookup quick when many rows are ticked. The paths in it were trimmed, so the
    // row's path has to be trimmed in the same way or its size would be missing from the sum.
    const QSet<QString> ticked(paths.cbegin(), paths.cend());
    qint64 ticked_size = 0;
    for (const TableRow& row : page_.model().rows())
        if (ticked.contains(strip(row.value("full_path").toString())))
            ticked_size += row.value("size_bytes").toLongLong();
    // The size in the question comes from the table as it was last read, while the outcome later
    // reports the size given by the delete result; the two can differ when files are skipped or
    // fail.
    if (!dialog_provider().ask_yes_no(
            &page_,
            t(QStringLiteral("library_organizer.delete_selected_midi_archive_files.confirm_title")),
            t(QStringLiteral(
                  "library_organizer.delete_selected_midi_archive_files.confirm_message"),
              {{"count", static_cast<int>(paths.size())},
               {"total_size", ticked_size},
               {"archive_root", root}}))) {
        page_.set_status(t(QStringLiteral("library_organizer.status.archive_delete_cancelled")));
        return;
    }
    page_.set_status(t(QStringLiteral("library_organizer.status.archive_delete_running"),
                       {{"count", static_cast<int>(paths.size())}, {"archive_root", root}}));
    DatabaseManager& database = page_.database();
    const organizer_engines::ArchiveProtectedFolders folders = protected_folders(page_.settings());
    page_.run_in_background(
        "delete archive files",
        [&database, root, paths, folders](const std::stop_token&) {
            const auto result = organizer_engines::delete_selected_midi_archive_files(
                database, root, paths, folders);
            return QVariant::fromValue(with_rows_read_again(
                {{"deleted", result.deleted_count},
                 {"skipped", result.skipped_count},
                 {"failed", result.failed_count},
                 {"total_size", result.total_size_bytes},
                 {"archive_root", result.archive_root}},
                [&] { return organizer_engines::list_midi_archive_files(root, folders); }));
        },
        [this](const QVariant& outcome) {
            const auto run = outcome.value<ArchiveRunOutcome<MidiArchiveFileRecord>>();
            // Filling the table replaces the ticked rows, so the old selection can't be used for a
            // second delete. It comes before the status, which then stands as the last message.
            if (run.rows)
                populate_archive_files(*run.rows);
            show_run_outcome(t(QStringLiteral("library_organizer.status.archive_delete_complete"),
                               run.text_values),
                             run.reread_error);
        },
        [this](const QString& text) {
            page_.set_status(t(QStringLiteral("library_organizer.status.archive_delete_failed"),
                               {{"message", text}}));
        });
}

} // namespace vq
