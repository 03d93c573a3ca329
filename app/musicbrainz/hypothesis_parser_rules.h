#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>

// The tables, cleaners and tests of the hypothesis parser. The cleaners are applied in fixed
// orders and are not idempotent: a second pass can remove more (a second sequence number, a
// code that a first removal uncovered), so callers keep every pass they make.
namespace vq {

// Hyphen, en dash and em dash between blanks, and a hyphen between underscores; in this order.
inline constexpr std::array<QStringView, 4> FILENAME_ARTIST_TITLE_DELIMITERS{
    QStringView(u" - "), QStringView(u" \u2013 "), QStringView(u" \u2014 "), QStringView(u"_-_")};

inline constexpr int MAX_ARTIST_LENGTH = 120;
inline constexpr int MAX_TITLE_LENGTH = 180;
inline constexpr int MAX_MIDI_TEXT_LENGTH = 140;
inline constexpr int COMPACT_HYPHEN_METADATA_TEXT_LIMIT = 12;

// Cleaners.
QString strip_known_suffix_noise(const QString& text);
QString clean_artist_or_title(const QString& text);
QString clean_lookup_candidate(const QString& text);
QString normalize_comma_artist_name(const QString& text);
QString normalize_artist_case(const QString& text);
QString strip_terminal_midi_extensions_from_stem(const QString& text);
QString strip_leading_format_noise(const QString& text);
QString strip_leading_sequence_number(const QString& text);
QString clean_title_from_filename_stem(const QString& text);
QString normalize_metadata_text_candidate(const QString& text);
QString normalize_priority_text(const QString& text);

// Tests.
bool has_embedded_midi_extension(const QString& text);
bool starts_with_reject_prefix(const QString& text);
bool is_suspicious_name(const QString& text);
bool candidate_has_letters(const QString& text);
bool is_symbolic_or_numeric_artist_candidate(const QString& text);
bool is_suspicious_artist_candidate(const QString& text);
bool candidate_has_artist_identity(const QString& text);
bool text_has_common_title_shape(const QString& text);
bool text_has_artist_shape(const QString& text);
bool is_short_or_code_like_candidate(const QString& text);
bool is_generic_folder_artist_name(const QString& text);
bool is_ignored_midi_text(const QString& text);
bool should_consider_reverse_title_artist(const QString& artist, const QString& title);
bool is_valid_candidate_pair(const QString& artist, const QString& title);

} // namespace vq
