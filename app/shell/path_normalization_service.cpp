#include "app/shell/path_normalization_service.h"

#include "app/core/errors.h"
#include "app/core/path_text.h"
#include "app/core/platform.h"
#include "app/core/text_rules.h"
#include "app/database/sql_like.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vq {

namespace {

constexpr QChar SLASH = u'/';
constexpr QChar BACKSLASH = u'\\';
constexpr int FILTER_VARIANT_COUNT = 4;

// Fills unused folder variants; the leading NUL keeps it from equalling any stored path.
const QString& filter_padding() {
    static const QString padding = QChar(0) + QStringLiteral("__unused_path_variant__");
    return padding;
}

bool is_quote(QChar c) {
    return c == u'"' || c == u'\'';
}

QString without_trailing(QString text, QChar separator) {
    while (text.endsWith(separator))
        text.chop(1);
    return text;
}

QString without_trailing_separators(QString text) {
    while (text.endsWith(SLASH) || text.endsWith(BACKSLASH))
        text.chop(1);
    return text;
}

QString with_slashes(QString text) {
    return text.replace(BACKSLASH, SLASH);
}

QString with_backslashes(QString text) {
    return text.replace(SLASH, BACKSLASH);
}

QString collapse_backslash_runs(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == BACKSLASH && out.endsWith(BACKSLASH))
            continue;
        out += c;
    }
    return out;
}

QString normalize_windows_path_text(const QString& cleaned) {
    const QString text = with_backslashes(cleaned);
    const QString network_prefix = QStringLiteral("\\\\");
    if (text.startsWith(network_prefix))
        return network_prefix +
               without_trailing(collapse_backslash_runs(text.mid(network_prefix.size())),
                                BACKSLASH);
    const QString collapsed = collapse_backslash_runs(text);
    const bool bare_drive_root =
        code_point_length(collapsed) == 3 && collapsed.endsWith(QStringLiteral(":\\"));
    return bare_drive_root ? collapsed : without_trailing(collapsed, BACKSLASH);
}

void append_distinct(QStringList& list, const QString& text) {
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

// The path a text names on this platform: POSIX texts in their written form.
QString file_system_path(const QString& text) {
    return current_platform() == Platform::Windows ? text : path_text_form(text);
}

QString below_pattern(const QString& folder, QChar separator) {
    return like_literal(folder) + separator + u'%';
}

void require_column_name(const QString& column_name) {
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!identifier.match(column_name).hasMatch())
        raise_error("ValueError", QStringLiteral("not a column name: %1").arg(column_name));
}

void require_table_name(const QString& table_name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table_name).hasMatch())
        raise_error("ValueError", QStringLiteral("not a table name: %1").arg(table_name));
}

} // namespace

QString clean_user_path_text(const QString& value) {
    QString text = strip(value);
    if (text.size() >= 2 && is_quote(text.front()) && text.back() == text.front())
        text = strip(text.mid(1, text.size() - 2));
    return text;
}

QString normalize_user_path_text(const QString& value) {
    const QString cleaned = clean_user_path_text(value);
    if (cleaned.isEmpty())
        return {};
    if (current_platform() == Platform::Windows)
        return normalize_windows_path_text(cleaned);
    return without_trailing(cleaned, SLASH);
}

QStringList path_text_variants(const QString& value) {
    const QString text = clean_user_path_text(value);
    if (text.isEmpty())
        return {};
    const QString normalized = normalize_user_path_text(text);
    QStringList variants;
    for (const QString& candidate : {text, normalized, with_slashes(text), with_backslashes(text),
                                     with_slashes(normalized), with_backslashes(normalized)})
        append_distinct(variants, clean_user_path_text(candidate));
    return variants;
}

ResolvedDirectoryPath resolve_directory_path(const QString& value) {
    ResolvedDirectoryPath result;
    result.raw_text = clean_user_path_text(value);
    result.normalized_text = normalize_user_path_text(result.raw_text);
    result.tried_texts = path_text_variants(result.raw_text);
    // An empty text would read as the working folder; it names no folder at all.
    if (result.raw_text.isEmpty())
        return result;

    for (const QString& variant : result.tried_texts) {
        const QString candidate = file_system_path(expand_user(variant));
        if (QFileInfo(candidate).isDir()) {
            result.path = candidate;
            result.normalized_text = normalize_user_path_text(candidate);
            result.exists = true;
            result.is_directory = true;
            return result;
        }
    }

    const QString preferred =
        result.normalized_text.isEmpty() ? result.raw_text : result.normalized_text;
    result.path = file_system_path(expand_user(preferred));
    const QFileInfo info(result.path);
    result.exists = info.exists();
    result.is_directory = info.isDir();
    return result;
}

