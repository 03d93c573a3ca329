/*
 * Carries out the review decisions on the page's selected row: saving an analysis row as a manual
 * correction, approving it, or switching a stored approval between APPROVED and INACTIVE. The
 * class holds no state but the page reference, so view, selection and rows are read from the page
 * at each call. Both decisions on analysis rows first pass selected_review_row(), and both status
 * changes share change_selected_approval_status(). A decision checks, calls the engine or service,
 * refreshes what the page shows and then sets the status message, so a failed call leaves the
 * shown row as it was.
 */
#include "app/gui/organizer/organizer_review_actions.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/gui/organizer/library_organizer_widget.h"
#include "app/gui/organizer/organizer_engine_adapter.h"
#include "app/gui/organizer/organizer_views.h"
#include "app/gui/shell/dialog_provider.h"
#include "app/shell/language_service.h"
#include "app/source/manual_corrections_service.h"

#include <QScopeGuard>

namespace vq {

namespace {

// Status codes as the records hold them, compared with approval_status and passed to the engine;
// approval_status_display_text() has the texts for display.
const QString APPROVED = QStringLiteral("APPROVED");
const QString INACTIVE = QStringLiteral("INACTIVE");

// Joins two parts below the common root: "deactivate" and "_review_approval.confirm_title" give
// library_organizer.deactivate_review_approval.confirm_title. The verb can also come second, after
// "status.review_approval_".
QString key(const char* prefix, const char* rest) {
    return QStringLiteral("library_organizer.%1%2").arg(QLatin1String(prefix), QLatin1String(rest));
}

} // namespace

int OrganizerReviewActions::selected_review_row(const char* outside_view_key,
                                                const char* wrong_status_key) {
    // The view is checked before the selection, so in another view the user is told about the view
    // and not about a missing row.
    if (page_.current_view() != OrganizerView::MusicBrainz) {
        page_.set_status(t(QString::fromLatin1(outside_view_key)));
        return -1;
    }
    const int row = page_.get_selected_preview_row_index();
    // This lookup also covers an index without a row; review_row() below dereferences the same
    // lookup unchecked.
    if (!page_.analysis_row(row)) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_review_row_selected")));
        return -1;
    }
    const QString& status = review_row(row).resolver_status;
    // AUTO_SAFE and SKIPPED rows stop here, and the message names the status in display form, so
    // AUTO_SAFE reads as Auto-safe.
    if (status != QLatin1String("NEEDS_REVIEW")) {
        page_.set_status(
            t(QString::fromLatin1(wrong_status_key), {{"status", decision_display_text(status)}}));
        return -1;
    }
    return row;
}

// Needs an index that passed the lookup in selected_review_row(), never its -1. The result is a
// reference and not a copy, so it holds no longer than the page's row does.
const AnalysisPreviewRow& OrganizerReviewActions::review_row(int row) const {
    return page_.analysis_row(row)->row;
}

// Asks for artist and title in two dialogs, and nothing is saved until both are answered.
void OrganizerReviewActions::save_selected_review_as_manual_correction() {
    const int row = selected_review_row(
        "library_organizer.status.manual_correction_requires_musicbrainz_preview",
        "library_organizer.status.manual_correction_requires_needs_review");
    if (row < 0)
        return;
    const AnalysisPreviewRow& analysis = review_row(row);
    const QString path = strip(analysis.file_path);
    const QString filename = strip(analysis.filename);
    // The correction is saved by path, so a blank one ends the action before a dialog opens.
    if (path.isEmpty()) {
        page_.set_status(
            t(QStringLiteral("library_organizer.status.manual_correction_missing_file_path")));
        return;
    }
    // The matched artist is preferred as the prefill; one that is absent or only blanks strips to
    // empty and gives way to selected_artist.
    QString artist_guess = strip(analysis.matched_artist_name.value_or(QString()));
    if (artist_guess.isEmpty())
        artist_guess = strip(analysis.selected_artist);
    const std::optional<QString> artist = dialog_provider().get_text(
        &page_, t(QStringLiteral("library_organizer.manual_correction.artist_dialog_title")),
        t(QStringLiteral("library_organizer.manual_correction.artist_dialog_label"),
          {{"filename", filename}}),
        artist_guess);
    // Cancelling gives no value, which differs from an empty answer: that one goes on to the
    // service, whose result decides.
    if (!artist) {
        page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_cancelled")));
        return;
    }
    const std::optional<QString> title = dialog_provider().get_text(
        &page_, t(QStringLiteral("library_organizer.manual_correction.title_dialog_title")),
        t(QStringLiteral("library_organizer.manual_correction.title_dialog_label"),
          {{"filename", filename}}),
        strip(analysis.selected_title));
    if (!title) {
        page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_cancelled")));
        return;
    }
    // One arg() call with three values fills the markers in a single pass, so a "%1" inside
    // resolver_reason stays plain text.
    const QString notes =
        QStringLiteral("Saved from Library Organizer MusicBrainz Preview. Decision=%1; "
                       "Pattern=%2; Reason=%3")
            .arg(analysis.resolver_status, analysis.selected_direction, analysis.resolver_reason);
    const ManualMetadataResult result =
        ManualCorrectionsService(page_.database())
            .save_manual_correction_for_path(path, *artist, *title, notes, true);
    // The service reports failure in its result, and the details are refreshed only after success.
    if (!result.success) {
        page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_failed"),
                           {{"message", result.message}}));
        return;
    }
    page_.update_review_details(row);
    page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_saved"),
                       {{"artist", *artist}, {"title", *title}}));
}

