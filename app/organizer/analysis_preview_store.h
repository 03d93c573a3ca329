#pragma once

#include "app/core/json_text.h"
#include "app/organizer/analysis_preview_row.h"

#include <QString>
#include <optional>
#include <vector>

// Every finished analysis as one batch of rows in library_organizer_analysis_preview_rows, kept
// for good; read back as the newest batch, as the backlog of rows that still need review and as
// the open automatically safe rows. Each operation first makes sure the table exists.
namespace vq {

class DatabaseManager;

struct AnalysisPreviewBatch {
    QString batch_id;
    int row_count = 0;
    int auto_safe_count = 0;
    int needs_review_count = 0;
    int skipped_count = 0;
    QString created_at;

    bool operator==(const AnalysisPreviewBatch&) const = default;
};

class AnalysisPreviewStore {
public:
    static constexpr int DEFAULT_BACKLOG_LIMIT = 1000;

    explicit AnalysisPreviewStore(DatabaseManager& database) : database_(database) {}

    // One unit of work for the whole batch: a failure stores none of its rows.
    AnalysisPreviewBatch save_analysis_preview_rows(const std::vector<AnalysisPreviewRow>& rows);
    // The row maps of one batch in their order; an empty id means the newest batch.
    std::vector<Json> load_analysis_preview_rows(const QString& batch_id = {});
    std::optional<AnalysisPreviewBatch> get_latest_analysis_preview_summary();

    // The newest NEEDS_REVIEW row of each file that is neither planned, moved, archived or
    // deleted by the organizer, nor corrected by the user, nor verifiably copied; newest first,
    // at most `limit` of them.
    std::vector<Json> load_needs_review_backlog_rows(int limit = DEFAULT_BACKLOG_LIMIT);
    // The newest AUTO_SAFE row of each file without an organizer action that copied or will copy
    // it and without a verified copy; all of them, or the first `limit`.
    std::vector<Json> load_open_auto_safe_copy_rows(std::optional<int> limit = std::nullopt);

private:
    QString newest_batch_id();

    DatabaseManager& database_;
};

} // namespace vq
