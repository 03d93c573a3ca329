/*
 * Keeps one approval per source path and reads approvals back as typed records. Writes check and
 * strip their required texts first, store in one session, then read the row again in another and
 * return what the database holds. An approval made from a preview row is only a mapping onto the
 * general write. Optional texts travel as NULL in both directions, so absent and empty stay
 * distinct. Errors are raised under Python-style names such as ValueError.
 */
#include "app/organizer/review_approval_store.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Ends with a blank because callers append their WHERE or ORDER BY clause directly.
const QString SELECT_APPROVALS =
    u"SELECT id, source_file_id, source_path, original_filename, approved_artist, "_s
    u"approved_title, selected_direction, matched_artist_name, musicbrainz_match_status, "_s
    u"confidence_score, resolver_reason, approval_status, approval_source, notes, created_at, "_s
    u"updated_at FROM library_organizer_review_approvals "_s;

// Returns the stripped text, so stored values carry no outer white space. Text of blanks alone
// counts as missing, and the message names the field, as in "source_path is required."
QString required(const QString& value, const char* name) {
    QString text = strip(value);
    if (text.isEmpty())
        raise_error("ValueError", QLatin1String(name) + u" is required."_s);
    return text;
}

// Only an absent text becomes NULL; an empty string is stored as an empty string.
QVariant nullable(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

std::optional<QString> optional_text(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

// Accepts a number or its text form. A missing value or blank text gives an empty value, stored as
// NULL; " 0.85 " gives 0.85; "high" raises ValueError. Any other type that does not convert to a
// number raises TypeError. The range is not checked.
QVariant confidence_value(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QString) {
        const QString text = strip(value.toString());
        if (text.isEmpty())
            return {};
        bool ok = false;
        const double number = text.toDouble(&ok);
        // The message quotes the text as it was given, before stripping.
        if (!ok)
            raise_error("ValueError",
                        u"could not convert string to float: '"_s + value.toString() + u"'"_s);
        return number;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        raise_error("TypeError", u"confidence_score must be a number"_s);
    return number;
}

// Reads columns by name, so a field added here must also be added to SELECT_APPROVALS.
ReviewApprovalRecord record_of(const SqlRow& row) {
    ReviewApprovalRecord record;
    record.id = row[u"id"_s].toString();
    record.source_file_id = optional_text(row[u"source_file_id"_s]);
    record.source_path = row[u"source_path"_s].toString();
    record.original_filename = row[u"original_filename"_s].toString();
    record.approved_artist = row[u"approved_artist"_s].toString();
    record.approved_title = row[u"approved_title"_s].toString();
    record.selected_direction = optional_text(row[u"selected_direction"_s]);
    record.matched_artist_name = optional_text(row[u"matched_artist_name"_s]);
    record.musicbrainz_match_status = optional_text(row[u"musicbrainz_match_status"_s]);
    const QVariant confidence = row[u"confidence_score"_s];
    if (!confidence.isNull())
        record.confidence_score = confidence.toDouble();
    record.resolver_reason = optional_text(row[u"resolver_reason"_s]);
    record.approval_status = row[u"approval_status"_s].toString();
    record.approval_source = row[u"approval_source"_s].toString();
    record.notes = optional_text(row[u"notes"_s]);
    record.created_at = row[u"created_at"_s].toString();
    record.updated_at = row[u"updated_at"_s].toString();
    return record;
}

} // namespace

// Inserts or replaces the approval of one source path. All checks run before the first database
// access, so bad input changes nothing. A replacement takes over every optional field as given:
// saving again without notes clears the earlier notes.
ReviewApprovalRecord
ReviewApprovalStore::create_or_update_review_approval(const ReviewApprovalInput& input) {
    const QString source_path = required(input.source_path, "source_path");
    const QString original_filename = required(input.original_filename, "original_filename");
    const QString approved_artist = required(input.approved_artist, "approved_artist");
    const QString approved_title = required(input.approved_title, "approved_title");
    const QString approval_status = required(input.approval_status, "approval_status");
    const QString approval_source = required(input.approval_source, "approval_source");
    const QVariant confidence = confidence_value(input.confidence_score);

    const QString now = iso_utc_stamp(now_utc());
    // The lookup supplies the id and creation time to reuse. It runs in its own session, before
    // the write, so the statement below must also cope with a row added in between.
    const auto existing = get_review_approval_by_source_path(source_path);
    database_.session_scope([&](Session& session) {
        // ON CONFLICT needs a unique constraint on source_path. The update list leaves out id and
        // created_at, so an existing row keeps both even if the lookup above did not see it;
        // updated_at does change.
        session.run(
            u"INSERT INTO library_organizer_review_approvals (id, source_file_id, source_path, "_s
            u"original_filename, approved_artist, approved_title, selected_direction, "_s
            u"matched_artist_name, musicbrainz_match_status, confidence_score, resolver_reason, "_s
            u"approval_status, approval_source, notes, created_at, updated_at) VALUES (:id, "_s
            u":source_file_id, :source_path, :original_filename, :approved_artist, "_s
            u":approved_title, :selected_direction, :matched_artist_name, "_s
            u":musicbrainz_match_status, :confidence_score, :resolver_reason, :approval_status, "_s
            u":approval_source, :notes, :created_at, :updated_at) "_s
            u"ON CONFLICT(source_path) DO UPDATE SET source_file_id = excluded.source_file_id, "_s
            u"original_filename = excluded.original_filename, "_s
            u"approved_artist = excluded.approved_artist, "_s
            u"approved_title = excluded.approved_title, "_s
            u"selected_direction = excluded.selected_direction, "_s
            u"matched_artist_name = excluded.matched_artist_name, "_s
            u"musicbrainz_match_status = excluded.musicbrainz_match_status, "_s
            u"confidence_score = excluded.confidence_score, "_s
            u"resolver_reason = excluded.resolver_reason, "_s
            u"approval_status = excluded.approval_status, "_s
            u"approval_source = excluded.approval_source, notes = excluded.notes, "_s
            u"updated_at = excluded.updated_at"_s,
            {
                {u"id"_s, existing ? existing->id : new_uuid()},
                {u"source_file_id"_s, nullable(input.source_file_id)},
                {u"source_path"_s, source_path},
                {u"original_filename"_s, original_filename},
                {u"approved_artist"_s, approved_artist},
                {u"approved_title"_s, approved_title},
                {u"selected_direction"_s, nullable(input.selected_direction)},
                {u"matched_artist_name"_s, nullable(input.matched_artist_name)},
                {u"musicbrainz_match_status"_s, nullable(input.musicbrainz_match_status)},
                {u"confidence_score"_s, confidence},
                {u"resolver_reason"_s, nullable(input.resolver_reason)},
                {u"approval_status"_s, approval_status},
                {u"approval_source"_s, approval_source},
                {u"notes"_s, nullable(input.notes)},
                {u"created_at"_s, existing ? existing->created_at : now},
                {u"updated_at"_s, now},
            });
    });
    // Reading back returns the id and creation time that were really kept, which may differ from
    // the values bound above.
    auto stored = get_review_approval_by_source_path(source_path);
    if (!stored)
        raise_error("RuntimeError", u"Review approval was not saved."_s);
    return *stored;
}

// Fills an approval from an analysis row, with the caller's artist and title taking precedence.
// Checking and storing are left to create_or_update_review_approval().
ReviewApprovalRecord ReviewApprovalStore::create_or_update_review_approval_from_preview_row(
    const AnalysisPreviewRow& row, const std::optional<QString>& approved_artist,
    const std::optional<QString>& approved_title, const std::optional<QString>& notes,
    const QString& approval_status, const QString& approval_source) {
    const QString matched = row.matched_artist_name.value_or(QString());
    ReviewApprovalInput input;
    input.source_file_id = row.file_id;
    input.source_path = row.file_path;
    input.original_filename = row.filename;
    // The order is the given artist, then a non-empty MusicBrainz match, then the artist selected
    // from the file. With no given artist, a match "ABBA" wins over a selected "Abba". A given but
    // blank artist does not fall back: it is refused as missing.
    input.approved_artist =
        approved_artist ? *approved_artist : (!matched.isEmpty() ? matched : row.selected_artist);
    input.approved_title = approved_title ? *approved_title : row.selected_title;
    input.selected_direction = row.selected_direction;
    input.matched_artist_name = row.matched_artist_name;
    input.musicbrainz_match_status = row.musicbrainz_match_status;
    if (row.confidence_score)
        input.confidence_score = *row.confidence_score;
    input.resolver_reason = row.resolver_reason;
    input.notes = notes;
    input.approval_status = approval_status;
    input.approval_source = approval_source;
    return create_or_update_review_approval(input);
}

// Returns nothing when no row has this path. The path is stripped as it is on saving, so a padded
// path still finds its row; letter case is left as it is.
std::optional<ReviewApprovalRecord>
ReviewApprovalStore::get_review_approval_by_source_path(const QString& path) {
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(SELECT_APPROVALS + u"WHERE source_path = :path"_s,
                                 {{u"path"_s, strip(path)}});
    });
    return row ? std::optional(record_of(*row)) : std::nullopt;
}

