#pragma once

#include "app/database/sql.h"

#include <QString>
#include <QStringList>

// The one normalizer of path texts typed by the user, stored in the settings or in database
// rows; the resolver of the folder a text means; the SQL filter of rows at or below a folder.
namespace vq {

// The folder a path text was found to mean.
struct ResolvedDirectoryPath {
    QString raw_text;        // the cleaned input
    QString normalized_text; // normalized text of the folder found, else of the input
    QString path;            // the folder found, else the input's preferred reading, "~" expanded
    bool exists = false;
    bool is_directory = false;
    QStringList tried_texts; // the variants tried, in order

    bool is_valid_directory() const { return exists && is_directory; }
};

// Trimmed; one pair of matching surrounding quotes (" or ') removed and the rest trimmed again.
QString clean_user_path_text(const QString& value);
// Cleaned, then per platform: on Windows slashes become backslashes, runs of them collapse (a
// leading network pair stays), trailing ones go except in a bare drive root ("C:\"); elsewhere
// only trailing slashes go. Never expands "~", changes case or resolves "." and "..".
QString normalize_user_path_text(const QString& value);
// The distinct, non-empty readings of a text with either separator style.
QStringList path_text_variants(const QString& value);
// The first variant that names an existing folder ("~" expanded), else the preferred reading.
// An empty text names no folder.
ResolvedDirectoryPath resolve_directory_path(const QString& value);

// Named parameters for sqlite_source_path_filter_sql; a null or empty folder matches every row.
SqlParams sqlite_source_path_filter_params(const QString& source_root);
// A parenthesised condition, true when `column_name` lies at or below the folder in any separator
// style. `column_name` must be a plain or table-qualified identifier (ValueError otherwise).
QString sqlite_source_path_filter_sql(const QString& column_name);
// One statement whose single value is the number of rows of `table_name` that the filter selects
// on `column_name`, executed with the same parameters; its cost grows with the rows outside the
// folder, not with those below it. Plain identifiers only (ValueError otherwise).
QString sqlite_source_path_count_sql(const QString& table_name, const QString& column_name);

} // namespace vq
