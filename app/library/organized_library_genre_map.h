#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The read side of organized_library_genre_cache: each cached file key with its genre list.
namespace vq {

class DatabaseManager;

// Items trimmed, empty ones left out, and an item whose case-folded text equals an earlier
// one's left out (the first spelling and the order stay).
QStringList normalize_genres(const QStringList& genres);
// A stored genres_json read back and normalized; null, empty or invalid JSON give no genres.
QStringList decode_genres_json(const std::optional<QString>& stored);

// Every cached file key whose list is not empty, read row by row. Throws database errors.
QHash<QString, QStringList> read_organized_library_genre_map(DatabaseManager& database);

} // namespace vq
