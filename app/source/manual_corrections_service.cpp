/*
 * Keeps a user's own artist and title for an indexed file as rows of manual_metadata_corrections.
 * Saving looks the file up by id or by path, and both ways end in save_for_file, which cleans and
 * checks the text, then updates the file's ACTIVE row or inserts a new one. Deactivating marks
 * that row INACTIVE instead of deleting it, so a later save inserts a fresh row with a new id. An
 * unknown file, bad text or a missing correction comes back as a result with a message, not as an
 * exception.
 */
#include "app/source/manual_corrections_service.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/core/uuid_text.h"
#include "app/database/database_manager.h"

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString FILE_NOT_FOUND = u"File not found in database."_s;

// Ends in a space so that a WHERE clause can be appended directly. file_record_of reads these
// columns by position, so a change of order here must be made there too.
const QString FILE_COLUMNS =
    u"SELECT id, filename, file_path, extension, file_size_bytes, file_hash FROM files "_s;

// The first failing validation message, or an empty text.
QString validation_problem(const ManualArtistTitle& cleaned) {
    // Expects cleaned text. The order of the tests decides which message the user sees: with an
    // empty artist and an overlong title, only the empty artist is reported.
    if (cleaned.artist.isEmpty())
        return u"Artist cannot be empty."_s;
    if (cleaned.title.isEmpty())
        return u"Title cannot be empty."_s;
    // QString::size() would count a character outside the Basic Multilingual Plane as two, hence
    // the separate length function. A text of exactly MAX_MANUAL_TEXT_LENGTH passes.
    if (code_point_length(cleaned.artist) > MAX_MANUAL_TEXT_LENGTH)
        return u"Artist is too long."_s;
    if (code_point_length(cleaned.title) > MAX_MANUAL_TEXT_LENGTH)
        return u"Title is too long."_s;
    return {};
}

// The correction id stays empty because nothing was written.
ManualMetadataResult refused(const QString& message, const QString& file_id) {
    return {false, message, QString(), file_id};
}

// A row of FILE_COLUMNS.
FileRecord file_record_of(const SqlRow& row) {
    return {row.at(0).toString(), row.at(1).toString(),   row.at(2).toString(),
            row.at(3).toString(), row.at(4).toLongLong(), row.at(5).toString()};
}

// A row of the columns in ManualMetadataCorrection's order.
ManualMetadataCorrection correction_of(const SqlRow& row) {
    // Notes are the one column that may be NULL here, and NULL is kept apart from an empty text by
    // becoming nullopt.
    const QVariant notes = row.at(6);
    return {row.at(0).toString(),
            row.at(1).toString(),
            row.at(2).toString(),
            row.at(3).toString(),
            row.at(4).toString(),
            row.at(5).toString(),
            notes.isNull() ? std::nullopt : std::optional(notes.toString()),
            row.at(7).toInt() != 0,
            row.at(8).toString(),
            row.at(9).toString(),
            row.at(10).toString()};
}

} // namespace

QString clean_manual_text(const QString& text) {
    // Words are joined again with single spaces, so "  Ann   Lee " becomes "Ann Lee" and text of
    // spaces alone becomes empty, which the validation then refuses.
    return split_whitespace(text).join(u' ');
}

ManualArtistTitle validate_manual_artist_title(const QString& manual_artist,
                                               const QString& manual_title) {
    ManualArtistTitle cleaned{clean_manual_text(manual_artist), clean_manual_text(manual_title)};
    const QString problem = validation_problem(cleaned);
    // Raises the same messages that the save methods return in their result, since both use
    // validation_problem.
    if (!problem.isEmpty())
        raise_error("ValueError", problem);
    return cleaned;
}

std::optional<FileRecord> ManualCorrectionsService::get_file_by_path(const QString& file_path) {
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(FILE_COLUMNS + u"WHERE file_path = :path"_s,
                                 {{u"path"_s, file_path}});
    });
    return row ? std::optional(file_record_of(*row)) : std::nullopt;
}

std::optional<FileRecord> ManualCorrectionsService::get_file_by_id(const QString& file_id) {
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(FILE_COLUMNS + u"WHERE id = :id"_s, {{u"id"_s, file_id}});
    });
    return row ? std::optional(file_record_of(*row)) : std::nullopt;
}

std::optional<ManualMetadataCorrection>
ManualCorrectionsService::get_active_manual_correction_by_file_id(const QString& file_id) {
    // The selected columns must stay in the order correction_of reads them. Saving reuses an
    // ACTIVE row when it finds one, so a single row is expected here.
    const auto row = database_.session_scope([&](Session& session) {
        return session.fetch_one(
            u"SELECT id, file_id, source_path, original_filename, manual_artist, manual_title, "_s
            u"manual_notes, verified_by_user, status, created_at, updated_at "_s
            u"FROM manual_metadata_corrections WHERE file_id = :file_id AND status = 'ACTIVE'"_s,
            {{u"file_id"_s, file_id}});
    });
    return row ? std::optional(correction_of(*row)) : std::nullopt;
}