SqlParams sqlite_source_path_filter_params(const QString& source_root) {
    QStringList trimmed;
    for (const QString& variant : path_text_variants(source_root))
        append_distinct(trimmed, without_trailing_separators(variant));

    QStringList folders = trimmed;
    for (const QString& text : trimmed)
        append_distinct(folders, without_trailing(with_slashes(text), SLASH));
    for (const QString& text : trimmed)
        append_distinct(folders, without_trailing(with_backslashes(text), BACKSLASH));
    while (folders.size() < FILTER_VARIANT_COUNT)
        folders.append(filter_padding());

    const QString slash_1 = with_slashes(folders[0]);
    const QString slash_2 = with_slashes(folders[1]);
    return SqlParams{
        {QStringLiteral("source_root_empty"), trimmed.isEmpty() ? 1 : 0},
        {QStringLiteral("source_root_1"), folders[0]},
        {QStringLiteral("source_root_2"), folders[1]},
        {QStringLiteral("source_root_3"), folders[2]},
        {QStringLiteral("source_root_4"), folders[3]},
        {QStringLiteral("source_root_prefix_1"), below_pattern(folders[0], SLASH)},
        {QStringLiteral("source_root_prefix_2"), below_pattern(folders[1], SLASH)},
        {QStringLiteral("source_root_prefix_3"), below_pattern(folders[2], BACKSLASH)},
        {QStringLiteral("source_root_prefix_4"), below_pattern(folders[3], BACKSLASH)},
        {QStringLiteral("source_root_slash_1"), slash_1},
        {QStringLiteral("source_root_slash_2"), slash_2},
        {QStringLiteral("source_root_slash_prefix_1"), below_pattern(slash_1, SLASH)},
        {QStringLiteral("source_root_slash_prefix_2"), below_pattern(slash_2, SLASH)},
        {QStringLiteral("backslash_char"), QString(BACKSLASH)},
    };
}

QString sqlite_source_path_filter_sql(const QString& column_name) {
    require_column_name(column_name);

    // Rows written below the first variant in its own spelling with either separator (the
    // ingest's normalized paths) match by two comparisons with the path text: '0' follows '/'
    // and ']' the backslash. Any other row that can match lies between the lowest and the
    // highest spelling of the variants (ASCII letters in upper or lower case, slashes or
    // backslashes); only rows in that range meet the full test below, and every other row costs
    // a few comparisons.
    //
    // The full test: the LIKE patterns escape '%' and '_' of the folder text, so only rows below
    // it match. SQLite reads a LIKE pattern up to its first NUL, which would turn the padding
    // into a pattern that matches the empty text: hence the LIKE tests skip empty values.
    const QString slashed = QStringLiteral("REPLACE(%1, :backslash_char, '/')").arg(column_name);
    QStringList lowest;
    QStringList beyond_highest;
    for (int i = 1; i <= FILTER_VARIANT_COUNT; ++i) {
        // The padding (leading NUL) stands aside: the first variant takes its place.
        const QString variant = QStringLiteral("REPLACE(IIF(:source_root_%1 < CHAR(1), "
                                               ":source_root_1, :source_root_%1), "
                                               ":backslash_char, '/')")
                                    .arg(i);
        lowest.append(QStringLiteral("UPPER(%1)").arg(variant));
        // ']' follows the backslash.
        beyond_highest.append(
            QStringLiteral("REPLACE(LOWER(%1), '/', :backslash_char) || ']'").arg(variant));
    }
    return QStringLiteral("(:source_root_empty = 1"
                          " OR (%1 >= :source_root_1 || '/' AND %1 < :source_root_1 || '0')"
                          " OR (%1 >= :source_root_1 || :backslash_char"
                          " AND %1 < :source_root_1 || ']')"
                          " OR (%1 >= MIN(%4) AND %1 < MAX(%5) AND ("
                          "%1 IN (:source_root_1, :source_root_2, :source_root_3, :source_root_4)"
                          " OR %2 IN (:source_root_slash_1, :source_root_slash_2)"
                          " OR (%1 <> '' AND ("
                          "%1 LIKE :source_root_prefix_1 ESCAPE '%3'"
                          " OR %1 LIKE :source_root_prefix_2 ESCAPE '%3'"
                          " OR %1 LIKE :source_root_prefix_3 ESCAPE '%3'"
                          " OR %1 LIKE :source_root_prefix_4 ESCAPE '%3'"
                          " OR %2 LIKE :source_root_slash_prefix_1 ESCAPE '%3'"
                          " OR %2 LIKE :source_root_slash_prefix_2 ESCAPE '%3')))))")
        .arg(column_name, slashed, QString(LIKE_ESCAPE), lowest.join(QStringLiteral(", ")),
             beyond_highest.join(QStringLiteral(", ")));
}

QString sqlite_source_path_count_sql(const QString& table_name, const QString& column_name) {
    require_table_name(table_name);
    require_column_name(column_name);
    // Every row in the two ranges below the first variant matches, so the rows there are the
    // rows of the table (a count SQLite takes from the b-tree pages) less those outside them;
    // only the rows outside are read one by one. A row without a path matches only when there
    // is no folder.
    const QString outside[] = {
        QStringLiteral("%1 < :source_root_1 || '/'"),
        QStringLiteral("%1 >= :source_root_1 || '0' AND %1 < :source_root_1 || :backslash_char"),
        QStringLiteral("%1 >= :source_root_1 || ']'"),
    };
    const QString filter = sqlite_source_path_filter_sql(column_name);
    auto count = [&](const QString& condition) {
        return QStringLiteral("(SELECT count(*) FROM %1 WHERE %2)").arg(table_name, condition);
    };
    QString below_folder = QStringLiteral("(SELECT count(*) FROM %1) - %2")
                               .arg(table_name, count(column_name + QStringLiteral(" IS NULL")));
    for (const QString& region : outside) {
        const QString condition = region.arg(column_name);
        below_folder +=
            QStringLiteral(" - %1 + %2")
                .arg(count(condition), count(condition + QStringLiteral(" AND ") + filter));
    }
    return QStringLiteral(
               "SELECT CASE WHEN :source_root_empty = 1 THEN (SELECT count(*) FROM %1) ELSE %2 END")
        .arg(table_name, below_folder);
}

} // namespace vq
