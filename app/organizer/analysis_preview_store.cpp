/*
 * Stores analysis rows in batches and reads them back by batch, as a summary, or as a backlog that
 * spans batches. Each row is saved twice over: as columns, which serve filtering, sorting and
 * counting, and as row_json, which the loaders parse and return. The two backlog loaders differ
 * only in the filter and limit they give to walk_open_rows. Every method makes sure of the schema
 * first except newest_batch_id, which leaves that to its callers.
 */
#include "app/organizer/analysis_preview_store.h"

#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_vocabulary.h"
#include "app/organizer/analysis_preview_schema.h"
#include "app/organizer/copy_guard.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Rows read per page of the backlog walks.
constexpr int WALK_PAGE_ROWS = 1000;

// Newest first, then in batch order; of two batches stored within the same second the later one
// (greater rowid) counts as the newer. The rowid also makes the order total for paging.
const QString WALK_QUERY = uR"sql(
SELECT r.rowid AS row_order, r.file_id, r.file_path, r.row_json, r.created_at, r.row_position,
    EXISTS (SELECT 1 FROM library_organizer_actions c
            WHERE (c.file_id = r.file_id OR c.source_path = r.file_path)
              AND +c.status IN ('COPIED', 'SOURCE_ARCHIVED')
              AND +c.action_mode = 'COPY') AS has_copy_record
FROM library_organizer_analysis_preview_rows r
WHERE r.resolver_status = :resolver_status
  AND NOT EXISTS (
      SELECT 1 FROM library_organizer_actions a
      WHERE a.file_id = r.file_id
        AND +a.status IN (:excluded_1, :excluded_2, :excluded_3, :excluded_4, :excluded_5))
  AND (:honour_corrections = 0 OR NOT EXISTS (
      SELECT 1 FROM manual_metadata_corrections m
      WHERE m.file_id = r.file_id AND m.status = 'ACTIVE' AND m.verified_by_user = 1))
  AND (:first_page = 1
       OR r.created_at < :after_created_at
       OR (r.created_at = :after_created_at
           AND (r.row_position > :after_position
                OR (r.row_position = :after_position AND r.rowid < :after_rowid))))
ORDER BY r.created_at DESC, r.row_position ASC, r.rowid DESC
LIMIT :page_rows
)sql"_s;

// Holds what differs between the backlog walks. The resolver status narrows the rows in the query
// itself, before the newest row of a file is picked. Honouring corrections leaves out files that
// have an active correction verified by the user.
struct WalkFilter {
    QLatin1StringView resolver_status;
    QStringList excluded_action_statuses; // at most five
    bool honour_corrections = false;
};

// Text that does not parse and valid JSON that is not an object both give no value, so one bad row
// cannot end a whole load.
std::optional<Json> parse_row_object(const QVariant& row_json) {
    try {
        Json parsed = parse_json(row_json.toString().toUtf8());
        if (parsed.is_object())
            return parsed;
    } catch (const std::exception&) {
        // Rows whose JSON no longer parses are left out.
    }
    return std::nullopt;
}

