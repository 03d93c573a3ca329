#pragma once

#include <QLatin1StringView>
#include <array>

// The schema outside the record layer: the additive migration of `files` and the fixed statements
// of the runtime tables and their indexes. The schema check parses these same texts.
namespace vq {

struct ColumnDefinition {
    QLatin1StringView name;
    // The type and constraints as written after the name in ALTER TABLE ... ADD COLUMN.
    QLatin1StringView definition;
};

// Columns that complete a `files` table created before them, added in this order when missing.
inline constexpr std::array<ColumnDefinition, 26> FILE_RUNTIME_COLUMNS{{
    {QLatin1StringView("arrangement_density"), QLatin1StringView("TEXT")},
    {QLatin1StringView("pattern_complexity"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("dominant_channel"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("overall_polyphony"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("drum_ratio"), QLatin1StringView("REAL")},
    {QLatin1StringView("melodic_channels"), QLatin1StringView("JSON")},
    {QLatin1StringView("channel_roles"), QLatin1StringView("JSON")},
    {QLatin1StringView("channel_note_counts"), QLatin1StringView("JSON")},
    {QLatin1StringView("average_velocity_per_channel"), QLatin1StringView("JSON")},
    {QLatin1StringView("detected_modes"), QLatin1StringView("JSON")},
    {QLatin1StringView("message_types"), QLatin1StringView("JSON")},
    {QLatin1StringView("average_velocity"), QLatin1StringView("REAL")},
    {QLatin1StringView("velocity_range"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("max_simultaneous_notes"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("complexity_score"), QLatin1StringView("INTEGER")},
    {QLatin1StringView("bank_selects"), QLatin1StringView("JSON")},
    {QLatin1StringView("sysex_messages"), QLatin1StringView("JSON")},
    {QLatin1StringView("yamaha_detected"), QLatin1StringView("BOOLEAN NOT NULL DEFAULT 0")},
    {QLatin1StringView("roland_detected"), QLatin1StringView("BOOLEAN NOT NULL DEFAULT 0")},
    {QLatin1StringView("korg_detected"), QLatin1StringView("BOOLEAN NOT NULL DEFAULT 0")},
    {QLatin1StringView("manufacturer_names"), QLatin1StringView("JSON")},
    {QLatin1StringView("analysis_warnings"), QLatin1StringView("JSON")},
    {QLatin1StringView("analysis_strengths"), QLatin1StringView("JSON")},
    {QLatin1StringView("parse_error"), QLatin1StringView("TEXT")},
    {QLatin1StringView("deep_analysis_status"), QLatin1StringView("TEXT")},
    {QLatin1StringView("deep_analysis_error"), QLatin1StringView("TEXT")},
}};

// CREATE TABLE IF NOT EXISTS of the sixteen runtime tables, in creation order.
extern const std::array<QLatin1StringView, 16> RUNTIME_TABLE_DDL;
// CREATE [UNIQUE] INDEX IF NOT EXISTS of the runtime indexes, run after every table exists.
extern const std::array<QLatin1StringView, 59> RUNTIME_INDEX_DDL;

} // namespace vq
