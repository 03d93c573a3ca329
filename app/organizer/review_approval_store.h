#pragma once

#include "app/organizer/analysis_preview_row.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// The user's approvals of the artist and title of rows needing review: one row per source path
// in library_organizer_review_approvals, switched between APPROVED and INACTIVE, never deleted.
namespace vq {

class DatabaseManager;

inline constexpr QLatin1StringView APPROVAL_APPROVED{"APPROVED"};
inline constexpr QLatin1StringView APPROVAL_INACTIVE{"INACTIVE"};
inline constexpr QLatin1StringView APPROVAL_SOURCE_REVIEW{"musicbrainz_review"};

struct ReviewApprovalRecord {
    QString id;
    std::optional<QString> source_file_id;
    QString source_path;
    QString original_filename;
    QString approved_artist;
    QString approved_title;
    std::optional<QString> selected_direction;
    std::optional<QString> matched_artist_name;
    std::optional<QString> musicbrainz_match_status;
    std::optional<double> confidence_score;
    std::optional<QString> resolver_reason;
    QString approval_status;
    QString approval_source;
    std::optional<QString> notes;
    QString created_at;
    QString updated_at;

    bool operator==(const ReviewApprovalRecord&) const = default;
};

// The fields of one approval as the caller gives them (optional texts stored as given).
struct ReviewApprovalInput {
    std::optional<QString> source_file_id;
    QString source_path;
    QString original_filename;
    QString approved_artist;
    QString approved_title;
    std::optional<QString> selected_direction = {};
    std::optional<QString> matched_artist_name = {};
    std::optional<QString> musicbrainz_match_status = {};
    // None, a number, or a text that reads as one; a blank text counts as none.
    QVariant confidence_score = {};
    std::optional<QString> resolver_reason = {};
    std::optional<QString> notes = {};
    QString approval_status = QString(APPROVAL_APPROVED);
    QString approval_source = QString(APPROVAL_SOURCE_REVIEW);
};

class ReviewApprovalStore {
public:
    static constexpr int DEFAULT_LIST_LIMIT = 250;
    static constexpr int MAX_LIST_LIMIT = 5000;

    explicit ReviewApprovalStore(DatabaseManager& database) : database_(database) {}

    // Upsert by source path: an existing approval keeps its id and created_at. Throws ValueError
    // for a missing required text or a confidence that is no number.
    ReviewApprovalRecord create_or_update_review_approval(const ReviewApprovalInput& input);
    // From an analysis row: the artist given, else the matched MusicBrainz name, else the
    // selected artist; the title given, else the selected title.
    ReviewApprovalRecord create_or_update_review_approval_from_preview_row(
        const AnalysisPreviewRow& row, const std::optional<QString>& approved_artist = {},
        const std::optional<QString>& approved_title = {}, const std::optional<QString>& notes = {},
        const QString& approval_status = QString(APPROVAL_APPROVED),
        const QString& approval_source = QString(APPROVAL_SOURCE_REVIEW));
    std::optional<ReviewApprovalRecord> get_review_approval_by_source_path(const QString& path);
    // Newest change first; `approval_status` none lists every status; limit within 1..5000.
    std::vector<ReviewApprovalRecord> list_review_approvals(
        const std::optional<QString>& approval_status = QString(APPROVAL_APPROVED),
        int limit = DEFAULT_LIST_LIMIT);
    // Notes none keeps the stored notes. Throws ValueError when the path has no approval.
    ReviewApprovalRecord set_review_approval_status(const QString& source_path,
                                                    const QString& approval_status,
                                                    const std::optional<QString>& notes = {});

private:
    DatabaseManager& database_;
};

} // namespace vq
