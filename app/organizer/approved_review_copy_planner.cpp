/*
 * Turns approved review rows into planned copy actions that belong to one job. The job is opened
 * first, then rows are pulled page by page inside the planning walk, and each row is checked,
 * measured on disk and handed to the tally. One planner serves the whole walk, so its copy guard,
 * organized root and set of used targets are shared by the rows. The closing summary is written
 * after the walk returns, so an error that escapes the walk bypasses it.
 */
#include "app/organizer/approved_review_copy_planner.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/organizer/approved_review_pages.h"
#include "app/organizer/copy_guard.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/organizer/planned_source.h"
#include "app/organizer/target_path.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const char* const RESOLVER_MODE = "musicbrainz_review_approved";
const QString SOURCE_MISSING = u"source_missing"_s;

// Only the approval planner's own actions count: a file planned by another planner is planned
// again here, and a COPIED file is left to the copy guard.
const QString APPROVAL_ACTION =
    u"SELECT EXISTS (SELECT 1 FROM library_organizer_actions "_s
    u"WHERE detection_source = 'musicbrainz_review_approved' AND status IN ('PLANNED', "_s
    u"'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED') "_s
    u"AND (file_id = :file_id OR source_path = :path))"_s;

// A page asks for ten times the wanted number of actions, so a run of skipped rows seldom costs
// another query. The result is held between 100 and 5000: max_files 3 gives 30, raised to 100; 50
// gives 500; 1000 gives 10000, cut to 5000. The product is taken in 64 bits because ten times a
// large int would overflow.
int page_size_for(int max_files) {
    return static_cast<int>(std::clamp<qint64>(10 * qint64(max_files), 100, 5000));
}

// Keeps SQL NULL apart from empty text in the stored notes: NULL becomes JSON null, an empty
// column stays an empty string.
Json text_or_null(const QVariant& value) {
    return value.isNull() ? Json(nullptr) : Json(ss(value.toString()));
}

struct Approval {
    QString file_id;
    QString path;
    QString artist;
    QString title;
};

// Trims all four texts, so a value of blanks alone counts as empty in the tests of skip_reason,
// and the path is looked up without blanks around it.
Approval read_approval(const SqlRow& row) {
    return {strip(row[u"source_file_id"_s].toString()), strip(row[u"source_path"_s].toString()),
            strip(row[u"approved_artist"_s].toString()),
            strip(row[u"approved_title"_s].toString())};
}

// Returns the key of the first test that hits, or none when the row may be planned. The order
// decides what is counted: a row that was planned before and whose file has since gone is a
// duplicate, not a missing source.
std::optional<QString> skip_reason(Session& session, CopyGuard& guard, const Approval& approval) {
    const bool planned =
        session
            .scalar(APPROVAL_ACTION, {{u"file_id"_s, approval.file_id}, {u"path"_s, approval.path}})
            .toBool();
    // The guard is asked only when the query found no action, since the left side decides first.
    if (planned || guard.has_verified_organized_copy(approval.file_id, approval.path))
        return u"duplicate_existing_approved_review_action"_s;
    if (approval.file_id.isEmpty())
        return u"validation:missing_source_file_id"_s;
    if (!is_existing_regular_file(approval.path))
        return SOURCE_MISSING;
    if (approval.artist.isEmpty() || approval.title.isEmpty())
        return u"validation:missing_artist_or_title"_s;
    if (!has_supported_source_suffix(approval.path))
        return u"validation:unsupported_extension"_s;
    return std::nullopt;
}

// The source as it is now; none when it vanished since the test above.
std::optional<PlannedSource> measure_if_present(const QString& path) {
    try {
        return measure_planned_source(path);
    } catch (const Error& e) {
        // Only a vanished file becomes an ordinary skip. Other errors, such as a failed read,
        // travel on to the error callback of the walk.
        if (e.kind() == "FileNotFoundError")
            return std::nullopt;
        throw;
    }
}

