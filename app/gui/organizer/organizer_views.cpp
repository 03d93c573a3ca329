/*
 * Describes the five tables of the organizer page: their columns, widths, row heights, field names
 * and text keys, chosen by OrganizerView. Records reach a table in two steps: an
 * organizer_row_map() overload turns a record into a map of named values, and
 * organizer_view_rows() puts those values in the order of the view's field list. The column
 * functions then read a cell by field name from the finished row. A field name therefore has to be
 * spelled alike in the map, the field list and the column, while column order has to agree with
 * the width list. Apart from constant tables no state is kept.
 */
#include "app/gui/organizer/organizer_views.h"

#include "app/shell/language_service.h"

#include <QHash>
#include <functional>

namespace vq {

namespace {

using CellText = std::function<QString(const TableRow&)>;

// One column before translation: the tail of its header key and the function that makes its cell
// text. Header and field names are separate, so "artist" can head the field "detected_artist".
struct ColumnSpec {
    const char* header; // below "library_organizer.column."
    CellText text;
};

// The name is captured by value because the returned function outlives this call; it is kept in a
// TableColumn and run for each cell later.
CellText field_text(const QString& name) {
    return [name](const TableRow& row) { return cell_text(row.value(name)); };
}

// As field_text(), but the raw value goes to a display function, which decides itself what a null
// or unknown code looks like.
CellText code_text(const QString& name, QString (*display)(const QVariant&)) {
    return [name, display](const TableRow& row) { return display(row.value(name)); };
}

// A byte count as a whole number; empty when absent or 0.
CellText byte_count_text(const QString& name) {
    return [name](const TableRow& row) {
        const QVariant value = row.value(name);
        // A null value is tested as well as 0, so an unknown size and an empty file both leave the
        // cell blank.
        if (value.isNull() || value.toLongLong() == 0)
            return QString();
        // Plain digits without grouping: 1536000 gives "1536000".
        return QString::number(value.toLongLong());
    };
}

// Looks up the display text of a code. A null code gives an empty string, and a code without an
// entry is shown as it is: with the match texts "EXACT" gives "Exact", while an unlisted "OTHER"
// stays "OTHER".
QString code_or_text(const QHash<QString, QString>& texts, const QVariant& code) {
    if (code.isNull())
        return {};
    const QString text = code.toString();
    // The second argument is the fallback, which keeps an unlisted code visible instead of
    // blanking the cell.
    return texts.value(text, text);
}

// The field lists name the values a row carries for each view. Their order sets the order of
// values in a row, not the order of columns, which column_specs() decides.
const QStringList MANUAL_FIELDS{"id",
                                "status",
                                "source_filename",
                                "detected_artist",
                                "detected_title",
                                "confidence_score",
                                "detection_source",
                                "collision_strategy",
                                "target_path",
                                "source_path"};
// Turns an absent value into an invalid QVariant, so it stays distinct from a real 0 or an empty
// string. A confidence of 0 is kept as 0, while a missing one is null.
template <class T> QVariant optional_value(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Holds more than the table shows: file_id, the two versions and the four approval fields at the
// end have no column. Those four are filled only for a row that has an approval.
const QStringList MUSICBRAINZ_FIELDS{"file_id",
                                     "resolver_status",
                                     "selected_direction",
                                     "filename",
                                     "selected_artist",
                                     "selected_title",
                                     "matched_artist_name",
                                     "musicbrainz_match_status",
                                     "confidence_score",
                                     "resolver_reason",
                                     "file_path",
                                     "analyzer_version",
                                     "parser_version",
                                     "review_approval_id",
                                     "review_approval_status",
                                     "approved_artist",
                                     "approved_title"};
// Values such as notes, resolver_reason and created_at travel with the row although no column of
// this view shows them.
const QStringList APPROVAL_FIELDS{"id",
                                  "source_file_id",
                                  "source_path",
                                  "original_filename",
                                  "approved_artist",
                                  "approved_title",
                                  "selected_direction",
                                  "matched_artist_name",
                                  "musicbrainz_match_status",
                                  "confidence_score",
                                  "resolver_reason",
                                  "approval_status",
                                  "approval_source",
                                  "notes",
                                  "created_at",
                                  "updated_at"};
// source_exists and source_size_bytes are kept as raw values here; column_specs() turns them into
// Yes or No and into digits.
const QStringList SOURCE_ARCHIVE_FIELDS{
    "organizer_action_id", "file_id",           "source_filename", "source_path",
    "source_exists",       "source_size_bytes", "target_path",     "verification_status",
    "verification_message"};
const QStringList ARCHIVE_FILE_FIELDS{"filename",  "extension",  "relative_folder", "relative_path",
                                      "full_path", "size_bytes", "modified_at"};

// The order of entries is the order of columns on screen. organizer_view_widths() matches it by
// position, so a column that is added, moved or removed needs the same change there. A field named
// here must also be in the view's field list, or its cell has no value to read.
std::vector<ColumnSpec> column_specs(OrganizerView view) {
    switch (view) {
    case OrganizerView::Manual:
        return {{"status", field_text("status")},
                {"source_filename", field_text("source_filename")},
                {"artist", field_text("detected_artist")},
                {"title", field_text("detected_title")},
                {"confidence", field_text("confidence_score")},
                {"source", field_text("detection_source")},
                {"collision", field_text("collision_strategy")},
                {"target_path", field_text("target_path")},
                {"source_path", field_text("source_path")}};
    // Three columns hold codes and go through display functions; the rest show their field's
    // value.
    case OrganizerView::MusicBrainz:
        return {{"resolver_status", code_text("resolver_status", decision_display_text)},
                {"source_filename", field_text("filename")},
                {"direction", code_text("selected_direction", pattern_display_text)},
                {"artist", field_text("selected_artist")},
                {"title", field_text("selected_title")},
                {"matched_artist", field_text("matched_artist_name")},
                {"mb_match", code_text("musicbrainz_match_status", match_display_text)},
                {"confidence", field_text("confidence_score")},
                {"reason", field_text("resolver_reason")},
                {"source_path", field_text("file_path")}};
    // Only the approval status goes through a display function in this view; the match status
    // appears as its stored code, such as EXACT.
    case OrganizerView::Approvals:
        return {{"approval_status", code_text("approval_status", approval_status_display_text)},
                {"approved_artist", field_text("approved_artist")},
                {"approved_title", field_text("approved_title")},
                {"original_filename", field_text("original_filename")},
                {"approval_source", field_text("approval_source")},
                {"mb_match", field_text("musicbrainz_match_status")},
                {"updated_at", field_text("updated_at")},
                {"source_path", field_text("source_path")}};
    case OrganizerView::SourceArchive:
        // A fixed text with no field behind it: each listed candidate shows Ready.
        return {{"archive_status", [](const TableRow&) { return QStringLiteral("Ready"); }},
                {"source_filename", field_text("source_filename")},
                {"source_exists",
                 [](const TableRow& row) {
                     // A missing or null value converts to false and so reads as No.
                     return row.value("source_exists").toBool() ? QStringLiteral("Yes")
                                                                : QStringLiteral("No");
                 }},
                {"source_size", byte_count_text("source_size_bytes")},
                {"source_path", field_text("source_path")},
                {"target_path", field_text("target_path")},
                {"copy_guard_status", field_text("verification_status")},
                {"copy_guard_message", field_text("verification_message")}};
    case OrganizerView::ArchiveFiles:
        // The first column has no text because it is the tick column. organizer_view_tick_column()
        // and the tooltip set in organizer_view_columns() both rely on its being first.
        return {{"archive_select", [](const TableRow&) { return QString(); }},
                {"archive_filename", field_text("filename")},
                {"archive_extension", field_text("extension")},
                {"archive_relative_folder", field_text("relative_folder")},
                {"archive_relative_path", field_text("relative_path")},
                {"archive_size", byte_count_text("size_bytes")},
                {"archive_modified_at", field_text("modified_at")},
                {"archive_full_path", field_text("full_path")}};
    }
    // Reached only by a value outside the cases above; a table built from it has no columns.
    return {};
}

} // namespace

// The overloads of organizer_row_map() are picked by record type, and each writes the keys its
// view's field list asks for. This one merges an analysis row with the approval that may belong to
// it.
QVariantMap organizer_row_map(const ShownAnalysisRow& shown) {
    const AnalysisPreviewRow& row = shown.row;
    QVariantMap map{{"file_id", row.file_id},
                    {"resolver_status", row.resolver_status},
                    {"selected_direction", row.selected_direction},
                    {"filename", row.filename},
                    {"selected_artist", row.selected_artist},
                    {"selected_title", row.selected_title},
                    {"matched_artist_name", optional_value(row.matched_artist_name)},
                    {"musicbrainz_match_status", row.musicbrainz_match_status},
                    {"confidence_score", optional_value(row.confidence_score)},
                    {"resolver_reason", row.resolver_reason},
                    {"file_path", row.file_path},
                    {"analyzer_version", row.analyzer_version},
                    {"parser_version", row.parser_version}};
    // Binds the approval by reference and tests it in one step. Without an approval the four keys
    // are left out, and organizer_view_rows() later fills their places with invalid values.
    if (const std::optional<ReviewApprovalRecord>& approval = shown.approval) {
        map.insert("review_approval_id", approval->id);
        map.insert("review_approval_status", approval->approval_status);
        map.insert("approved_artist", approval->approved_artist);
        map.insert("approved_title", approval->approved_title);
    }
    return map;
}

// The confidence score is the one optional value here; when absent it becomes a null cell value
// instead of 0.
QVariantMap organizer_row_map(const OrganizerJobAction& action) {
    return {{"job_id", action.job_id},
            {"status", action.status},
            {"action_mode", action.action_mode},
            {"source_filename", action.source_filename},
            {"source_path", action.source_path},
            {"detected_artist", action.detected_artist},
            {"detected_title", action.detected_title},
            {"detection_source", action.detection_source},
            {"confidence_score", optional_value(action.confidence_score)},
            {"target_path", action.target_path},
            {"collision_strategy", action.collision_strategy}};
}

// Both status codes and optional values pass through unchanged; turning them into text is left to
// the columns.
QVariantMap organizer_row_map(const ReviewApprovalRecord& approval) {
    return {{"id", approval.id},
            {"source_file_id", optional_value(approval.source_file_id)},
            {"source_path", approval.source_path},
            {"original_filename", approval.original_filename},
            {"approved_artist", approval.approved_artist},
            {"approved_title", approval.approved_title},
            {"selected_direction", optional_value(approval.selected_direction)},
            {"matched_artist_name", optional_value(approval.matched_artist_name)},
            {"musicbrainz_match_status", optional_value(approval.musicbrainz_match_status)},
            {"confidence_score", optional_value(approval.confidence_score)},
            {"resolver_reason", optional_value(approval.resolver_reason)},
            {"approval_status", approval.approval_status},
            {"approval_source", approval.approval_source},
            {"notes", optional_value(approval.notes)},
            {"created_at", approval.created_at},
            {"updated_at", approval.updated_at}};
}

// The size is optional, so a candidate without one gets a null value, which byte_count_text()
// shows as a blank cell.
QVariantMap organizer_row_map(const SourceArchiveCandidate& candidate) {
    return {{"organizer_action_id", candidate.organizer_action_id},
            {"file_id", candidate.file_id},
            {"source_filename", candidate.source_filename},
            {"source_path", candidate.source_path},
            {"source_exists", candidate.source_exists},
            {"source_size_bytes", optional_value(candidate.source_size_bytes)},
            {"target_path", candidate.target_path},
            {"verification_status", candidate.verification_status},
            {"verification_message", candidate.verification_message}};
}

// The size is a plain number in this record, so a blank size cell in this view means 0 bytes.
QVariantMap organizer_row_map(const MidiArchiveFileRecord& file) {
    return {{"filename", file.filename},
            {"extension", file.extension},
            {"relative_folder", file.relative_folder},
            {"relative_path", file.relative_path},
            {"full_path", file.full_path},
            {"size_bytes", file.size_bytes},
            {"modified_at", file.modified_at}};
}

// Gives each view a fixed name that does not pass through translation.
QString organizer_view_name(OrganizerView view) {
    switch (view) {
    case OrganizerView::Manual:
        return QStringLiteral("manual");
    case OrganizerView::MusicBrainz:
        return QStringLiteral("musicbrainz");
    case OrganizerView::Approvals:
        return QStringLiteral("approvals");
    case OrganizerView::SourceArchive:
        return QStringLiteral("source_archive");
    case OrganizerView::ArchiveFiles:
        return QStringLiteral("archive_files");
    }
    return {};
}

// Builds the columns afresh on each call. Titles are translated at that moment, so they stay in
// the language of the call until the columns are built again.
std::vector<TableColumn> organizer_view_columns(OrganizerView view) {
    std::vector<TableColumn> columns;
    for (ColumnSpec& spec : column_specs(view)) {
        TableColumn column;
        column.title = t(QStringLiteral("library_organizer.column.") + spec.header);
        // The function is copied and not moved, because the tooltip below may need it a second
        // time.
        column.text = spec.text;
        // The planned-copies, analysis and approvals views show each cell's text as its
        // tooltip; the archive candidates have none.
        if (view != OrganizerView::SourceArchive)
            column.tooltip = spec.text;
        columns.push_back(std::move(column));
    }
    // Replaces the empty tooltip of the tick column with a hint. front() is valid because this
    // view has eight columns. The text is looked up when the tooltip is asked for, unlike the
    // titles.
    if (view == OrganizerView::ArchiveFiles)
        columns.front().tooltip = [](const TableRow&) {
            return t(QStringLiteral("library_organizer.archive_file_selection.tooltip"));
        };
    return columns;
}

// Gives the index of the column that holds tick boxes, or -1 for a view without one. The 0 has to
// follow the tick column if column_specs() moves it.
int organizer_view_tick_column(OrganizerView view) {
    return view == OrganizerView::ArchiveFiles ? 0 : -1;
}

// Column widths by position, one for each entry in column_specs(). In the MusicBrainz view, for
// example, index 3 is the artist column and gets 210, and index 9 is the source path with 760. The
// lists are static, so the returned reference stays valid after the call.
const std::vector<int>& organizer_view_widths(OrganizerView view) {
    static const std::vector<int> manual{120, 260, 220, 220, 110, 170, 140, 650, 650};
    static const std::vector<int> musicbrainz{125, 285, 135, 210, 260, 210, 105, 85, 620, 760};
    static const std::vector<int> approvals{120, 240, 240, 320, 180, 130, 260, 760};
    static const std::vector<int> source_archive{120, 285, 120, 130, 720, 720, 240, 520};
    static const std::vector<int> archive_files{90, 280, 110, 280, 500, 130, 220, 820};
    switch (view) {
    case OrganizerView::Manual:
        return manual;
    case OrganizerView::MusicBrainz:
        return musicbrainz;
    case OrganizerView::Approvals:
        return approvals;
    case OrganizerView::SourceArchive:
        return source_archive;
    case OrganizerView::ArchiveFiles:
        return archive_files;
    }
    // A reference must refer to something, so a value outside the cases falls back to the manual
    // widths instead of an empty result.
    return manual;
}

// Returns the key and not the text, so the caller has to translate it.
QString organizer_view_idle_key(OrganizerView view) {
    switch (view) {
    case OrganizerView::Manual:
        return QStringLiteral("library_organizer.review_details.workflow_mode");
    case OrganizerView::MusicBrainz:
        return QStringLiteral("library_organizer.review_details.empty");
    case OrganizerView::Approvals:
        return QStringLiteral("library_organizer.approval_details.empty");
    case OrganizerView::SourceArchive:
        return QStringLiteral("library_organizer.source_archive_details.empty");
    case OrganizerView::ArchiveFiles:
        return QStringLiteral("library_organizer.archive_file_details.empty");
    }
    return {};
}

// Two views have a row height of their own; the other three give 0 in its place.
int organizer_view_row_height(OrganizerView view) {
    if (view == OrganizerView::MusicBrainz)
        return 54;
    if (view == OrganizerView::Approvals)
        return 46;
    return 0;
}

// The returned list is the one organizer_view_rows() uses to order its values, so both describe
// the same layout. The reference is to a constant of this file and needs no copy.
const QStringList& organizer_view_fields(OrganizerView view) {
    switch (view) {
    case OrganizerView::Manual:
        return MANUAL_FIELDS;
    case OrganizerView::MusicBrainz:
        return MUSICBRAINZ_FIELDS;
    case OrganizerView::Approvals:
        return APPROVAL_FIELDS;
    case OrganizerView::SourceArchive:
        return SOURCE_ARCHIVE_FIELDS;
    case OrganizerView::ArchiveFiles:
        return ARCHIVE_FILE_FIELDS;
    }
    return MANUAL_FIELDS;
}

// Lays the maps out as rows in field order, one row for each map and in the same sequence. For
// archive files, value 0 is the filename and value 5 is size_bytes, whatever order the map was
// written in. Empty input gives no rows but still passes the field names on.
SqlRows organizer_view_rows(OrganizerView view, const std::vector<QVariantMap>& maps) {
    const QStringList& fields = organizer_view_fields(view);
    std::vector<QVariantList> values;
    values.reserve(maps.size());
    for (const QVariantMap& map : maps) {
        QVariantList row;
        row.reserve(fields.size());
        // Values are fetched by name because a QVariantMap is sorted by key and not by field
        // order. A missing key yields an invalid value, which keeps later values in their places;
        // a key that is not in the list is dropped.
        for (const QString& field : fields)
            row.push_back(map.value(field));
        values.push_back(std::move(row));
    }
    return make_table_rows(fields, std::move(values));
}

// Takes a QVariant so that it fits code_text() and also accepts a plain QString, as the review
// actions pass for their status message. The table is built on the first call and reused.
QString decision_display_text(const QVariant& code) {
    static const QHash<QString, QString> texts{
        {"AUTO_SAFE", "Auto-safe"}, {"NEEDS_REVIEW", "Needs review"}, {"SKIPPED", "Skipped"}};
    return code_or_text(texts, code);
}

QString pattern_display_text(const QVariant& code) {
    static const QHash<QString, QString> texts{
        {"ARTIST_TITLE", QStringLiteral("Artist \u2192 Title")},
        {"TITLE_ARTIST", QStringLiteral("Title \u2192 Artist")},
        {"FOLDER_ARTIST_TITLE", QStringLiteral("Folder artist \u2192 Title")},
        {"TITLE_ONLY", QStringLiteral("Title only \u2192 Review")}};
    return code_or_text(texts, code);
}

// ERROR and NOT_TESTED have their own texts beside NO_MATCH, so a failed or absent test can be
// told from a search without a match.
QString match_display_text(const QVariant& code) {
    static const QHash<QString, QString> texts{{"EXACT", "Exact"},          {"STRONG", "Strong"},
                                               {"POSSIBLE", "Possible"},    {"WEAK", "Weak"},
                                               {"NO_MATCH", "No match"},    {"ERROR", "Error"},
                                               {"NOT_TESTED", "Not tested"}};
    return code_or_text(texts, code);
}

// Covers the two codes that the review actions set; any other status is shown as stored.
QString approval_status_display_text(const QVariant& code) {
    static const QHash<QString, QString> texts{{"APPROVED", "Approved"}, {"INACTIVE", "Inactive"}};
    return code_or_text(texts, code);
}

} // namespace vq
