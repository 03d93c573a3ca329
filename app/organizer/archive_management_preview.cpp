/*
 * Reports how the archive folder, the ARCHIVED records and the indexed files table agree, without
 * changing any file or record. The folder is listed first, then each record is checked against the
 * disk, and finally the indexed rows whose path was archived are judged by the newest record of
 * that path. That last step depends on the map the record walk returns. Counts cover everything
 * found, while the example lists stop at the given maximum.
 */
#include "app/organizer/archive_management_preview.h"

#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"
#include "app/organizer/archive_files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

constexpr QLatin1StringView SOURCE_ARCHIVE_TABLE{"library_organizer_source_archive_actions"};

// Placeholders that stand in for a blank path in the examples, so that a pair always shows two
// sides.
const QString SOURCE_PATH_MISSING = u"(source path missing)"_s;
const QString ARCHIVE_PATH_MISSING = u"(archive path missing)"_s;

// Newest first, so that the first record met for a source path is its newest.
const QString ARCHIVED_RECORDS =
    u"SELECT source_path, archive_path FROM library_organizer_source_archive_actions "_s
    u"WHERE status = 'ARCHIVED' ORDER BY archived_at DESC, source_path COLLATE NOCASE"_s;

// The files columns that may hold the indexed path, in order of preference. Only these fixed
// names are ever placed into the statements below.
const QStringList INDEXED_PATH_COLUMNS{u"file_path"_s, u"path"_s, u"full_path"_s, u"source_path"_s};
const QString ARCHIVED_SOURCES =
    u"(SELECT source_path FROM library_organizer_source_archive_actions "_s
    u"WHERE status = 'ARCHIVED')"_s;

// The empty test comes first, so a blank path counts as no file and is never expanded or looked
// up.
bool names_regular_file(const QString& text) {
    return !text.isEmpty() && is_existing_regular_file(expand_user(text));
}

QString pair_text(const QString& source, const QString& archive_path) {
    return source + u" -> "_s + (archive_path.isEmpty() ? ARCHIVE_PATH_MISSING : archive_path);
}

// Only the examples are capped; callers raise their counts separately. A maximum of 0 leaves the
// list empty.
void add_example(QStringList& list, const QString& text, int max_examples) {
    if (list.size() < max_examples)
        list << text;
}

// Keeps the first appearance of each trimmed text in input order. The texts "b", " b", "" and "a"
// with a maximum of 2 give "b" and "a".
template <class Texts> QStringList distinct_examples(const Texts& texts, int max_examples) {
    QStringList examples;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (examples.size() >= max_examples)
            break;
        const QString trimmed = strip(text);
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        examples << trimmed;
    }
    return examples;
}

struct RecordWalk {
    // The archive path of the newest record of each source path text.
    QHash<QString, QString> newest_archive_path;
};

// Puts each record into exactly one of three counts: no archive path, archive file present, or
// archive file missing. On the way it collects the newest archive path of each source for
// judge_indexed_rows.
RecordWalk walk_archived_records(const SqlRows& records, int max_examples,
                                 ArchiveManagementPreviewResult& result) {
    RecordWalk walk;
    for (const SqlRow& record : records) {
        const QString source = strip(record[u"source_path"_s].toString());
        const QString archive_path = strip(record[u"archive_path"_s].toString());
        // Relies on the newest-first order of ARCHIVED_RECORDS: later, older records must not
        // replace the entry. A newest record with a blank archive path is kept as well, so an
        // older path does not take its place.
        if (!walk.newest_archive_path.contains(source))
            walk.newest_archive_path.insert(source, archive_path);
        // Counted per record, not per file: a source that is back on disk and has two ARCHIVED
        // records adds 2.
        if (names_regular_file(source))
            ++result.original_source_still_exists_count;
        const QString source_text = source.isEmpty() ? SOURCE_PATH_MISSING : source;
        if (archive_path.isEmpty()) {
            ++result.archived_actions_without_archive_path_count;
            // With no archive path to show, the source path is the example; the missing-file case
            // further down shows the archive path instead.
            add_example(result.missing_archive_examples, source_text, max_examples);
            add_example(result.cleanup_missing_archive_action_examples, pair_text(source_text, {}),
                        max_examples);
            continue;
        }
        if (names_regular_file(archive_path)) {
            ++result.archived_actions_with_existing_file_count;
            continue;
        }
        ++result.archived_actions_with_missing_file_count;
        add_example(result.missing_archive_examples, archive_path, max_examples);
        add_example(result.cleanup_missing_archive_action_examples,
                    pair_text(source_text, archive_path), max_examples);
    }
    return walk;
}

