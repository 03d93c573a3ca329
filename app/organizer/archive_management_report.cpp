/*
 * Turns a finished preview result into one plain-text report, reading nothing but the struct it is
 * given. The formatter grows a single list of lines from top to bottom and its helpers append to
 * that same list, so the order of the calls is the order of the printed text. Sections with counts
 * come out even when the counts are zero; example sections come last and only when they have
 * entries.
 */
#include "app/organizer/archive_management_report.h"

#include "app/core/number_text.h"
#include "app/organizer/archive_management_preview.h"

#include <QStringList>
#include <utility>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString DOUBLE_RULE(80, u'=');
const QString SINGLE_RULE(80, u'-');

// Nothing is put between the two parts, so the label must bring its own colon and space: "Files: "
// and 12345 give "Files: 12,345".
QString count_line(const QString& label, std::int64_t count) {
    return label + format_count(count);
}

// Adds the heading and its rule only; the caller closes the section with an empty line.
void add_section(QStringList& lines, const QString& title) {
    lines << title << SINGLE_RULE;
}

void add_example_sections(QStringList& lines, const ArchiveManagementPreviewResult& result) {
    // Array order is print order. The entries hold pointers into the result, so the example lists
    // are not copied.
    const std::pair<QString, const QStringList*> sections[] = {
        {u"Examples of missing archived files / archive paths"_s, &result.missing_archive_examples},
        {u"Examples of indexed rows still pointing to archived source paths"_s,
         &result.indexed_source_examples},
        {u"Cleanup-plan examples: safe indexed rows to clean later"_s,
         &result.cleanup_safe_indexed_row_examples},
        {u"Cleanup-plan examples: blocked indexed rows requiring review later"_s,
         &result.cleanup_blocked_indexed_row_examples},
        {u"Cleanup-plan examples: missing archive action records to review later"_s,
         &result.cleanup_missing_archive_action_examples},
        {u"Cleanup-plan examples: archive files physically present"_s,
         &result.cleanup_present_archive_file_examples},
    };
    for (const auto& [title, examples] : sections) {
        if (examples->isEmpty())
            continue;
        add_section(lines, title);
        // A list of "a" and "b" becomes five lines with its heading: title, rule, "- a", "- b" and
        // an empty line.
        for (const QString& example : *examples)
            lines << u"- "_s + example;
        lines << QString();
    }
}

} // namespace

QString format_archive_management_preview_report(const ArchiveManagementPreviewResult& result) {
    QStringList lines{u"Archive Management preview"_s, DOUBLE_RULE};
    // Plus binds tighter than the stream operator, so label and value become one line before they
    // are appended; the conditionals need their parentheses because they bind weaker than both.
    lines << u"Configured MIDI Archive root: "_s +
                 (result.archive_root.isEmpty() ? u"(not configured)"_s : result.archive_root)
          << u"Archive root exists: "_s + (result.archive_root_exists ? u"YES"_s : u"NO"_s)
          << QString();

    add_section(lines, u"Archive files on disk"_s);
    lines << count_line(u"Files currently inside MIDI Archive root: "_s, result.archive_file_count)
          << u"Total archive size: "_s +
                 format_bytes_with_gigabytes(result.archive_total_size_bytes)
          << QString();

    add_section(lines, u"Archive database actions"_s);
    lines << count_line(u"ARCHIVED source actions in database: "_s, result.archived_action_count)
          << count_line(u"Archived action paths that still exist on disk: "_s,
                        result.archived_actions_with_existing_file_count)
          << count_line(u"Archived action paths missing on disk: "_s,
                        result.archived_actions_with_missing_file_count)
          << count_line(u"Archived actions without archive_path: "_s,
                        result.archived_actions_without_archive_path_count)
          << count_line(u"Original source paths that still exist: "_s,
                        result.original_source_still_exists_count)
          << QString();

    add_section(lines, u"Search/index impact"_s);
    // An empty column name means that no known path column was found; the row count below is
    // printed all the same.
    lines << u"Indexed path column used for this preview: "_s +
                 (result.indexed_source_path_column.isEmpty() ? u"(not found)"_s
                                                              : result.indexed_source_path_column)
          << count_line(u"Indexed file rows still pointing to archived source paths: "_s,
                        result.indexed_rows_pointing_to_archived_sources_count)
          << QString();

    add_section(lines, u"Cleanup plan preview"_s);
    lines << u"This is a read-only plan. It describes what a future cleanup could target."_s
          << QString()
          << u"Future cleanup candidate: remove or mark indexed file rows whose original source "_s
             u"path is archived and whose archive file still exists."_s
          << count_line(u"Safe indexed rows to clean later: "_s,
                        result.cleanup_safe_indexed_rows_count)
          << QString()
          << u"Future review required: indexed file rows whose archive action does not point to "_s
             u"an existing archive file."_s
          << count_line(u"Blocked indexed rows requiring review later: "_s,
                        result.cleanup_blocked_indexed_rows_count)
          << QString()
          << u"Future review required: ARCHIVED database-action records with a missing archive "_s
             u"file/path."_s
          << count_line(u"Missing archive action records to review later: "_s,
                        result.cleanup_missing_archive_action_records_count)
          << QString()
          << u"Archive files physically present. These are not deleted by this preview."_s
          << count_line(u"Archive files physically present: "_s,
                        result.cleanup_present_archive_files_count)
          << QString();

    add_section(lines, u"Safety"_s);
    // Fixed sentences that do not depend on the result, so whoever changes what the preview does
    // must keep them true by hand.
    lines << u"This preview is read-only. No archive files were deleted, moved or changed."_s
          << u"No database records were changed."_s
          << u"No Search/index rows were removed or marked."_s << QString();

    add_example_sections(lines, result);
    // The last element is an empty string, whether or not example sections were added. Join puts a
    // line feed between elements, so the text ends with one: "a" and "" give "a" plus a line feed.
    return lines.join(u'\n');
}

} // namespace vq
