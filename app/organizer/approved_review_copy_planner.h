#pragma once

#include "app/organizer/copy_job_store.h"

#include <QString>
#include <optional>
#include <stop_token>

// Plans a copy job from the user's APPROVED review approvals.
namespace vq {

class DatabaseManager;

// Walks the approvals newest change first, page after page, until `max_files` actions are
// planned or the approvals run out; `approval_source` none plans approvals of every source. Each
// source is read now for its digest and size, and no target held by an existing action is chosen
// again. Raises ValueError for max_files <= 0 before writing anything. With
// `raise_unexpected_errors` the first unexpected per-approval error ends planning (the job stays
// PLANNING) instead of being counted.
OrganizerPlanResult create_approved_review_copy_job(
    DatabaseManager& database, const QString& organized_root, int max_files,
    const std::optional<QString>& approval_source = QStringLiteral("musicbrainz_review"),
    bool raise_unexpected_errors = false, const std::stop_token& stop = {});

} // namespace vq
