/*
 * Turns approved review rows into planned copy actions under one new job. The job row is written
 * first, because each action carries its id; then pages of approvals pass one by one through a
 * walk that rejects, measures, picks a target and stores. The walk shares a tally and a set of
 * used target keys across all pages, and the tally decides when planning stops. Every approval is
 * stored in a session of its own, so a failing one leaves the actions before it in place. A
 * closing step writes the totals to the job.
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
// Shared by the file test in skip_reason and by plan() for a file that vanishes later, so both
// cases are tallied under one reason.
const QString SOURCE_MISSING = u"source_missing"_s;

// Only the approval planner's own actions count: a file planned by another planner is planned
// again here, and a COPIED file is left to the copy guard.
const QString APPROVAL_ACTION =
    u"SELECT EXISTS (SELECT 1 FROM library_organizer_actions "_s
    u"WHERE detection_source = 'musicbrainz_review_approved' AND status IN ('PLANNED', "_s
    u"'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED') "_s
    u"AND (file_id = :file_id OR source_path = :path))"_s;

// Ten approvals per wanted action leave room for skipped ones: 5 gives 50 and is raised to 100, 40
// gives 400, 1000 gives 10000 and is cut to 5000. The product is taken in 64 bits because ten
// times a large int would overflow.
int page_size_for(int max_files) {
    return static_cast<int>(std::clamp<qint64>(10 * qint64(max_files), 100, 5000));
}

// Keeps a database NULL apart from an empty text: the first becomes JSON null, the second an empty
// string.
Json text_or_null(const QVariant& value) {
    return value.isNull() ? Json(nullptr) : Json(ss(value.toString()));
}

// The trimmed texts of one approval. The skip tests, the target path and the stored action all use
// these values, so they agree on what counts as blank.
struct Approval {
    QString file_id;
    QString path;
    QString artist;
    QString title;
};

// A NULL column turns into an empty text here, which lets the isEmpty() tests in skip_reason cover
// NULL, empty and whitespace-only values alike.
Approval read_approval(const SqlRow& row) {
    return {strip(row[u"source_file_id"_s].toString()), strip(row[u"source_path"_s].toString()),
            strip(row[u"approved_artist"_s].toString()),
            strip(row[u"approved_title"_s].toString())};
}

// Returns the first reason that applies, so the order of the tests decides what is reported. A
// file that is already planned counts as a duplicate even if its source is gone, and a missing
// source hides a missing artist or title.
std::optional<QString> skip_reason(DatabaseManager& database, CopyGuard& guard,
                                   const Approval& approval) {
    const bool planned = database.session_scope([&](Session& session) {
        return session
            .scalar(APPROVAL_ACTION, {{u"file_id"_s, approval.file_id}, {u"path"_s, approval.path}})
            .toBool();
    });
    // The copy guard is asked only when no action of this planner was found.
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
    // Only a file that is not there becomes an empty result. Other errors, such as an unreadable
    // source, go on to plan(), which counts them as failures or rethrows them.
    try {
        return measure_planned_source(path);
    } catch (const Error& e) {
        if (e.kind() == "FileNotFoundError")
            return std::nullopt;
        throw;
    }
}

// Builds the column values for one action. The approval's own details go into the notes as JSON,
// so the action can be traced back to the row that caused it.
QVariantMap action_fields(const SqlRow& row, const Approval& approval, const QString& root,
                          const PlannedSource& source, const TargetChoice& target) {
    const QVariant confidence = row[u"confidence_score"_s];
    const QString reason = row[u"resolver_reason"_s].toString();
    const Json notes{{"approval_id", text_or_null(row[u"id"_s])},
                     {"approval_source", text_or_null(row[u"approval_source"_s])},
                     {"approval_status", text_or_null(row[u"approval_status"_s])},
                     {"selected_direction", text_or_null(row[u"selected_direction"_s])},
                     {"matched_artist_name", text_or_null(row[u"matched_artist_name"_s])},
                     {"musicbrainz_match_status", text_or_null(row[u"musicbrainz_match_status"_s])},
                     {"notes", text_or_null(row[u"notes"_s])}};
    // A NULL confidence is stored as 1.0, while a stored 0 stays 0. A blank resolver reason gets
    // the fixed sentence, but any other reason is kept untrimmed.
    QVariantMap fields{
        {u"file_id"_s, approval.file_id},
        {u"action_mode"_s, QString(ACTION_MODE_COPY)},
        {u"source_path"_s, approval.path},
        {u"source_filename"_s, row[u"original_filename"_s].toString()},
        {u"source_extension"_s, path_suffix(approval.path)},
        {u"source_size_bytes"_s, qint64(source.size_bytes)},
        {u"source_hash"_s, source.hash},
        {u"detected_artist"_s, approval.artist},
        {u"detected_title"_s, approval.title},
        {u"detection_source"_s, QString(DETECTION_MUSICBRAINZ_REVIEW_APPROVED)},
        {u"confidence_score"_s, confidence.isNull() ? 1.0 : confidence.toDouble()},
        {u"confidence_reason"_s,
         strip(reason).isEmpty() ? u"User approved a MusicBrainz review row."_s : reason},
        {u"organized_root"_s, root},
        {u"notes"_s, QString::fromStdString(json_stored(notes))},
    };
    // Merged last, so a key that the target fields also contain replaces the value set above.
    fields.insert(target_fields(target));
    return fields;
}

// Carries the state of one planning run; the result and the skip and failure tallies come from
// PlanTally.
class ApprovalWalk : public PlanTally {
public:
    ApprovalWalk(DatabaseManager& database, const QString& root, bool raise_unexpected_errors)
        : database_(database), guard_(database), root_(root),
          raise_unexpected_errors_(raise_unexpected_errors) {}

    // Must be filled with the reserved keys before the first plan() call, since make_target_path
    // consults it for every approval.
    QSet<QString> used_targets;

    // Takes one approval to exactly one end: planned, skipped or failed.
    void plan(const SqlRow& row) {
        try {
            const Approval approval = read_approval(row);
            if (const auto reason = skip_reason(database_, guard_, approval))
                return skip(*reason);
            // Measured only after the cheaper tests have passed, because the digest needs the
            // file's content.
            const std::optional<PlannedSource> source = measure_if_present(approval.path);
            if (!source)
                return skip(SOURCE_MISSING);
            const TargetChoice target = make_target_path(root_, approval.artist, approval.title,
                                                         path_suffix(approval.path), used_targets);
            database_.session_scope([&](Session& session) {
                insert_planned_action(session, result.job_id,
                                      action_fields(row, approval, root_, *source, target));
            });
            // Counted only after the session has ended without an error. A failed insert therefore
            // uses up none of max_files.
            ++result.planned_count;
        } catch (const std::exception& e) {
            if (raise_unexpected_errors_)
                throw;
            fail(u"error:"_s + qs(error_kind(e)) + u':' + QString::fromUtf8(e.what()));
        }
    }

private:
    DatabaseManager& database_;
    CopyGuard guard_;
    QString root_;
    bool raise_unexpected_errors_;
};

} // namespace

OrganizerPlanResult create_approved_review_copy_job(DatabaseManager& database,
                                                    const QString& organized_root, int max_files,
                                                    const std::optional<QString>& approval_source,
                                                    bool raise_unexpected_errors) {
    if (max_files <= 0)
        raise_error("ValueError", u"max_files must be greater than zero."_s);
    const QString root = organized_root_text(organized_root);
    const Json source_json = approval_source ? Json(ss(*approval_source)) : Json(nullptr);

    // The guard and the tallies live as long as this object, so they span every page.
    ApprovalWalk walk(database, root, raise_unexpected_errors);
    walk.result.organized_root = root;
    walk.result.max_files = max_files;
    const Json first_summary{{"resolver_mode", RESOLVER_MODE},
                             {"source", "library_organizer_review_approvals"},
                             {"approval_source", source_json}};
    walk.result.job_id = database.session_scope([&](Session& session) {
        return insert_copy_job(session, {QString(ACTION_MODE_COPY), root, max_files, 1.0, false,
                                         false, first_summary});
    });

    ApprovedReviewPages pages(
        database, approval_source ? std::optional(strip(*approval_source)) : std::nullopt,
        page_size_for(max_files));
    walk.used_targets = database.session_scope(read_reserved_target_keys);
    // Skipped and failed approvals do not count towards the limit. With max_files 40 a page holds
    // up to 400 rows; if only 10 of them can be planned, the next page is read for the other 30.
    while (walk.result.planned_count < max_files) {
        const SqlRows page = pages.next_page();
        if (page.empty())
            break;
        for (const SqlRow& row : page) {
            // Stops in the middle of a page, since a page usually holds far more rows than are
            // still wanted.
            if (walk.result.planned_count >= max_files)
                break;
            walk.plan(row);
        }
    }

    // Built after the walk, when the counts are final. It is written even if nothing was planned,
    // so a job without actions is finished too.
    const Json summary{{"planned_count", walk.result.planned_count},
                       {"skipped_count", walk.result.skipped_count},
                       {"failed_count", walk.result.failed_count},
                       {"skip_reasons", walk.skip_reasons_json()},
                       {"resolver_mode", RESOLVER_MODE},
                       {"approval_source", source_json},
                       {"mode", "COPY"},
                       {"organized_root", ss(root)},
                       {"max_files", max_files}};
    database.session_scope([&](Session& session) {
        finish_copy_job_planning(session, walk.result.job_id, walk.result, summary);
    });
    return walk.result;
}

} // namespace vq