// Walks the rows newest first in pages, keeps the newest row of each file, drops files with a
// verified copy, and stops once `limit` rows survive.
std::vector<Json> walk_open_rows(DatabaseManager& database, const WalkFilter& filter,
                                 std::optional<int> limit) {
    // While first_page is 1 the paging condition holds for every row, so the three after_ values
    // are mere fillers until the first page has been read.
    SqlParams params{
        {u"resolver_status"_s, QString(filter.resolver_status)},
        {u"honour_corrections"_s, filter.honour_corrections ? 1 : 0},
        {u"first_page"_s, 1},
        {u"after_created_at"_s, QString()},
        {u"after_position"_s, 0},
        {u"after_rowid"_s, 0},
        {u"page_rows"_s, WALK_PAGE_ROWS},
    };
    // The query has five fixed slots, so a shorter list is padded with its last entry. With four
    // statuses, i = 4 takes index 3 again, and a repeated value in an IN list changes nothing.
    for (int i = 0; i < 5; ++i)
        params.insert(u"excluded_%1"_s.arg(i + 1),
                      filter.excluded_action_statuses.value(
                          std::min<qsizetype>(i, filter.excluded_action_statuses.size() - 1)));

    CopyGuard guard(database);
    // Kept across pages, because an older row of the same file may turn up on a later page.
    QSet<QString> seen;
    std::vector<Json> open;
    // A limit of 0 is reached at once and no query runs; without a limit this is never true and
    // the walk goes on to the last row.
    const auto enough = [&] { return limit && static_cast<int>(open.size()) >= *limit; };
    while (!enough()) {
        // Each page has a session scope of its own, which is over before the copy checks below
        // begin.
        const SqlRows rows = database.session_scope(
            [&](Session& session) { return session.execute(WALK_QUERY, params); });
        for (const SqlRow& row : rows) {
            if (enough())
                break;
            const QString file_id = strip(row[u"file_id"_s].toString());
            const QString file_path = strip(row[u"file_path"_s].toString());
            // Rows without a file id are told apart by their path; a row with neither cannot be
            // assigned to a file and is passed over.
            const QString key = !file_id.isEmpty() ? file_id : file_path;
            if (key.isEmpty() || seen.contains(key))
                continue;
            // Marked before the checks below, so when the newest row is dropped for a verified
            // copy or unreadable JSON, an older row of that file does not take its place.
            seen.insert(key);
            // The flag from the query keeps the guard from being asked about files without any
            // copy record. A record alone does not drop the row; the guard has to confirm the
            // copy.
            if (row[u"has_copy_record"_s].toInt() != 0 &&
                guard.has_verified_organized_copy(file_id, file_path))
                continue;
            // Only rows that parse count towards the limit.
            if (auto parsed = parse_row_object(row[u"row_json"_s]))
                open.push_back(std::move(*parsed));
        }
        // A short page is the last one. If the last page is exactly full, one more query returns
        // nothing and ends the walk here, so back() below is never called on an empty page.
        if (rows.size() < static_cast<std::size_t>(WALK_PAGE_ROWS))
            break;
        // The next page starts after the last row read, whether or not it was kept. The values
        // have to match the ORDER BY columns. Unlike an offset, this position does not shift when
        // a newer batch is stored during the walk.
        const SqlRow& last = rows.back();
        params.insert(u"first_page"_s, 0);
        params.insert(u"after_created_at"_s, last[u"created_at"_s]);
        params.insert(u"after_position"_s, last[u"row_position"_s]);
        params.insert(u"after_rowid"_s, last[u"row_order"_s]);
    }
    return open;
}

} // namespace

// Returns the batch's id, time and counts as computed from the rows passed in. An empty list still
// gets an id and a time, but nothing is stored under them, so loading that id later gives no rows.
AnalysisPreviewBatch
AnalysisPreviewStore::save_analysis_preview_rows(const std::vector<AnalysisPreviewRow>& rows) {
    ensure_analysis_preview_schema(database_);
    AnalysisPreviewBatch batch;
    batch.batch_id = new_uuid();
    // One stamp is taken for the whole batch, so its rows tie on created_at and are ordered by
    // position.
    batch.created_at = iso_utc_stamp(now_utc());
    batch.row_count = static_cast<int>(rows.size());
    for (const AnalysisPreviewRow& row : rows) {
        // Each comparison adds 0 or 1. A row with some other status is counted in row_count alone.
        batch.auto_safe_count += row.resolver_status == AUTO_SAFE;
        batch.needs_review_count += row.resolver_status == NEEDS_REVIEW;
        batch.skipped_count += row.resolver_status == SKIPPED;
    }
    if (rows.empty())
        return batch;
    database_.session_scope([&](Session& session) {
        // Positions start at 1 and follow the order of the rows passed in.
        int position = 0;
        for (const AnalysisPreviewRow& row : rows) {
            // The text columns are stripped, while row_json keeps the row's texts as they came. A
            // missing artist name becomes an empty text in its column but null in the JSON; a
            // missing confidence is NULL in the one and null in the other.
            session.run(
                u"INSERT INTO library_organizer_analysis_preview_rows (id, batch_id, "_s
                u"row_position, file_id, file_path, filename, resolver_status, "_s
                u"selected_direction, selected_artist, selected_title, matched_artist_name, "_s
                u"musicbrainz_match_status, confidence_score, resolver_reason, row_json, "_s
                u"created_at) VALUES (:id, :batch_id, :row_position, :file_id, :file_path, "_s
                u":filename, :resolver_status, :selected_direction, :selected_artist, "_s
                u":selected_title, :matched_artist_name, :musicbrainz_match_status, "_s
                u":confidence_score, :resolver_reason, :row_json, :created_at)"_s,
                {
                    {u"id"_s, new_uuid()},
                    {u"batch_id"_s, batch.batch_id},
                    {u"row_position"_s, ++position},
                    {u"file_id"_s, strip(row.file_id)},
                    {u"file_path"_s, strip(row.file_path)},
                    {u"filename"_s, strip(row.filename)},
                    {u"resolver_status"_s, strip(row.resolver_status)},
                    {u"selected_direction"_s, strip(row.selected_direction)},
                    {u"selected_artist"_s, strip(row.selected_artist)},
                    {u"selected_title"_s, strip(row.selected_title)},
                    {u"matched_artist_name"_s, strip(row.matched_artist_name.value_or(QString()))},
                    {u"musicbrainz_match_status"_s, strip(row.musicbrainz_match_status)},
                    {u"confidence_score"_s,
                     row.confidence_score ? QVariant(*row.confidence_score) : QVariant()},
                    {u"resolver_reason"_s, strip(row.resolver_reason)},
                    {u"row_json"_s, qs(json_stored(row.to_json()))},
                    {u"created_at"_s, batch.created_at},
                });
        }
    });
    return batch;
}

