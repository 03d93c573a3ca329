/*
 * Plans copy actions from preview rows that are already in memory as JSON. The rows are filtered
 * and cut to the limit first, the reserved targets are read in a session scope of their own, and
 * then the job is opened. The kept rows pass one by one through reading, checking, measuring and
 * planning, sharing one guard and one set of used targets. The kept list points into the caller's
 * vector, so that vector must not change until the walk is over.
 */
#include "app/organizer/auto_safe_copy_planner.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/organizer/copy_guard.h"
#include "app/organizer/organizer_vocabulary.h"
#include "app/organizer/planned_source.h"
#include "app/organizer/target_path.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const char* const RESOLVER_MODE = "musicbrainz_auto_safe_all_open";
const QString UNKNOWN_ARTIST = u"Unknown Artist"_s;

// Any planner's action that copied or will copy the source.
const QString PENDING_OR_DONE_ACTION =
    u"SELECT EXISTS (SELECT 1 FROM library_organizer_actions WHERE status IN ('PLANNED', "_s
    u"'COPIED', 'MOVED', 'SOURCE_ARCHIVED', 'SOURCE_DELETED') "_s
    u"AND (file_id = :file_id OR source_path = :path))"_s;

// An absent key gives an empty text, so the checks treat it like an empty value.
QString row_text(const Json& row, const char* key) {
    const auto found = row.find(key);
    return found == row.end() ? QString() : json_value_text(*found);
}

// Keeps the JSON type of the value for the notes, so a number stays a number, and an absent key
// becomes null.
Json row_value(const Json& row, const char* key) {
    const auto found = row.find(key);
    return found == row.end() ? Json(nullptr) : *found;
}

// A missing, non-numeric or zero confidence counts as certain.
double confidence_of(const Json& row) {
    const Json value = row_value(row, "confidence_score");
    // A confidence stored as text, such as "0.9", is no JSON number, so it gives 0.0 here and 1.0
    // in the end.
    const double confidence = value.is_number() ? value.get<double>() : 0.0;
    return confidence == 0.0 ? 1.0 : confidence;
}

struct SafeRow {
    QString file_id;
    QString path;
    QString artist;
    QString title;
};

// The artist falls back from the matched name to the selected one and then to the fixed
// placeholder, so it is not empty afterwards. The path is kept untrimmed, unlike the other texts,
// so blanks that belong to a file name survive.
SafeRow read_safe_row(const Json& row) {
    SafeRow safe{strip(row_text(row, "file_id")), row_text(row, "file_path"),
                 strip(row_text(row, "matched_artist_name")),
                 strip(row_text(row, "selected_title"))};
    if (safe.artist.isEmpty())
        safe.artist = strip(row_text(row, "selected_artist"));
    if (safe.artist.isEmpty())
        safe.artist = UNKNOWN_ARTIST;
    return safe;
}

// The first test that hits names the reason. The id is tested before the query, so an empty id is
// not compared with stored actions.
std::optional<QString> skip_reason(Session& session, CopyGuard& guard, const SafeRow& row) {
    if (row.file_id.isEmpty())
        return u"missing_file_id"_s;
    const bool pending =
        session.scalar(PENDING_OR_DONE_ACTION, {{u"file_id"_s, row.file_id}, {u"path"_s, row.path}})
            .toBool();
    if (pending || guard.has_verified_organized_copy(row.file_id, row.path))
        return u"duplicate_existing_auto_safe_action"_s;
    if (!is_existing_regular_file(row.path))
        return u"source_missing"_s;
    // Only the title can be empty here, since read_safe_row fills in an artist, although the key
    // names both.
    if (row.title.isEmpty())
        return u"missing_artist_or_title"_s;
    if (!has_supported_source_suffix(row.path))
        return u"unsupported_extension"_s;
    return std::nullopt;
}

