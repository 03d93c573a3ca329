/*
 * Reads approved rows in pages by remembering where the last page ended instead of counting an
 * offset. That position lives in the object, so one object serves one pass from the newest change
 * to the oldest.
 */
#include "app/organizer/approved_review_pages.h"

#include "app/database/database_manager.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Keyset paging on (updated_at, rowid): stable while approvals are added or changed meanwhile.
const QString APPROVED_PAGE =
    u"SELECT rowid AS approval_order, id, source_file_id, source_path, original_filename, "_s
    u"approved_artist, approved_title, selected_direction, matched_artist_name, "_s
    u"musicbrainz_match_status, confidence_score, resolver_reason, approval_status, "_s
    u"approval_source, notes, created_at, updated_at FROM library_organizer_review_approvals "_s
    u"WHERE approval_status = 'APPROVED' AND (:source IS NULL OR approval_source = :source) "_s
    u"AND (:after_order IS NULL OR updated_at < :after_updated OR "_s
    u"(updated_at = :after_updated AND rowid < :after_order)) "_s
    u"ORDER BY updated_at DESC, rowid DESC LIMIT :limit"_s;

} // namespace

ApprovedReviewPages::ApprovedReviewPages(std::optional<QString> approval_source, int page_size)
    : approval_source_(std::move(approval_source)), page_size_(page_size) {}

// Suppose the page size is 2 and the rows are (T2, 7), (T2, 5), (T1, 9). The first page ends at
// (T2, 5); the next takes rows older than T2, or equal to T2 with a rowid below 5, and so returns
// (T1, 9).
SqlRows ApprovedReviewPages::next_page(Session& session) {
    // An unset value is bound as NULL, which switches off the matching condition in the query.
    const SqlParams params{
        {u"source"_s, approval_source_ ? QVariant(*approval_source_) : QVariant()},
        {u"after_updated"_s, last_read_ ? QVariant(last_read_->first) : QVariant()},
        {u"after_order"_s, last_read_ ? QVariant(last_read_->second) : QVariant()},
        {u"limit"_s, page_size_},
    };
    SqlRows page = session.execute(APPROVED_PAGE, params);
    // An empty page leaves the position alone, so a further call asks from the same place.
    if (!page.empty())
        last_read_ = std::pair(page.back()[u"updated_at"_s].toString(),
                               page.back()[u"approval_order"_s].toLongLong());
    return page;
}

} // namespace vq
