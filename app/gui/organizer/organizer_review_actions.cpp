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

const QString APPROVED = QStringLiteral("APPROVED");
const QString INACTIVE = QStringLiteral("INACTIVE");

QString key(const char* prefix, const char* rest) {
    return QStringLiteral("library_organizer.%1%2").arg(QLatin1String(prefix), QLatin1String(rest));
}

QString trimmed(const QVariantMap& row, const char* name) {
    return strip(row.value(QString::fromLatin1(name)).toString());
}

} // namespace

int OrganizerReviewActions::selected_review_row(const char* outside_view_key,
                                                const char* wrong_status_key) {
    if (page_.current_view() != OrganizerView::MusicBrainz) {
        page_.set_status(t(QString::fromLatin1(outside_view_key)));
        return -1;
    }
    const int row = page_.get_selected_preview_row_index();
    if (row < 0) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_review_row_selected")));
        return -1;
    }
    const QVariant status = page_.row_map(row).value("resolver_status");
    if (status.toString() != QLatin1String("NEEDS_REVIEW")) {
        page_.set_status(
            t(QString::fromLatin1(wrong_status_key), {{"status", decision_display_text(status)}}));
        return -1;
    }
    return row;
}

void OrganizerReviewActions::save_selected_review_as_manual_correction() {
    const int row = selected_review_row(
        "library_organizer.status.manual_correction_requires_musicbrainz_preview",
        "library_organizer.status.manual_correction_requires_needs_review");
    if (row < 0)
        return;
    const QVariantMap map = page_.row_map(row);
    const QString path = trimmed(map, "file_path");
    const QString filename = trimmed(map, "filename");
    if (path.isEmpty()) {
        page_.set_status(
            t(QStringLiteral("library_organizer.status.manual_correction_missing_file_path")));
        return;
    }
    QString artist_guess = trimmed(map, "matched_artist_name");
    if (artist_guess.isEmpty())
        artist_guess = trimmed(map, "selected_artist");
    const std::optional<QString> artist = dialog_provider().get_text(
        &page_, t(QStringLiteral("library_organizer.manual_correction.artist_dialog_title")),
        t(QStringLiteral("library_organizer.manual_correction.artist_dialog_label"),
          {{"filename", filename}}),
        artist_guess);
    if (!artist) {
        page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_cancelled")));
        return;
    }
    const std::optional<QString> title = dialog_provider().get_text(
        &page_, t(QStringLiteral("library_organizer.manual_correction.title_dialog_title")),
        t(QStringLiteral("library_organizer.manual_correction.title_dialog_label"),
          {{"filename", filename}}),
        trimmed(map, "selected_title"));
    if (!title) {
        page_.set_status(t(QStringLiteral("library_organizer.status.manual_correction_cancelled")));
        return;
    }
    const QString notes =
        QStringLiteral("Saved from Library Organizer MusicBrainz Preview. Decision=%1; "
                       "Pattern=%2; Reason=%3")
            .arg(map.value("resolver_status").toString(),
                 map.value("selected_direction").toString(),
                 map.value("resolver_reason").toString());
    const ManualMetadataResult result =
        ManualCorrectionsService(page_.database())
            .save_manual_correction_for_path(path, *artist, *title, notes, true);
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
        QVariantMap map = page_.row_map(row);
        const ReviewApprovalRecord record = organizer_engines::approve_analysis_row(
            page_.database(), map,
            QStringLiteral("Approved from Library Organizer MusicBrainz Preview."));
        map.insert("review_approval_id", record.id);
        map.insert("review_approval_status", record.approval_status);
        map.insert("approved_artist", record.approved_artist);
        map.insert("approved_title", record.approved_title);
        page_.set_row_map(row, map);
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
    const auto not_busy = qScopeGuard([this] { page_.set_busy(false); });
    page_.process_pending_events();
    const std::vector<ReviewApprovalRecord> approvals =
        organizer_engines::list_review_approvals(page_.database(), 500);
    page_.set_current_job_id(std::nullopt);
    page_.fill_rows(organizer_row_maps(approvals));
    int approved = 0;
    int inactive = 0;
    for (const ReviewApprovalRecord& approval : approvals) {
        approved += approval.approval_status == APPROVED ? 1 : 0;
        inactive += approval.approval_status == INACTIVE ? 1 : 0;
    }
    if (!approvals.empty())
        page_.select_row(0);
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

void OrganizerReviewActions::change_selected_approval_status(const QString& new_status,
                                                             const char* prefix,
                                                             const QString& notes) {
    const int row = page_.get_selected_approval_row_index();
    if (row < 0) {
        page_.set_status(t(QStringLiteral("library_organizer.status.no_review_approval_selected")));
        return;
    }
    QVariantMap map = page_.row_map(row);
    if (map.value("approval_status").toString() == new_status) {
        page_.set_status(
            t(new_status == INACTIVE
                  ? QStringLiteral("library_organizer.status.review_approval_already_inactive")
                  : QStringLiteral("library_organizer.status.review_approval_already_approved")));
        return;
    }
    const bool confirmed =
        dialog_provider().ask_yes_no(&page_, t(key(prefix, "_review_approval.confirm_title")),
                                     t(key(prefix, "_review_approval.confirm_message"),
                                       {{"artist", map.value("approved_artist").toString()},
                                        {"title", map.value("approved_title").toString()},
                                        {"filename", map.value("original_filename").toString()}}));
    if (!confirmed) {
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("_cancelled")));
        return;
    }
    try {
        const ReviewApprovalRecord record = organizer_engines::set_review_approval_status(
            page_.database(), map.value("source_path").toString(), new_status, notes);
        map.insert("approval_status", record.approval_status);
        map.insert("notes", record.notes ? QVariant(*record.notes) : QVariant());
        map.insert("updated_at", record.updated_at);
        page_.set_row_map(row, map);
        page_.select_row(row);
        page_.update_review_details(row);
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("d"),
                           {{"artist", record.approved_artist}, {"title", record.approved_title}}));
    } catch (const std::exception& error) {
        page_.set_status(t(key("status.review_approval_", prefix) + QStringLiteral("_failed"),
                           {{"message", error_text(error)}}));
    }
}

} // namespace vq
