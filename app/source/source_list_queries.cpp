/*
 * Builds the SQL of the list pages and the file detail lookup over `files`, and runs each
 * statement in a session scope of its own. Search texts, paths and limits are bound as parameters;
 * the one part of a statement that varies is a column name taken from a fixed table. A row whose
 * deep analysis status is NULL is reported as PENDING wherever that column is selected.
 */
#include "app/source/source_list_queries.h"

#include "app/core/text_rules.h"
#include "app/database/database_manager.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Flag columns by device choice: fixed names, never built from the choice's text.
struct DeviceColumn {
    // Compared with the caller's choice letter for letter, so "xg" does not find the entry for
    // "XG".
    QStringView filter;
    QStringView column;
};
constexpr DeviceColumn DEVICE_COLUMNS[] = {
    {u"Yamaha", u"yamaha_detected"}, {u"Roland", u"roland_detected"}, {u"Korg", u"korg_detected"},
    {u"XG", u"xg_detected"},         {u"GS", u"gs_detected"},         {u"GM", u"gm_detected"},
};

// The alias keeps the plain column name, so readers of a row need not know that a NULL was
// replaced.
const QString DEEP_STATUS_OR_PENDING =
    u"COALESCE(deep_analysis_status, 'PENDING') AS deep_analysis_status"_s;

SqlRows read_rows(DatabaseManager& database, const QString& sql, const SqlParams& params) {
    return database.session_scope([&](Session& session) { return session.execute(sql, params); });
}

} // namespace

// An empty or blank text becomes "%%", which matches every row with a file name, so the page then
// shows the first `limit` names. With text, " waltz " becomes "%waltz%" and finds it anywhere in
// the name. SQLite takes a negative limit as no limit at all.
SqlRows search_files(DatabaseManager& database, const QString& search_text, int limit) {
    // The text goes into the pattern as it stands: a percent sign or low line in it is a
    // wildcard, as the search has always matched. ORDER BY and the LIKE test on the indexed
    // column let SQLite walk the filename index in order and stop at the limit.
    const QString pattern = u'%' + strip(search_text) + u'%';
    const QString sql = u"SELECT id, filename, file_path, file_size_bytes, enrichment_status, "_s +
                        DEEP_STATUS_OR_PENDING +
                        u", quality_score, arrangement_density, yamaha_detected, roland_detected, "
                        u"korg_detected, xg_detected, gs_detected, gm_detected FROM files "
                        u"WHERE filename LIKE :pattern ORDER BY filename LIMIT :limit"_s;
    return read_rows(database, sql, {{u"pattern"_s, pattern}, {u"limit"_s, limit}});
}

SqlRows get_hardware_files(DatabaseManager& database, const QString& device_filter, int limit) {
    const auto* device =
        std::find_if(std::begin(DEVICE_COLUMNS), std::end(DEVICE_COLUMNS),
                     [&](const DeviceColumn& d) { return d.filter == device_filter; });
    // "GM" gives " WHERE gm_detected = 1", which also leaves out rows where the flag is NULL. An
    // unmatched choice leaves the clause empty and lists the whole table up to the limit.
    const QString where = device == std::end(DEVICE_COLUMNS)
                              ? QString()
                              : u" WHERE "_s + device->column.toString() + u" = 1"_s;
    const QString sql = u"SELECT id, filename, file_path, manufacturer_names, detected_modes, "
                        u"quality_score, arrangement_density, "_s +
                        DEEP_STATUS_OR_PENDING + u" FROM files"_s + where +
                        u" ORDER BY filename LIMIT :limit"_s;
    return read_rows(database, sql, {{u"limit"_s, limit}});
}

// The status is compared without COALESCE: a NULL never equals 'FAILED', so files not yet analysed
// stay out of this list.
SqlRows get_deep_failed_files(DatabaseManager& database, int limit) {
    return read_rows(database,
                     u"SELECT id, filename, file_path, deep_analysis_error FROM files "
                     u"WHERE deep_analysis_status = 'FAILED' ORDER BY filename LIMIT :limit"_s,
                     {{u"limit"_s, limit}});
}

std::optional<SqlRow> get_file_detail_by_path(DatabaseManager& database, const QString& file_path) {
    // The review count is a subquery and not a join, because a join would repeat the file once for
    // each of its review records. A file with two ACTIVE records gives 2, one with none gives 0,
    // so the column is a number to test against zero and not a plain flag.
    static const QString sql =
        u"SELECT f.id, f.filename, f.file_path, f.extension, f.file_size_bytes, f.file_hash, "
        u"f.enrichment_status, COALESCE(f.deep_analysis_status, 'PENDING') AS "
        u"deep_analysis_status, f.deep_analysis_error, f.parse_error, f.midi_type, "
        u"f.track_count, f.ticks_per_beat, f.total_notes, f.has_drums, f.tempo_bpm, "
        u"f.time_signatures, f.key_signatures, f.track_names, f.instruments, f.channels, "
        u"f.track_metadata, f.sysex_count, f.sysex_manufacturers, f.control_change_usage, "
        u"f.program_changes, f.pitch_bend_used, f.aftertouch_used, f.lyrics_detected, "
        u"f.karaoke_detected, f.xg_detected, f.gs_detected, f.gm_detected, "
        u"f.single_track_detected, f.normalization_candidate, f.quality_score, "
        u"f.corruption_score, f.likely_artist, f.likely_title, f.archive_category, "
        u"f.arrangement_density, f.pattern_complexity, f.dominant_channel, "
        u"f.overall_polyphony, f.drum_ratio, f.melodic_channels, f.channel_roles, "
        u"f.channel_note_counts, f.average_velocity_per_channel, f.detected_modes, "
        u"f.message_types, f.average_velocity, f.velocity_range, f.max_simultaneous_notes, "
        u"f.complexity_score, f.bank_selects, f.sysex_messages, f.yamaha_detected, "
        u"f.roland_detected, f.korg_detected, f.manufacturer_names, f.analysis_warnings, "
        u"f.analysis_strengths, f.created_at, f.updated_at, (SELECT COUNT(*) FROM "
        u"review_queue_records r WHERE r.file_id = f.id AND r.status = 'ACTIVE') AS "
        u"is_in_review_queue FROM files f WHERE f.file_path = :path LIMIT 1"_s;
    return database.session_scope([&](Session& session) {
        return session.fetch_one(sql, {{u"path"_s, file_path}});
    });
}

} // namespace vq