std::vector<ReviewApprovalRecord>
ReviewApprovalStore::list_review_approvals(const std::optional<QString>& approval_status,
                                           int limit) {
    // Zero and negative limits become 1. SQLite reads a negative LIMIT as no limit, so the clamp
    // also keeps such a value from returning the whole table.
    const int clamped = std::clamp(limit, 1, MAX_LIST_LIMIT);
    const SqlRows rows = database_.session_scope([&](Session& session) {
        // No status means approvals of every status. A given one is compared as it stands, without
        // stripping, so " APPROVED" does not match "APPROVED".
        if (!approval_status)
            return session.execute(SELECT_APPROVALS + u"ORDER BY updated_at DESC LIMIT :limit"_s,
                                   {{u"limit"_s, clamped}});
        return session.execute(SELECT_APPROVALS + u"WHERE approval_status = :status "_s
                                                  u"ORDER BY updated_at DESC LIMIT :limit"_s,
                               {{u"status"_s, *approval_status}, {u"limit"_s, clamped}});
    });
    std::vector<ReviewApprovalRecord> records;
    records.reserve(rows.size());
    for (const SqlRow& row : rows)
        records.push_back(record_of(row));
    return records;
}

// Changes the status of an existing approval and never creates one. The approved names and the
// match data stay as they are.
ReviewApprovalRecord
ReviewApprovalStore::set_review_approval_status(const QString& source_path,
                                                const QString& approval_status,
                                                const std::optional<QString>& notes) {
    const QString path = required(source_path, "source_path");
    const QString status = required(approval_status, "approval_status");
    database_.session_scope([&](Session& session) {
        // Absent notes keep the stored ones, through keep_notes = 1. Given notes replace them, and
        // an empty string blanks them. The separate flag is needed because a NULL in :notes alone
        // could not say which was meant.
        session.run(u"UPDATE library_organizer_review_approvals SET approval_status = :status, "_s
                    u"notes = CASE WHEN :keep_notes = 1 THEN notes ELSE :notes END, "_s
                    u"updated_at = :now WHERE source_path = :path"_s,
                    {{u"status"_s, status},
                     {u"keep_notes"_s, notes ? 0 : 1},
                     {u"notes"_s, nullable(notes)},
                     {u"now"_s, iso_utc_stamp(now_utc())},
                     {u"path"_s, path}});
    });
    // An UPDATE that matches no row is not an error in SQL, so an unknown path shows only here,
    // when the row cannot be read back.
    auto stored = get_review_approval_by_source_path(path);
    if (!stored)
        raise_error("ValueError", u"No review approval exists for source path: "_s + path);
    return *stored;
}

} // namespace vq