void OrganizerReviewActions::approve_selected_review_row() {
    const int row =
        selected_review_row("library_organizer.status.approval_requires_musicbrainz_preview",
                            "library_organizer.status.approval_requires_needs_review");
    if (row < 0)
        return;
    try {
        // If this call throws, the steps below are skipped: the row gets no approval and the
        // status shows the error text.
        const ReviewApprovalRecord record = organizer_engines::approve_analysis_row(
            page_.database(), review_row(row),
            QStringLiteral("Approved from Library Organizer MusicBrainz Preview."));
        page_.set_analysis_row_approval(row, record);
        page_.update_review_details(row);
        page_.set_status(t(QStringLiteral("library_organizer.status.review_row_approved"),
                           {{"artist", record.approved_artist}, {"title", record.approved_title}}));
    } catch (const std::exception& error) {
        page_.set_status(t(QStringLiteral("library_organizer.status.review_row_approval_failed"),
                           {{"message", error_text(error)}}));
    }
}

void OrganizerReviewActions::show_review_approvals() {
    page_.configure_view(OrganizerView::Approvals);
    page_.set_status(t(QStringLiteral("library_organizer.status.loading_review_approvals")));
    page_.set_busy(true);
    // Clears the busy state on every way out, including an exception from the load below.
    const auto not_busy = qScopeGuard([this] { page_.set_busy(false); });
    // The load runs on this thread and blocks it, so pending events are handled first to let the
    // loading message appear.
    page_.process_pending_events();
    const std::vector<ReviewApprovalRecord> approvals =
        organizer_engines::list_review_approvals(page_.database(), 500);
    page_.set_current_job_id(std::nullopt);
    page_.fill_approval_rows(approvals);
    // The counts cover the loaded list, which was asked for with a limit of 500, not the whole
    // store. A record with any other status counts in the total alone.
    int approved = 0;
    int inactive = 0;
    for (const ReviewApprovalRecord& approval : approvals) {
        approved += approval.approval_status == APPROVED ? 1 : 0;
        inactive += approval.approval_status == INACTIVE ? 1 : 0;
    }
    if (!approvals.empty())
        page_.select_row(0);
    // An empty list passes -1, as there is no row 0 to describe.
    page_.update_review_details(approvals.empty() ? -1 : 0);
    page_.set_status(t(QStringLiteral("library_organizer.status.review_approvals_loaded"),
                       {{"total", static_cast<int>(approvals.size())},
                        {"approved", approved},
                        {"inactive", inactive}}));
}

void OrganizerReviewActions::deactivate_selected_review_approval() {
    change_selected_approval_status(
        INACTIVE, "deactivate",
        QStringLiteral("Deactivated from Library Organizer approval list."));
}

void OrganizerReviewActions::reactivate_selected_review_approval() {
    change_selected_approval_status(
        APPROVED, "reactivate",
        QStringLiteral("Reactivated from Library Organizer approval list."));
}

// Serves both directions. The prefix is a bare verb that becomes part of the text keys, so it must
// match them: "reactivate" leads to review_approval_reactivated,
// review_approval_reactivate_cancelled and review_approval_reactivate_failed.
void OrganizerReviewActions::change_selected_approval_status(const QString& new_status,
                                                             const char* prefix,
                                                             const QString& notes) {
    const int row = page_.get_selected_approval_row_index();
    if (!page_.approval_row(row)) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_review_approval_selected")));
        return;
    }
    // Copied, so the values shown in the dialog and reused after the engine call don't depend on
    // the page's row.
    const ReviewApprovalRecord approval = *page_.approval_row(row);
    // A status that is already set ends here, without a question or a write.
    if (approval.approval_status == new_status) {
        page_.set_status(
            t(new_status == INACTIVE
                  ? QStringLiteral("library_organizer.status.review_approval_already_inactive")
                  : QStringLiteral("library_organizer.status.review_approval_already_approved")));
        return;
    }
    const bool confirmed =
        dialog_provider().ask_yes_no(&page_, t(key(prefix, "_review_approval.confirm_title")),
                                     t(key(prefix, "_review_approval.confirm_message"),
                                       {{"artist", approval.approved_artist},
                                        {"title", approval.approved_title},
                                        {"filename", approval.original_filename}}));
    if (!confirmed) {
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("_cancelled")));
        return;
    }
    try {
        const ReviewApprovalRecord record = organizer_engines::set_review_approval_status(
            page_.database(), approval.source_path, new_status, notes);
        // Starts from the record on display and takes over just the three values a status change
        // touches; the other cells keep what they showed.
        ReviewApprovalRecord shown = approval;
        shown.approval_status = record.approval_status;
        shown.notes = record.notes;
        shown.updated_at = record.updated_at;
        page_.set_approval_row(row, shown);
        page_.select_row(row);
        page_.update_review_details(row);
        // The added "d" turns the verb into its past form, which works for verbs ending in "e".
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("d"),
                           {{"artist", record.approved_artist}, {"title", record.approved_title}}));
    } catch (const std::exception& error) {
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("_failed"),
                           {{"message", error_text(error)}}));
    }
}

} // namespace vq
