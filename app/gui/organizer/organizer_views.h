#pragma once

#include "app/gui/widgets/row_table_model.h"
#include "app/organizer/analysis_preview_row.h"
#include "app/organizer/archive_files.h"
#include "app/organizer/copy_job_queries.h"
#include "app/organizer/review_approval_store.h"
#include "app/organizer/source_archive.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

// The five views of the Library Organizer's one table: their names, columns, default widths and
// idle texts, and the English display texts of the stored codes the views show.
namespace vq {

enum class OrganizerView { Manual, MusicBrainz, Approvals, SourceArchive, ArchiveFiles };

inline constexpr const char* ORGANIZER_TABLE_KEY = "library_organizer_preview";

// "manual", "musicbrainz", "approvals", "source_archive" or "archive_files".
QString organizer_view_name(OrganizerView view);
// The view's columns, with header texts in the current language.
std::vector<TableColumn> organizer_view_columns(OrganizerView view);
// -1 for the views without tick boxes.
int organizer_view_tick_column(OrganizerView view);
const std::vector<int>& organizer_view_widths(OrganizerView view);
// The details line of the view when no row is shown.
QString organizer_view_idle_key(OrganizerView view);
// The row height of the view, or 0 for the table's default.
int organizer_view_row_height(OrganizerView view);

// The names a row of the view carries, in a fixed order.
const QStringList& organizer_view_fields(OrganizerView view);
// Rows of the view from maps; names the view does not know are dropped, missing ones are null.
SqlRows organizer_view_rows(OrganizerView view, const std::vector<QVariantMap>& maps);

// A row of the analysis view: the analysis row and the approval given to it on the page, if any.
struct ShownAnalysisRow {
    AnalysisPreviewRow row;
    std::optional<ReviewApprovalRecord> approval;
};

// The row maps the page keeps of the records it shows, under the records' field names.
QVariantMap organizer_row_map(const ShownAnalysisRow& shown);
QVariantMap organizer_row_map(const OrganizerJobAction& action);
QVariantMap organizer_row_map(const ReviewApprovalRecord& approval);
QVariantMap organizer_row_map(const SourceArchiveCandidate& candidate);
QVariantMap organizer_row_map(const MidiArchiveFileRecord& file);
template <class Record>
std::vector<QVariantMap> organizer_row_maps(const std::vector<Record>& records) {
    std::vector<QVariantMap> maps;
    maps.reserve(records.size());
    for (const Record& record : records)
        maps.push_back(organizer_row_map(record));
    return maps;
}

// Display texts of stored codes: each falls back to the code itself, and to an empty text for an
// absent value.
QString decision_display_text(const QVariant& code);
QString pattern_display_text(const QVariant& code);
QString match_display_text(const QVariant& code);
QString approval_status_display_text(const QVariant& code);

} // namespace vq
