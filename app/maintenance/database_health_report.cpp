/*
 * Lays out a health summary or a repair result as plain text, collecting lines in a list and
 * joining them with line feeds. The repair report gives one line for the state before and one for
 * the state after, then a verdict, and ends with the whole health report of the later state. The
 * database is not read here; all facts come from the structures passed in.
 */
#include "app/maintenance/database_health_report.h"

#include "app/maintenance/database_health.h"

#include <QStringList>

namespace vq {

namespace {

QString rule(char16_t c) {
    return QString(80, QChar(c));
}

// An empty list adds neither title nor blank line, so a healthy summary shows no bare headings.
void add_section(QStringList& lines, const QString& title, const QStringList& items) {
    if (items.isEmpty())
        return;
    lines << QString() << title;
    for (const QString& item : items)
        lines << QStringLiteral("- ") + item;
}

// One item per table, for example "files: artist, year". QMap iterates by key, which puts the
// tables in ascending order.
QStringList missing_column_items(const DatabaseHealthSummary& summary) {
    QStringList items;
    for (auto it = summary.missing_columns.begin(); it != summary.missing_columns.end(); ++it)
        items << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return items;
}

// The healthy case has to be tested first, because going from 3 issues to 0 is also an
// improvement. From 5 to 2 gives the second text, from 5 to 5 the last. A repair error plays no
// part here; the report prints it in its own section.
QStringList verdict(const DatabaseRepairResult& result) {
    if (result.after.ok())
        return {QStringLiteral("Repair complete. The local database schema is healthy."),
                QStringLiteral(
                    "No MIDI files, Organized Library files or database records were deleted.")};
    if (result.improved())
        return {
            QStringLiteral("Repair improved the schema, but some issues remain."),
            QStringLiteral(
                "The remaining items may require a deeper migration or support-guided repair.")};
    return {QStringLiteral("Repair did not resolve the reported schema issues."),
            QStringLiteral("No data was deleted. Review the remaining issues below.")};
}

} // namespace

QString format_database_health_report(const DatabaseHealthSummary& summary) {
    // The time stamp is empty in a summary that was filled in by other means than a check, hence
    // "unknown".
    QStringList lines{QStringLiteral("Local Database Schema Check"), rule(u'='),
                      QStringLiteral("Checked at: ") + (summary.checked_at.isEmpty()
                                                            ? QStringLiteral("unknown")
                                                            : summary.checked_at),
                      QStringLiteral("Status: ") + summary.display(),
                      QStringLiteral("Action: ") + summary.action_hint()};
    // For a failed check this message is the only detail, since its lists are empty.
    if (!summary.error_message.isEmpty())
        lines << QString() << QStringLiteral("Check error:") << summary.error_message;
    add_section(lines, QStringLiteral("Missing tables:"), summary.missing_tables);
    add_section(lines, QStringLiteral("Missing columns:"), missing_column_items(summary));
    add_section(lines, QStringLiteral("Missing indexes:"), summary.missing_indexes);
    if (summary.ok())
        lines << QString() << QStringLiteral("No schema repair is needed.");
    return lines.join(u'\n');
}

QString format_database_repair_report(const DatabaseRepairResult& result) {
    QStringList lines{QStringLiteral("Local Database Schema Repair"), rule(u'='),
                      QStringLiteral("Repaired at: ") + result.repaired_at};
    lines << QString() << QStringLiteral("Before repair:")
          << QStringLiteral("- ") + result.before.display();
    lines << QString() << QStringLiteral("After repair:")
          << QStringLiteral("- ") + result.after.display();
    if (!result.repair_error.isEmpty())
        lines << QString() << QStringLiteral("Repair error:") << result.repair_error;
    lines << QString() << verdict(result);
    // The nested report names the issues that remain, which the last verdict refers to as being
    // below.
    lines << QString() << QStringLiteral("Current health report:") << rule(u'-')
          << format_database_health_report(result.after);
    return lines.join(u'\n');
}

} // namespace vq
