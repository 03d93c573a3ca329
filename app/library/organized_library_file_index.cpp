/*
 * Keeps a database table in step with what a scan of the library folder found, and turns its
 * counts into status words and display texts. The indexing method upserts the scanned records as
 * active, then marks the root's other active rows as missing. The summary reads those rows back
 * for one root, and the free function at the end weighs that summary against a count of files on
 * disk. Root paths are normalized the same way for writing and reading, because the queries
 * compare root_path as plain text.
 */
#include "app/library/organized_library_file_index.h"

#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Used for the schema call only; the SQL texts spell the table name out themselves, so a rename
// has to reach both.
const QString INDEX_TABLE = u"organized_library_file_index"_s;

// A new row gets both times; a found row keeps first_seen_at, whatever its status or root.
const QString UPSERT_ROW =
    u"INSERT INTO organized_library_file_index (file_path, root_path, relative_path, filename, "
    u"artist_folder, extension, size_bytes, modified_timestamp, status, first_seen_at, "
    u"last_seen_at, missing_since) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'ACTIVE', ?9, ?9, NULL) "
    u"ON CONFLICT(file_path) DO UPDATE SET root_path = excluded.root_path, "
    u"relative_path = excluded.relative_path, filename = excluded.filename, "
    u"artist_folder = excluded.artist_folder, extension = excluded.extension, "
    u"size_bytes = excluded.size_bytes, modified_timestamp = excluded.modified_timestamp, "
    u"status = 'ACTIVE', last_seen_at = excluded.last_seen_at, missing_since = NULL"_s;