ManualMetadataResult ManualCorrectionsService::save_manual_correction_for_file_id(
    const QString& file_id, const QString& manual_artist, const QString& manual_title,
    const std::optional<QString>& manual_notes, bool verified_by_user) {
    // The row found also supplies the path and filename that are copied into the correction.
    const auto file = get_file_by_id(file_id);
    if (!file)
        return refused(FILE_NOT_FOUND, file_id);
    return save_for_file(*file, manual_artist, manual_title, manual_notes, verified_by_user);
}

ManualMetadataResult ManualCorrectionsService::save_manual_correction_for_path(
    const QString& file_path, const QString& manual_artist, const QString& manual_title,
    const std::optional<QString>& manual_notes, bool verified_by_user) {
    const auto file = get_file_by_path(file_path);
    // No id is known for a path without a row, so this refusal carries an empty file id.
    if (!file)
        return refused(FILE_NOT_FOUND, QString());
    return save_for_file(*file, manual_artist, manual_title, manual_notes, verified_by_user);
}

ManualMetadataResult ManualCorrectionsService::save_for_file(
    const FileRecord& file, const QString& manual_artist, const QString& manual_title,
    const std::optional<QString>& manual_notes, bool verified_by_user) {
    const QString& file_id = file.id;
    const ManualArtistTitle cleaned{clean_manual_text(manual_artist),
                                    clean_manual_text(manual_title)};
    // Checked before the correction is looked up or written, so refused text leaves an earlier
    // correction as it was.
    if (const QString problem = validation_problem(cleaned); !problem.isEmpty())
        return refused(problem, file_id);
    // Absent notes and notes of whitespace alone both end up as NULL. On an update this clears
    // notes saved earlier, so a caller that wants to keep them must pass them again.
    const QString notes = clean_manual_text(manual_notes.value_or(QString()));
    // One stamp serves the whole save, so a new row starts with equal created_at and updated_at.
    const QString now = iso_utc_stamp(now_utc());
    const auto active = get_active_manual_correction_by_file_id(file_id);

    // Both statements below share these values; each branch adds the id of the row it writes.
    SqlParams params{
        {u"file_id"_s, file_id},
        {u"source_path"_s, file.file_path},
        {u"original_filename"_s, file.filename},
        {u"artist"_s, cleaned.artist},
        {u"title"_s, cleaned.title},
        {u"notes"_s, notes.isEmpty() ? QVariant() : QVariant(notes)},
        {u"verified"_s, verified_by_user ? 1 : 0},
        {u"now"_s, now},
    };
    // The existing row keeps its id, status and created_at. Its source path and original filename
    // are refreshed from the file's current row, so they follow a file whose stored path has
    // changed.
    if (active) {
        const QString& correction_id = active->id;
        params.insert(u"id"_s, correction_id);
        database_.session_scope([&](Session& session) {
            session.run(u"UPDATE manual_metadata_corrections SET source_path = :source_path, "_s
                        u"original_filename = :original_filename, manual_artist = :artist, "_s
                        u"manual_title = :title, manual_notes = :notes, "_s
                        u"verified_by_user = :verified, updated_at = :now WHERE id = :id"_s,
                        params);
        });
        return {true, u"Manual metadata correction updated."_s, correction_id, file_id};
    }
    // The id is made here rather than by the database, so it can be returned without reading the
    // row back.
    const QString correction_id = new_uuid();
    params.insert(u"id"_s, correction_id);
    database_.session_scope([&](Session& session) {
        session.run(u"INSERT INTO manual_metadata_corrections (id, file_id, source_path, "_s
                    u"original_filename, manual_artist, manual_title, manual_notes, "_s
                    u"verified_by_user, status, created_at, updated_at) VALUES (:id, :file_id, "_s
                    u":source_path, :original_filename, :artist, :title, :notes, :verified, "_s
                    u"'ACTIVE', :now, :now)"_s,
                    params);
    });
    return {true, u"Manual metadata correction saved."_s, correction_id, file_id};
}

ManualMetadataResult
ManualCorrectionsService::deactivate_manual_correction_for_file_id(const QString& file_id) {
    // Only an ACTIVE row is found, so deactivating twice in a row is refused the second time.
    const auto active = get_active_manual_correction_by_file_id(file_id);
    if (!active)
        return refused(u"No active manual correction found."_s, file_id);
    const QString& correction_id = active->id;
    // The artist, title and notes stay in the row; status and updated_at are all that changes.
    database_.session_scope([&](Session& session) {
        session.run(u"UPDATE manual_metadata_corrections SET status = 'INACTIVE', "_s
                    u"updated_at = :now WHERE id = :id"_s,
                    {{u"id"_s, correction_id}, {u"now"_s, iso_utc_stamp(now_utc())}});
    });
    return {true, u"Manual metadata correction deactivated."_s, correction_id, file_id};
}

} // namespace vq