// A files table whose column list cannot be read has no indexed column.
std::optional<QString> indexed_path_column(DatabaseManager& database) {
    try {
        const SqlRows columns = database.session_scope(
            [](Session& session) { return session.execute(u"PRAGMA table_info(files)"_s); });
        QSet<QString> names;
        for (const SqlRow& column : columns)
            names.insert(column[u"name"_s].toString());
        // The candidate list sets the preference, not the table's column order: a table with both
        // source_path and path yields path.
        for (const QString& candidate : INDEXED_PATH_COLUMNS)
            if (names.contains(candidate))
                return candidate;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Sorts the indexed rows of archived sources into two groups, by whether the newest record's
// archive file exists.
void judge_indexed_rows(DatabaseManager& database, const QString& column, const RecordWalk& walk,
                        int max_examples, ArchiveManagementPreviewResult& result) {
    const QString matching = u" FROM files WHERE %1 IN "_s.arg(column) + ARCHIVED_SOURCES;
    // The count and the rows are read in one session. The count comes from SQL and includes rows
    // with a blank path, which the loop passes over, so the two groups together can be smaller
    // than it.
    const auto [count, values] = database.session_scope([&](Session& session) {
        return std::pair(session.scalar(u"SELECT count(*)"_s + matching).toLongLong(),
                         session.execute(u"SELECT %1 AS indexed_path"_s.arg(column) + matching +
                                         u" ORDER BY %1 COLLATE NOCASE"_s.arg(column)));
    });
    result.indexed_rows_pointing_to_archived_sources_count = count;

    QStringList indexed, safe, blocked;
    for (const SqlRow& row : values) {
        const QString value = strip(row[u"indexed_path"_s].toString());
        if (value.isEmpty())
            continue;
        indexed << value;
        const auto record = walk.newest_archive_path.constFind(value);
        // The records were read in an earlier session, so a source archived since then can match
        // the query and still be absent from the map. Such a row goes to the blocked group.
        if (record == walk.newest_archive_path.cend()) {
            ++result.cleanup_blocked_indexed_rows_count;
            // Only the newest record decides. If its archive file is missing, the row is blocked
            // even when an older record's file still exists; a blank archive path blocks it too.
            blocked << pair_text(value, {});
        } else if (names_regular_file(*record)) {
            ++result.cleanup_safe_indexed_rows_count;
            safe << pair_text(value, *record);
        } else {
            ++result.cleanup_blocked_indexed_rows_count;
            blocked << pair_text(value, *record);
        }
    }
    // Repeated values are dropped here but not from the counts: two rows with the same path count
    // as 2 and give one example.
    result.indexed_source_examples = distinct_examples(indexed, max_examples);
    result.cleanup_safe_indexed_row_examples = distinct_examples(safe, max_examples);
    result.cleanup_blocked_indexed_row_examples = distinct_examples(blocked, max_examples);
}

} // namespace

ArchiveManagementPreviewResult preview_archive_management(DatabaseManager& database,
                                                          const QString& archive_root,
                                                          int max_examples) {
    ArchiveManagementPreviewResult result;
    result.archive_root = strip(archive_root);
    result.archive_root_configured = !result.archive_root.isEmpty();
    // The expanded path is used for disk access only; the result keeps the trimmed text as
    // configured.
    const QString folder = expand_user(result.archive_root);
    result.archive_root_exists = result.archive_root_configured && QFileInfo(folder).isDir();

    std::vector<QString> full_paths;
    // Without a usable folder the file counts stay 0, but the records and indexed rows below are
    // still examined.
    if (result.archive_root_exists) {
        for (const MidiArchiveFileRecord& file : list_midi_archive_files(folder, {})) {
            full_paths.push_back(file.full_path);
            result.archive_total_size_bytes += file.size_bytes;
        }
    }
    result.archive_file_count = static_cast<std::int64_t>(full_paths.size());
    result.cleanup_present_archive_files_count = result.archive_file_count;
    // The listing is sorted by lower-case path, so these are the first files in that order.
    result.cleanup_present_archive_file_examples = distinct_examples(full_paths, max_examples);

    // Has to come before both the record query and the indexed-row query, as each of them selects
    // from this table.
    ensure_runtime_table(database, SOURCE_ARCHIVE_TABLE);
    const SqlRows records =
        database.session_scope([](Session& session) { return session.execute(ARCHIVED_RECORDS); });
    result.archived_action_count = static_cast<std::int64_t>(records.size());
    const RecordWalk walk = walk_archived_records(records, max_examples, result);
    // Adds two of the three groups of the walk, so this sum and the records with an existing file
    // together make up archived_action_count.
    result.cleanup_missing_archive_action_records_count =
        result.archived_actions_with_missing_file_count +
        result.archived_actions_without_archive_path_count;

    // Without a known path column the indexed-row fields keep their initial values.
    if (const auto column = indexed_path_column(database)) {
        result.indexed_source_path_column = *column;
        judge_indexed_rows(database, *column, walk, max_examples, result);
    }
    return result;
}

} // namespace vq
