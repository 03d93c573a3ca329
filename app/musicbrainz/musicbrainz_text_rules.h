#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text forms and compare keys of MusicBrainz lookups. The compare keys are also the keys of the
// lookup caches and of the genre cache, so they must never change for texts already stored.
namespace vq {

// Every run of white space becomes one blank; trimmed.
QString normalize_spaces(const QString& text);
// Blanks, full stops, hyphens and underscores removed from both ends.
QString strip_edge_punctuation(const QString& text);

// Letters here are A-Z, a-z and U+00C0-U+00FF. When the text has a letter, none of its letters
// is lower case and it is longer than 3 characters: every letter that begins a run of letters in
// upper case, every other letter in lower case. Otherwise the text unchanged.
QString title_case_if_all_capitals(const QString& text);

// Spaces normalized, underscores as blanks.
QString normalize_artist_for_lookup(const QString& text);
// Lower case, "&" as "and", only a-z, 0-9 and U+00E0-U+00FF kept, a leading "the" dropped from
// keys longer than 5 characters. Names written only in other scripts have an empty key.
QString normalize_artist_for_compare(const QString& text);
// The sequence-matcher ratio of the two artist compare keys (1.0 for two empty keys).
double similarity_ratio(const QString& left, const QString& right);

// Spaces normalized, a trailing "[digits]" removed, blanks, ".", "-" and "_" stripped at the ends.
QString normalize_recording_title_for_lookup(const QString& text);
// Lower case, "&" as " and ", every run of other characters than a-z and 0-9 as one blank.
QString normalize_recording_title_for_compare(const QString& text);
// "<artist id or artist compare key>::<title compare key>".
QString build_recording_lookup_key(const QString& artist_name, const QString& title,
                                   const std::optional<QString>& musicbrainz_artist_id = {});

// A blank at every boundary between a digit and a letter (either order), spaces normalized.
QString split_digit_letter_boundaries(const QString& text);
// The usual written form of a performer's name written run together, else the text unchanged.
QString split_known_compact_artist_names(const QString& text);
// The texts sent as artist searches, in order: at most six, distinct, none empty.
QStringList generate_artist_query_variants(const QString& artist_name);

} // namespace vq
