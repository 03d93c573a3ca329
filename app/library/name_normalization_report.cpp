/*
 * Turns a finished preview or rename-plan result into plain text, working from the result alone
 * without reading files or the database. Both entry points build one list of lines in the order
 * title, counts, problem sections and examples, and pass it to a joiner that makes the final
 * string. The helpers append to the list they are given, so the order of the calls is the order of
 * the text. Sections end with an empty entry that keeps them apart from what follows.
 */
#include "app/library/name_normalization_report.h"

#include "app/core/number_text.h"

#include <QStringList>

namespace vq {

namespace {

// The double rule goes under a report title, the single one under section headings.
const QString DOUBLE_RULE = QString(80, u'=');
const QString SINGLE_RULE = QString(80, u'-');

// Only a text of length zero is replaced; one made of blanks is shown as it stands. The
// placeholder is read as Latin-1, so it must keep to that character set.
QString or_placeholder(const QString& text, const char* placeholder) {
    return text.isEmpty() ? QString::fromLatin1(placeholder) : text;
}

// The label brings its own colon and blank. QString::number writes bare digits without grouping,
// so 12345 stays "12345".
void add_count(QStringList& lines, const char* label, int count) {
    lines << QString::fromLatin1(label) + QString::number(count);
}

void add_heading(QStringList& lines, const char* title) {
    lines << QString::fromLatin1(title) << SINGLE_RULE;
}

// `shown_in` names the report in the remainder line ("preview", "plan").
void add_issue_section(QStringList& lines, const char* title, int count,
                       const std::vector<OrganizedLibraryTargetIssueItem>& items,
                       const char* shown_in) {
    add_heading(lines, title);
    // The count can be above zero with an empty list, because the example lists are capped while
    // the counts are not. With a count of 3 and no examples, this line is followed by a remainder
    // line for all 3.
    if (items.empty())
        lines << QStringLiteral("No examples available.") << QString();
    for (const OrganizedLibraryTargetIssueItem& item : items) {
        // The plus signs bind tighter than the stream operator, so a whole concatenation becomes
        // one list entry and therefore one line of text.
        lines << u'[' + item.status + QStringLiteral("] ") + item.reason
              << QStringLiteral("TARGET: ") +
                     or_placeholder(item.target_path, "(empty target path)")
              << QStringLiteral("SOURCE: ") +
                     or_placeholder(item.source_path, "(unknown source path)")
              << QStringLiteral("ACTION: ") + or_placeholder(item.action_id, "(unknown action id)")
              << QString();
    }
    // The size is made signed so that the comparison and the subtraction below do not mix signed
    // and unsigned values.
    const qsizetype listed = static_cast<qsizetype>(items.size());
    // With a count of 12 and 5 examples listed, the line speaks of 7 more. Nothing is added when
    // the list already holds them all.
    if (count > listed)
        lines << QStringLiteral("... and %1 more not shown in this %2.")
                     .arg(format_count(count - listed), QString::fromLatin1(shown_in))
              << QString();
}

// Needs only the two counts and two example lists by these names, which lets the preview and plan
// results share it. A zero count leaves out the section, heading included.
template <class Result>
void add_issue_sections(QStringList& lines, const Result& result, const char* shown_in) {
    if (result.missing_target_count > 0)
        add_issue_section(lines, "Missing target file examples", result.missing_target_count,
                          result.missing_target_examples, shown_in);
    if (result.outside_root_count > 0)
        add_issue_section(lines, "Outside configured root examples", result.outside_root_count,
                          result.outside_root_examples, shown_in);
}

// The trailing empty line of the last block is not followed by a line feed either.
QString joined(const QStringList& lines) {
    // The closing empty entry of a section turns into a line feed at the end of the join: "a" and
    // "" give "a\n", which the loop cuts back to "a". An empty list gives an empty text.
    QString text = lines.join(u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

QString format_name_normalization_preview_report(const OrganizedLibraryNamePreviewResult& result) {
    QStringList lines{
        QStringLiteral("Organized Library name normalization and target verification preview"),
        DOUBLE_RULE};
    add_count(lines, "Copied database actions: ", result.total_copied_actions);
    // In the result this is a number; take_target_counts fills it from the size of the classified
    // list of the same name.
    add_count(lines, "Existing target files: ", result.existing_targets);
    add_count(lines, "Already normalized: ", result.unchanged_count);
    add_count(lines, "Would rename: ", result.rename_candidate_count);
    add_count(lines, "Missing target files: ", result.missing_target_count);
    add_count(lines, "Outside configured root: ", result.outside_root_count);
    add_count(lines, "Collisions needing automatic suffix handling: ", result.collision_count);
    lines << QString();
    add_issue_sections(lines, result, "preview");
    // Depends on the count alone, so the notice also appears when no examples were kept.
    if (result.collision_count > 0) {
        add_heading(lines, "Automatic collision-safe apply required");
        lines << QStringLiteral("Some normalized paths would currently collide. A later Apply step "
                                "must automatically assign safe suffixes before renaming. No user "
                                "file action is needed from this preview.")
              << QString();
    }
    // This line is the last of the report, so it needs no empty entry after it and the function
    // can return here.
    if (result.examples.empty()) {
        lines << QStringLiteral("No rename examples to show.");
        return joined(lines);
    }
    add_heading(lines, "Rename examples");
    // The old and new paths are printed as they are, without the placeholders used in the issue
    // sections.
    for (const OrganizedLibraryNamePreviewItem& item : result.examples)
        lines << u'[' + item.status + QStringLiteral("] ") + item.reason
              << QStringLiteral("OLD: ") + item.old_path << QStringLiteral("NEW: ") + item.new_path
              << QString();
    return joined(lines);
}

QString
format_name_normalization_apply_plan_report(const OrganizedLibraryRenamePlanResult& result) {
    // The title block closes with its own empty entry because of the read-only notice; in the
    // preview the counts follow the rule directly.
    QStringList lines{
        QStringLiteral("Organized Library collision-safe apply plan"), DOUBLE_RULE,
        QStringLiteral("READ-ONLY PLAN: no files were renamed and no database rows were changed."),
        QString()};
    add_count(lines, "Copied database actions: ", result.total_copied_actions);
    add_count(lines, "Existing target files: ", result.existing_targets);
    add_count(lines, "Already normalized: ", result.unchanged_count);
    add_count(lines, "Direct renames planned: ", result.direct_rename_count);
    add_count(lines, "Suffix renames planned: ", result.suffix_rename_count);
    add_count(lines, "Missing target files: ", result.missing_target_count);
    add_count(lines, "Outside configured root: ", result.outside_root_count);
    add_count(lines, "Blocked rename plans: ", result.blocked_count);
    lines << QString();
    add_issue_sections(lines, result, "plan");
    if (result.examples.empty()) {
        lines << QStringLiteral("No rename operations would be planned.");
    } else {
        add_heading(lines, "Planned rename examples");
        // Three stages of the path are shown one below the other. Source path and action id can be
        // empty, so they get the same placeholders as in the issue sections.
        for (const OrganizedLibraryRenamePlanItem& item : result.examples)
            lines << u'[' + item.status + QStringLiteral("] ") + item.reason
                  << QStringLiteral("OLD: ") + item.old_path
                  << QStringLiteral("NORMALIZED: ") + item.normalized_path
                  << QStringLiteral("PLANNED: ") + item.planned_path
                  << QStringLiteral("SOURCE: ") +
                         or_placeholder(item.source_path, "(unknown source path)")
                  << QStringLiteral("ACTION: ") +
                         or_placeholder(item.action_id, "(unknown action id)")
                  << QString();
    }
    // Follows the counts and not the example list. When both are zero, for instance because the
    // names are already normalized, there is nothing to apply and the hint is left out.
    if (result.direct_rename_count > 0 || result.suffix_rename_count > 0) {
        add_heading(lines, "Next safe step");
        lines << QStringLiteral("A later Apply action can use this plan to rename files and update "
                                "database target paths. That Apply action is not part of this "
                                "read-only planner.")
              << QString();
    }
    return joined(lines);
}

} // namespace vq
