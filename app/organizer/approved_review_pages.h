#pragma once

#include "app/database/sql.h"

#include <QString>
#include <optional>
#include <utility>

// The APPROVED review approvals in pages, newest change first, for the approval planner. Copied
// approvals stay APPROVED, so a planner reads on page by page past them instead of stopping at
// one window.
namespace vq {

class Session;

class ApprovedReviewPages {
public:
    // `approval_source` none reads every source; otherwise only approvals of exactly that text.
    ApprovedReviewPages(std::optional<QString> approval_source, int page_size);

    // The next at most `page_size` approvals with every column of the table, read through the
    // caller's unit of work; empty once they ran out.
    SqlRows next_page(Session& session);

private:
    std::optional<QString> approval_source_;
    int page_size_;
    // updated_at and rowid of the last approval read.
    std::optional<std::pair<QString, qint64>> last_read_;
};

} // namespace vq
