/*
 * Reads the cached genre lists into a hash from file key to genres. Each row's JSON text passes
 * through decoding and then normalization, so a list in the hash has no blank or case-folded
 * duplicate entries. Unreadable JSON counts as no genres, and one bad row does not stop the read.
 */
#include "app/library/organized_library_genre_map.h"

#include "app/core/json_text.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/database/database_manager.h"
#include "app/database/runtime_table_schema.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vq {

QStringList normalize_genres(const QStringList& genres) {
    QStringList normalized;
    QSet<QString> seen;
    // " Rock", "", "rock", "Jazz" gives "Rock", "Jazz": the folded text is only compared, while
    // the trimmed original is kept.
    for (const QString& genre : genres) {
        const QString text = strip(genre);
        if (text.isEmpty())
            continue;
        const QString folded = case_fold(text);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        normalized.append(text);
    }
    return normalized;
}

QStringList decode_genres_json(const std::optional<QString>& stored) {
    if (!stored || strip(*stored).isEmpty())
        return {};
    Json parsed;
    try {
        parsed = parse_json(stored->toUtf8());
    } catch (const std::exception&) {
        return {};
    }
    QStringList items;
    if (parsed.is_array()) {
        for (const Json& item : parsed)
            items.append(json_value_text(item));
    } else if (!parsed.is_null()) {
        items.append(json_value_text(parsed));
    }
    return normalize_genres(items);
}

QHash<QString, QStringList> read_organized_library_genre_map(DatabaseManager& database) {
    ensure_runtime_table(database, u"organized_library_genre_cache"_s);
    QHash<QString, QStringList> genre_map;
    database.session_scope([&](Session& session) {
        session.for_each_row(
            u"SELECT file_path, genres_json FROM organized_library_genre_cache ORDER BY file_path"_s,
            {}, [&](const SqlRow& row) {
                const QString raw_key = strip_blanks(row.at(0).toString());
                if (raw_key.isEmpty())
                    return;
                const QString key = strip_blanks(normalize_file_path(raw_key));
                const QVariant stored = row.at(1);
                QStringList genres = decode_genres_json(
                    stored.isNull() ? std::nullopt : std::optional<QString>(stored.toString()));
                // A row without genres adds no key. If two stored paths normalize to the same key,
                // the later one in file_path order replaces the earlier.
                if (!genres.isEmpty())
                    genre_map.insert(key, std::move(genres));
            });
    });
    return genre_map;
}

} // namespace vq