// The notes keep the raw artist names beside the one finally chosen, so a fallback can be traced
// later. A blank reason is replaced by the fixed sentence.
PlannedAction planned_action(const Json& row, const SafeRow& safe, const QString& root,
                             const PlannedSource& source) {
    const QString reason = row_text(row, "resolver_reason");
    const Json notes{{"selected_direction", row_value(row, "selected_direction")},
                     {"selected_artist", row_value(row, "selected_artist")},
                     {"matched_artist_name", row_value(row, "matched_artist_name")},
                     {"musicbrainz_match_status", row_value(row, "musicbrainz_match_status")},
                     {"canonical_artist", ss(safe.artist)},
                     {"copy_planning_scope", "all_open_auto_safe"}};
    // Filled by position, so the order must follow the fields of PlannedAction. The filename is
    // taken from the path.
    return {safe.file_id,
            QString(ACTION_MODE_COPY),
            safe.path,
            path_name(safe.path),
            path_suffix(safe.path),
            source.size_bytes,
            source.hash,
            safe.artist,
            safe.title,
            QString(DETECTION_MUSICBRAINZ_AUTO_SAFE),
            confidence_of(row),
            strip(reason).isEmpty() ? u"MusicBrainz AUTO_SAFE preview row."_s : reason,
            root,
            QString::fromStdString(json_stored(notes))};
}

} // namespace

OrganizerPlanResult create_musicbrainz_auto_safe_copy_job(DatabaseManager& database,
                                                          const std::vector<Json>& preview_rows,
                                                          const QString& organized_root,
                                                          int max_files,
                                                          const std::stop_token& stop) {
    const QString root = organized_root_text(organized_root);
    std::vector<const Json*> kept;
    for (const Json& row : preview_rows) {
        // The signed size matters: with max_files -1 the test 0 >= -1 holds at once and nothing is
        // kept, whereas an unsigned comparison would turn -1 into a huge limit.
        if (std::ssize(kept) >= max_files)
            break;
        // The limit counts matching rows only. With max_files 2 and the statuses AUTO_SAFE,
        // another one, AUTO_SAFE, AUTO_SAFE, the first and third rows are kept.
        if (row.is_object() && row_text(row, "resolver_status") == u"AUTO_SAFE"_s)
            kept.push_back(&row);
    }
    const int requested = static_cast<int>(kept.size());

    // Read before the job is opened, so an error here leaves no opened job behind.
    QSet<QString> used_targets = database.session_scope(read_reserved_target_keys);
    PlanTally walk;
    const Json first_summary{{"resolver_mode", RESOLVER_MODE},
                             {"source", "library_organizer_analysis_preview_rows"},
                             {"requested_open_auto_safe_rows", requested}};
    walk.open_job(database,
                  {QString(ACTION_MODE_COPY), root, max_files, 1.0, false, false, first_summary});

    walk_planning_steps(database, stop, [&](Session& session, PlanningSteps& steps) {
        CopyGuard guard(session);
        OrganizedRoot organized_root(root);
        // The list was cut beforehand, so a skipped or failed row is not replaced by a later
        // preview row, and fewer actions than max_files may be planned.
        for (const Json* row : kept) {
            if (steps.stopped())
                break;
            // An error in one row is counted under its kind without the message, so errors of the
            // same kind share a key, and the loop goes on with the next row.
            steps.run(
                [&] {
                    const SafeRow safe = read_safe_row(*row);
                    // Returns from the lambda, which ends this row and not the walk.
                    if (const auto reason = skip_reason(session, guard, safe))
                        return walk.skip(*reason);
                    // A file that vanishes after the check above makes this throw, so it is
                    // counted as a failure and not as source_missing.
                    const PlannedSource source = measure_planned_source(safe.path);
                    walk.plan(session, organized_root, used_targets,
                              planned_action(*row, safe, root, source));
                },
                [&](const std::exception& e) { walk.fail(u"error:"_s + qs(error_kind(e))); });
        }
    });

    // The requested number is the count of rows kept by the filter and the limit, not the size of
    // the preview list.
    walk.finish_job(database, {{"resolver_mode", RESOLVER_MODE},
                               {"mode", "COPY"},
                               {"organized_root", ss(root)},
                               {"max_files", max_files},
                               {"requested_open_auto_safe_rows", requested}});
    return walk.result;
}

} // namespace vq