// Joins what was approved with what was measured. A NULL confidence becomes 1.0 while a stored 0
// stays 0, and a blank reason gets the fixed sentence while other text is kept untrimmed.
PlannedAction planned_action(const SqlRow& row, const Approval& approval, const QString& root,
                             const PlannedSource& source) {
    const QVariant confidence = row[u"confidence_score"_s];
    const QString reason = row[u"resolver_reason"_s].toString();
    const Json notes{{"approval_id", text_or_null(row[u"id"_s])},
                     {"approval_source", text_or_null(row[u"approval_source"_s])},
                     {"approval_status", text_or_null(row[u"approval_status"_s])},
                     {"selected_direction", text_or_null(row[u"selected_direction"_s])},
                     {"matched_artist_name", text_or_null(row[u"matched_artist_name"_s])},
                     {"musicbrainz_match_status", text_or_null(row[u"musicbrainz_match_status"_s])},
                     {"notes", text_or_null(row[u"notes"_s])}};
    // The action is filled by position, so this order must follow the fields of PlannedAction; two
    // neighbouring texts swapped by mistake, such as artist and title, would still compile.
    return {approval.file_id,
            QString(ACTION_MODE_COPY),
            approval.path,
            row[u"original_filename"_s].toString(),
            path_suffix(approval.path),
            source.size_bytes,
            source.hash,
            approval.artist,
            approval.title,
            QString(DETECTION_MUSICBRAINZ_REVIEW_APPROVED),
            confidence.isNull() ? 1.0 : confidence.toDouble(),
            strip(reason).isEmpty() ? u"User approved a MusicBrainz review row."_s : reason,
            root,
            QString::fromStdString(json_stored(notes))};
}

// Plans one approval after another through the walk's unit of work.
class ApprovalPlanner {
public:
    // Reads the reserved target keys once, when the walk begins. Session and tally are held by
    // reference, so both must outlive the planner.
    ApprovalPlanner(Session& session, PlanTally& tally, const QString& root)
        : session_(session), tally_(tally), guard_(session), organized_root_(root),
          used_targets_(read_reserved_target_keys(session)) {}

    // Takes one row to a skip or a planning call. The cheap tests run before the file is measured,
    // so a row that is bound to be skipped costs no digest.
    void plan(const SqlRow& row) {
        const Approval approval = read_approval(row);
        if (const auto reason = skip_reason(session_, guard_, approval))
            return tally_.skip(*reason);
        const std::optional<PlannedSource> source = measure_if_present(approval.path);
        if (!source)
            return tally_.skip(SOURCE_MISSING);
        tally_.plan(session_, organized_root_, used_targets_,
                    planned_action(row, approval, organized_root_.path(), *source));
    }

private:
    Session& session_;
    PlanTally& tally_;
    CopyGuard guard_;
    OrganizedRoot organized_root_;
    QSet<QString> used_targets_;
};

} // namespace

OrganizerPlanResult create_approved_review_copy_job(DatabaseManager& database,
                                                    const QString& organized_root, int max_files,
                                                    const std::optional<QString>& approval_source,
                                                    bool raise_unexpected_errors,
                                                    const std::stop_token& stop) {
    if (max_files <= 0)
        raise_error("ValueError", u"max_files must be greater than zero."_s);
    const QString root = organized_root_text(organized_root);
    const Json source_json = approval_source ? Json(ss(*approval_source)) : Json(nullptr);

    PlanTally walk;
    const Json first_summary{{"resolver_mode", RESOLVER_MODE},
                             {"source", "library_organizer_review_approvals"},
                             {"approval_source", source_json}};
    walk.open_job(database,
                  {QString(ACTION_MODE_COPY), root, max_files, 1.0, false, false, first_summary});

    // The filter is trimmed for the query, while the summaries keep the text as the caller gave
    // it. None has to stay none here, because that is what makes the query read every source.
    ApprovedReviewPages pages(approval_source ? std::optional(strip(*approval_source))
                                              : std::nullopt,
                              page_size_for(max_files));
    walk_planning_steps(database, stop, [&](Session& session, PlanningSteps& steps) {
        ApprovalPlanner planner(session, walk, root);
        // The limit counts planned actions, not rows read, so skipped and failed rows do not use
        // it up. With max_files 2 and rows that end as skip, plan, plan, the walk reads three rows
        // and stops.
        while (walk.result.planned_count < max_files && !steps.stopped()) {
            const SqlRows page = pages.next_page(session);
            if (page.empty())
                break;
            for (const SqlRow& row : page) {
                // Tested again inside the page, because a page holds up to 100 rows or more and
                // the limit can be reached midway.
                if (walk.result.planned_count >= max_files || steps.stopped())
                    break;
                steps.run([&] { planner.plan(row); },
                          [&](const std::exception& e) {
                              // A bare throw passes on the exception being handled, so this
                              // callback has to run while that exception is still caught.
                              if (raise_unexpected_errors)
                                  throw;
                              // The key carries the message as well as the kind, so two errors of
                              // one kind with different messages give different keys.
                              walk.fail(u"error:"_s + qs(error_kind(e)) + u':' +
                                        QString::fromUtf8(e.what()));
                          });
            }
        }
    });

    walk.finish_job(database, {{"resolver_mode", RESOLVER_MODE},
                               {"approval_source", source_json},
                               {"mode", "COPY"},
                               {"organized_root", ss(root)},
                               {"max_files", max_files}});
    return walk.result;
}

} // namespace vq
