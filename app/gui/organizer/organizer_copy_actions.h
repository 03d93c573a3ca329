#pragma once

#include <QString>

namespace vq {

class LibraryOrganizerWidget;

// The planners, the planned-copies view, executing the planned copies and clearing them.
class OrganizerCopyActions {
public:
    explicit OrganizerCopyActions(LibraryOrganizerWidget& page) : page_(page) {}

    void plan_from_manual_corrections();
    void plan_approved_review_copies();
    void plan_auto_safe_copy();
    void show_planned_copies();
    // Copies on a worker thread while the page is busy.
    void execute_planned_copies();
    void clear_planned_preview();

private:
    // The job becomes the current one and its actions fill the planned-copies view.
    void show_job_actions(const QString& job_id, int limit);
    // The settings value without surrounding white space.
    QString organized_root() const;
    // The batch size as set, 50 when absent or not a whole number, not clamped.
    int unclamped_batch_size() const;

    LibraryOrganizerWidget& page_;
};

} // namespace vq