// An unknown size becomes an empty QVariant and not 0, which keeps it apart from a file that
// really has 0 bytes.
QVariant optional_value(const std::optional<qint64>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant optional_value(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// While a scan's rows are counted or written, this connection keeps a small page cache and reads
// without a memory map: a refresh rewrites every row of the root, and otherwise the whole table
// would stay resident twice (dirty pages held until the commit, and the mapped file). Spilled
// pages go to the write-ahead log as usual; the connection's own settings come back afterwards.
class LeanPageCache {
public:
    // Both settings are read in the initializer list, before the body overrides them; otherwise
    // the destructor would restore the lean values. In SQLite a negative cache_size counts KiB, so
    // -8192 allows 8 MiB, and an mmap_size of 0 turns mapping off.
    explicit LeanPageCache(Connection& connection)
        : connection_(connection),
          cache_size_(connection.query_one(u"PRAGMA cache_size"_s)->at(0).toLongLong()),
          mmap_size_(connection.query_one(u"PRAGMA mmap_size"_s)->at(0).toLongLong()) {
        connection_.exec_script(u"PRAGMA cache_size=-8192; PRAGMA mmap_size=0"_s);
    }
    ~LeanPageCache() {
        // The restore runs SQL and may throw, and an exception that leaves a destructor ends the
        // program.
        try {
            connection_.exec_script(
                u"PRAGMA cache_size=%1; PRAGMA mmap_size=%2"_s.arg(cache_size_).arg(mmap_size_));
        } catch (const std::exception&) {
            // A connection that cannot take a pragma fails its next statement anyway.
        }
    }
    // A copy would restore the settings a second time, perhaps while the first guard is still
    // needed.
    LeanPageCache(const LeanPageCache&) = delete;
    LeanPageCache& operator=(const LeanPageCache&) = delete;

private:
    Connection& connection_;
    qint64 cache_size_;
    qint64 mmap_size_;
};

QString indexed_display(qint64 active_count, const QString& rest) {
    return format_count(active_count) + rest;
}

// With 12 active and 3 missing rows the text reads "12 indexed; 3 missing".
QString missing_display(qint64 active_count, qint64 missing_count) {
    return indexed_display(active_count, u" indexed; "_s) + format_count(missing_count) +
           u" missing"_s;
}

} // namespace

QString normalize_index_root(const QString& organized_root) {
    return normalize_file_path(organized_root);
}

void OrganizedLibraryFileIndex::ensure_organized_library_index_schema() {
    ensure_runtime_table(database_, INDEX_TABLE);
}

// With rows A and B active, a scan that finds B and C refreshes B, inserts C and marks A missing:
// scanned_count and active_count are 2, missing_marked_count is 1. An empty list marks every
// active row of the root missing, so a failed scan must not be passed on as one.
OrganizedLibraryIndexResult OrganizedLibraryFileIndex::index_organized_library_files(
    const QString& organized_root, const std::vector<OrganizedLibraryFile>& records) {
    ensure_organized_library_index_schema();
    OrganizedLibraryIndexResult result;
    result.root_path = normalize_index_root(organized_root);
    result.indexed_at = utc_seconds_stamp(now_utc());
    // Declared before the session scope, so the settings change ahead of the unit of work and come
    // back only after it has ended.
    const LeanPageCache lean_cache(database_.connection());
    database_.session_scope([&](Session& session) {
        QSet<QString> seen;
        seen.reserve(static_cast<qsizetype>(records.size()));
        QSet<QString> artists;
        for (const OrganizedLibraryFile& record : records) {
            // The stripped path is both the row's key and the entry in seen. The two must be the
            // same text, or the query below would take a row just written for a missing one.
            // Records with a blank path are neither stored nor counted.
            const QString path = strip(record.file_path);
            if (path.isEmpty())
                continue;
            seen.insert(path);
            ++result.scanned_count;
            const QString artist = strip_blanks(record.artist_folder);
            if (!artist.isEmpty())
                artists.insert(artist);
            // The values follow ?1 to ?9 by position. The conflict is on file_path alone, so a
            // file stored earlier under another root moves to this one.
            session.run_positional(UPSERT_ROW,
                                   {path, result.root_path, record.relative_path, record.filename,
                                    artist, record.extension, optional_value(record.size_bytes),
                                    optional_value(record.modified_timestamp), result.indexed_at});
        }
        // Paths are collected first and updated afterwards, so that no update changes the table
        // while the query still walks it.
        QStringList gone;
        session.for_each_row(u"SELECT file_path FROM organized_library_file_index "
                             u"WHERE root_path = :root AND status = 'ACTIVE'"_s,
                             {{u"root"_s, result.root_path}}, [&](const SqlRow& row) {
                                 const QString path = row.at(0).toString();
                                 if (!seen.contains(path))
                                     gone.append(path);
                             });
        for (const QString& path : std::as_const(gone)) {
            // Rows already missing were not selected above, so missing_since keeps the time of the
            // first scan that did not find the file.
            result.missing_marked_count +=
                session.run(u"UPDATE organized_library_file_index SET status = 'MISSING', "
                            u"missing_since = COALESCE(missing_since, :now) "
                            u"WHERE file_path = :path AND status = 'ACTIVE'"_s,
                            {{u"now"_s, result.indexed_at}, {u"path"_s, path}});
        }
        result.active_count = result.scanned_count;
        result.artist_count = artists.size();
    });
    return result;
}

OrganizedLibraryIndexSummary OrganizedLibraryFileIndex::get_organized_library_index_summary(
    const std::optional<QString>& organized_root) {
    OrganizedLibraryIndexSummary summary;
    // Without a root the method returns before it touches the database, with root_path empty and
    // all counts 0.
    if (!organized_root) {
        summary.status = u"not_configured"_s;
        summary.display = u"Not configured"_s;
        return summary;
    }
    ensure_organized_library_index_schema();
    summary.root_path = normalize_index_root(*organized_root);
    database_.session_scope([&](Session& session) {
        const SqlParams root{{u"root"_s, summary.root_path}};
        // An aggregate without GROUP BY yields one row even when nothing matches, so the result is
        // read without a check; MAX is then NULL and last_indexed_at ends up empty. NULLIF turns
        // blank artist folders into NULL, which COUNT(DISTINCT) leaves out, so files directly in
        // the root add no artist.
        const auto active =
            session.fetch_one(u"SELECT COUNT(*), COUNT(DISTINCT NULLIF(TRIM(artist_folder), '')), "
                              u"MAX(last_seen_at) FROM organized_library_file_index "
                              u"WHERE root_path = :root AND status = 'ACTIVE'"_s,
                              root);
        summary.active_file_count = active->at(0).toLongLong();
        summary.artist_count = active->at(1).toLongLong();
        summary.last_indexed_at = active->at(2).toString();
        summary.missing_file_count =
            session
                .scalar(u"SELECT COUNT(*) FROM organized_library_file_index "
                        u"WHERE root_path = :root AND status = 'MISSING'"_s,
                        root)
                .toLongLong();
    });
    // Missing rows outrank active ones: 10 active and 1 missing already call for reconciliation.
    if (summary.active_file_count == 0 && summary.missing_file_count == 0) {
        summary.status = u"index_needed"_s;
        summary.display = u"Index needed"_s;
    } else if (summary.missing_file_count > 0) {
        summary.status = u"reconciliation_recommended"_s;
        summary.display = missing_display(summary.active_file_count, summary.missing_file_count);
    } else {
        summary.status = u"indexed"_s;
        summary.display = indexed_display(summary.active_file_count, u" indexed"_s);
    }
    return summary;
}

qint64 OrganizedLibraryFileIndex::get_active_file_count(const QString& organized_root) {
    ensure_organized_library_index_schema();
    const LeanPageCache lean_cache(database_.connection());
    return database_
        .session_scope([&](Session& session) {
            return session.scalar(u"SELECT COUNT(*) FROM organized_library_file_index "
                                  u"WHERE root_path = :root AND status = 'ACTIVE'"_s,
                                  {{u"root"_s, normalize_index_root(organized_root)}});
        })
        .toLongLong();
}

// With 8 files on disk, 0 active rows give index_needed, 5 give refresh_recommended and 9 give
// reconciliation_recommended; 8 give indexed unless the root also has missing rows.
std::pair<QString, QString> build_organized_library_index_display_against_physical(
    qint64 physical_file_count, const OrganizedLibraryIndexSummary& summary) {
    const qint64 active = summary.active_file_count;
    if (physical_file_count <= 0) {
        if (active > 0 || summary.missing_file_count > 0)
            return {u"reconciliation_recommended"_s,
                    indexed_display(active, u" indexed; folder now empty"_s)};
        return {u"empty"_s, u"No index needed"_s};
    }
    // This holds even when the root has missing rows, where the summary's own status is
    // reconciliation_recommended.
    if (active == 0)
        return {u"index_needed"_s, u"Index needed"_s};
    if (active < physical_file_count)
        return {u"refresh_recommended"_s,
                indexed_display(active, u" indexed; refresh recommended"_s)};
    if (active > physical_file_count)
        return {u"reconciliation_recommended"_s,
                indexed_display(active, u" indexed; reconciliation recommended"_s)};
    // The counts agree from here on, so the summary's own text is shown. It has to be filled in
    // beforehand, as a default summary has an empty display.
    if (summary.missing_file_count > 0)
        return {u"reconciliation_recommended"_s, summary.display};
    return {u"indexed"_s, summary.display};
}

} // namespace vq
