#pragma once

#include <QString>

namespace vq {

class LibraryOrganizerWidget;
struct AnalysisPreviewRow;

// The two decisions on an analysis row that needs review, and the approvals view with its two
// status changes.
class OrganizerReviewActions {
public:
    explicit OrganizerReviewActions(LibraryOrganizerWidget& page) : page_(page) {}

    void save_selected_review_as_manual_correction();
    void approve_selected_review_row();
    void show_review_approvals();
    void deactivate_selected_review_approval();
    void reactivate_selected_review_approval();

private:
    // The selected analysis row when it needs review, else -1 after showing why.
    int selected_review_row(const char* outside_view_key, const char* wrong_status_key);
    // The analysis row of a table row that selected_review_row() gave.
    const AnalysisPreviewRow& review_row(int row) const;
    // One status change of the selected approval, asked first.
    void change_selected_approval_status(const QString& new_status, const char* prefix,
                                         const QString& notes);

    LibraryOrganizerWidget& page_;
};

} // namespace vq