// Batches with the same stamp each have a row at position 1, and the greater rowid decides. If one
// holds rowids 1 to 3 and the next 4 to 5, the choice is between 1 and 4, and the later batch
// wins. Callers take an empty result to mean that nothing is stored.
QString AnalysisPreviewStore::newest_batch_id() {
    return database_.session_scope([](Session& session) {
        return session
            .scalar(u"SELECT batch_id FROM library_organizer_analysis_preview_rows "_s
                    u"ORDER BY created_at DESC, row_position ASC, rowid DESC LIMIT 1"_s)
            .toString();
    });
}

// A blank id asks for the newest batch. Rows come back in the order they were saved, and there may
// be fewer than the batch's row count because unreadable ones are left out.
std::vector<Json> AnalysisPreviewStore::load_analysis_preview_rows(const QString& batch_id) {
    ensure_analysis_preview_schema(database_);
    QString id = strip(batch_id);
    if (id.isEmpty())
        id = newest_batch_id();
    if (id.isEmpty())
        return {};
    const SqlRows rows = database_.session_scope([&](Session& session) {
        return session.execute(u"SELECT row_json FROM library_organizer_analysis_preview_rows "_s
                               u"WHERE batch_id = :batch_id ORDER BY row_position"_s,
                               {{u"batch_id"_s, id}});
    });
    std::vector<Json> maps;
    maps.reserve(rows.size());
    for (const SqlRow& row : rows) {
        if (auto parsed = parse_row_object(row[u"row_json"_s]))
            maps.push_back(std::move(*parsed));
    }
    return maps;
}

std::optional<AnalysisPreviewBatch> AnalysisPreviewStore::get_latest_analysis_preview_summary() {
    ensure_analysis_preview_schema(database_);
    const QString id = newest_batch_id();
    if (id.isEmpty())
        return std::nullopt;
    // The counts are taken from the stored rows, where each comparison yields 1 or 0 for SUM to
    // add. SUM over no rows is NULL, which COALESCE turns into 0.
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(
            u"SELECT COUNT(*) AS row_count, "_s
            u"COALESCE(SUM(resolver_status = 'AUTO_SAFE'), 0) AS auto_safe_count, "_s
            u"COALESCE(SUM(resolver_status = 'NEEDS_REVIEW'), 0) AS needs_review_count, "_s
            u"COALESCE(SUM(resolver_status = 'SKIPPED'), 0) AS skipped_count, "_s
            u"MIN(created_at) AS created_at FROM library_organizer_analysis_preview_rows "_s
            u"WHERE batch_id = :batch_id"_s,
            {{u"batch_id"_s, id}});
    });
    // An aggregate query without GROUP BY returns exactly one row, so the result can be
    // dereferenced without a test. The values follow the batch's field order.
    return AnalysisPreviewBatch{id,
                                (*row)[u"row_count"_s].toInt(),
                                (*row)[u"auto_safe_count"_s].toInt(),
                                (*row)[u"needs_review_count"_s].toInt(),
                                (*row)[u"skipped_count"_s].toInt(),
                                (*row)[u"created_at"_s].toString()};
}

// COPIED is not among the excluded statuses: a file with such a copy leaves the backlog only when
// the guard verifies it. Files the user has already corrected are left out. A negative limit acts
// as 0 and gives an empty list.
std::vector<Json> AnalysisPreviewStore::load_needs_review_backlog_rows(int limit) {
    ensure_analysis_preview_schema(database_);
    return walk_open_rows(
        database_,
        {NEEDS_REVIEW, {u"PLANNED"_s, u"MOVED"_s, u"SOURCE_ARCHIVED"_s, u"SOURCE_DELETED"_s}, true},
        std::max(limit, 0));
}

// Here COPIED does exclude a file, by its id and without the guard. The guard still matters for a
// copy recorded under another id but the same source path. User corrections play no part, and no
// limit means all open rows.
std::vector<Json> AnalysisPreviewStore::load_open_auto_safe_copy_rows(std::optional<int> limit) {
    ensure_analysis_preview_schema(database_);
    return walk_open_rows(
        database_,
        {AUTO_SAFE,
         {u"PLANNED"_s, u"COPIED"_s, u"MOVED"_s, u"SOURCE_ARCHIVED"_s, u"SOURCE_DELETED"_s},
         false},
        limit ? std::optional(std::max(*limit, 0)) : std::nullopt);
}

} // namespace vq
