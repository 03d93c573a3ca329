/*
 * Declares the columns of the seven core tables and keeps each finished table for the life of the
 * program. A table is assembled on the first call of its type's table() and handed out by
 * reference afterwards; record_tables() lists the same objects by address. Columns stand in the
 * order in which they are listed or pushed. The foreign keys point to an id column that these
 * lists do not contain.
 */
#include "app/database/core_records.h"

#include "app/database/enrichment_status.h"

#include <initializer_list>

namespace vq {

namespace {

using namespace sql_type;

// Appends one field of the same shape per name, in the order given.
void add_each(std::vector<RecordColumn>& fields, std::initializer_list<const char*> names,
              const RecordColumn& shape) {
    // Callers pass a shape with an empty name, such as field({}, JSON), and each name here
    // replaces it.
    for (const char* name : names) {
        // A fresh copy per name leaves the shape unchanged for the next one, since the column is
        // moved away below.
        RecordColumn column = shape;
        column.name = QLatin1StringView(name);
        fields.push_back(std::move(column));
    }
}

// A required boolean with its default. It is returned by value, so a caller can chain further
// settings, as in flag(name, true).index(), or pass it to add_each as a shape.
RecordColumn flag(const QString& name, bool insert_default) {
    return field(name, BOOLEAN).required().defaults_to(insert_default);
}

// completed_at is the one optional column, so a session can be stored before it has an end time. A
// new row takes RUNNING and a count of 0 unless the writer gives other values.
RecordTable make_scan_sessions() {
    return RecordTable(
        QStringLiteral("scan_sessions"),
        {
            field(QStringLiteral("started_at"), DATETIME).required(),
            field(QStringLiteral("completed_at"), DATETIME),
            field(QStringLiteral("status"), varchar(32))
                .required()
                .defaults_to(QStringLiteral("RUNNING")),
            field(QStringLiteral("scanned_files_count"), INTEGER).required().defaults_to(0),
        });
}

// Runs of one shape are added in several separate calls because the pushes set the column order:
// merging the JSON groups, for example, would move their columns.
RecordTable make_files() {
    std::vector<RecordColumn> fields;
    fields.push_back(field(QStringLiteral("filename"), varchar(512)).required().index());
    // One row per path. file_hash has a plain index instead, so the same content at two paths
    // gives two rows with equal hashes, which a duplicate record can then link.
    fields.push_back(field(QStringLiteral("file_path"), varchar(4096)).required().unique_index());
    fields.push_back(field(QStringLiteral("extension"), varchar(16)).required().index());
    // Pairs with the 64-bit size in FileRecord; a file above 2,147,483,647 bytes would not fit a
    // signed 32-bit number.
    fields.push_back(field(QStringLiteral("file_size_bytes"), BIGINT).required());
    fields.push_back(field(QStringLiteral("file_hash"), varchar(128)).required().index());
    // Every file row names the session it came from, so the session row has to be written first.
    fields.push_back(field(QStringLiteral("scan_session_id"), varchar(36))
                         .required()
                         .references(QStringLiteral("scan_sessions"), QStringLiteral("id"))
                         .index());
    // Not required, so a row can be stored before these are known, and null stays distinct from a
    // real count of 0.
    add_each(fields, {"midi_type", "track_count", "ticks_per_beat", "total_notes"},
             field({}, INTEGER));
    // Unlike the optional counts, a flag starts as false. The column alone cannot tell "looked for
    // and not found" from "not set yet".
    fields.push_back(flag(QStringLiteral("has_drums"), false));
    // Each of these holds a structured value in a single column, so a file needs no child tables
    // for its lists.
    add_each(fields,
             {"tempo_bpm", "time_signatures", "key_signatures", "track_names", "instruments",
              "channels", "track_metadata"},
             field({}, JSON));
    fields.push_back(field(QStringLiteral("sysex_count"), INTEGER));
    add_each(fields, {"sysex_manufacturers", "control_change_usage", "program_changes"},
             field({}, JSON));
    add_each(fields,
             {"pitch_bend_used", "aftertouch_used", "lyrics_detected", "karaoke_detected",
              "xg_detected", "gs_detected", "gm_detected"},
             flag({}, false));
    add_each(fields, {"detected_modes", "message_types"}, field({}, JSON));
    fields.push_back(field(QStringLiteral("average_velocity"), FLOAT));
    add_each(fields, {"velocity_range", "max_simultaneous_notes", "complexity_score"},
             field({}, INTEGER));
    add_each(fields, {"bank_selects", "sysex_messages"}, field({}, JSON));
    fields.push_back(field(QStringLiteral("arrangement_density"), varchar(64)));
    add_each(fields, {"pattern_complexity", "dominant_channel", "overall_polyphony"},
             field({}, INTEGER));
    fields.push_back(field(QStringLiteral("drum_ratio"), FLOAT));
    add_each(fields,
             {"melodic_channels", "channel_roles", "channel_note_counts",
              "average_velocity_per_channel"},
             field({}, JSON));
    add_each(fields, {"yamaha_detected", "roland_detected", "korg_detected"}, flag({}, false));
    fields.push_back(field(QStringLiteral("manufacturer_names"), JSON));
    add_each(fields, {"single_track_detected", "normalization_candidate"}, flag({}, false));
    add_each(fields, {"quality_score", "corruption_score"}, field({}, INTEGER));
    add_each(fields, {"likely_artist", "likely_title"}, field({}, varchar(255)));
    fields.push_back(field(QStringLiteral("archive_category"), varchar(100)));
    add_each(fields, {"analysis_warnings", "analysis_strengths"}, field({}, JSON));
    fields.push_back(field(QStringLiteral("parse_error"), TEXT));
    // The default is the shared constant, so new rows match code that compares with
    // STATUS_PENDING. The view is turned into a QString that owns its text.
    fields.push_back(field(QStringLiteral("enrichment_status"), varchar(32))
                         .required()
                         .defaults_to(QString(STATUS_PENDING))
                         .index());
    // Has no default, unlike enrichment_status: a new row holds null here, not PENDING. A query
    // for files without a deep analysis must test for null, because a comparison with = never
    // matches it.
    fields.push_back(field(QStringLiteral("deep_analysis_status"), varchar(32)).index());
    fields.push_back(field(QStringLiteral("deep_analysis_error"), TEXT));
    return RecordTable(QStringLiteral("files"), std::move(fields));
}

// musicbrainz_artist_id and folder_name are unique but optional. SQLite treats nulls in a unique
// index as distinct, so many artists may lack either one, but an empty text is a value and can
// occur only once. Store null, not an empty text, when there is none. transliterated_name has a
// plain index, so two artists may share one.
RecordTable make_artists() {
    return RecordTable(
        QStringLiteral("artists"),
        {
            field(QStringLiteral("artist_name"), TEXT).required().unique_index(),
            field(QStringLiteral("musicbrainz_artist_id"), varchar(64)).unique_index(),
            field(QStringLiteral("transliterated_name"), TEXT).index(),
            field(QStringLiteral("detected_language"), varchar(32)),
            field(QStringLiteral("artist_type"), varchar(64)),
            field(QStringLiteral("country_code"), varchar(8)),
            field(QStringLiteral("disambiguation"), TEXT),
            flag(QStringLiteral("is_validated"), true).index(),
            flag(QStringLiteral("is_active"), true).index(),
            field(QStringLiteral("folder_name"), TEXT).unique_index(),
            field(QStringLiteral("notes"), TEXT),
        });
}

// Files are named by path and hash text and not by a foreign key, so an entry stays valid when the
// file has no row or loses it. was_successful starts as true: a writer that logs a failure has to
// set it to false.
RecordTable make_audit_logs() {
    std::vector<RecordColumn> fields{
        field(QStringLiteral("event_type"), varchar(128)).required().index(),
        field(QStringLiteral("event_category"), varchar(128)).required().index(),
        field(QStringLiteral("severity"), varchar(32))
            .required()
            .defaults_to(QStringLiteral("INFO"))
            .index(),
        field(QStringLiteral("related_file_path"), TEXT).index(),
        field(QStringLiteral("related_file_hash"), varchar(128)).index(),
        field(QStringLiteral("action_summary"), TEXT).required(),
        field(QStringLiteral("action_details"), TEXT),
        field(QStringLiteral("source_path"), TEXT),
        field(QStringLiteral("destination_path"), TEXT),
        flag(QStringLiteral("was_successful"), true).index(),
        flag(QStringLiteral("requires_review"), false).index(),
    };
    // add_each appends to an existing vector, which is why the list above is a variable and not
    // passed straight to RecordTable.
    add_each(fields, {"service_name", "hostname", "username"}, field({}, varchar(128)));
    return RecordTable(QStringLiteral("audit_logs"), std::move(fields));
}

// Links two rows of files, and both must exist before the record is written. No index covers the
// pair as a whole, so keeping a pair to one record is up to the writer. The hash is required
// whatever the detection method, and a writer that uses another method must replace the default
// one.
RecordTable make_duplicate_records() {
    const QString files = QStringLiteral("files");
    const QString id = QStringLiteral("id");
    return RecordTable(QStringLiteral("duplicate_records"),
                       {
                           field(QStringLiteral("original_file_id"), varchar(36))
                               .required()
                               .references(files, id)
                               .index(),
                           field(QStringLiteral("duplicate_file_id"), varchar(36))
                               .required()
                               .references(files, id)
                               .index(),
                           field(QStringLiteral("detection_method"), varchar(64))
                               .required()
                               .defaults_to(QStringLiteral("blake3_hash")),
                           field(QStringLiteral("matching_hash"), varchar(128)).required().index(),
                           flag(QStringLiteral("reviewed"), false).index(),
                           flag(QStringLiteral("marked_for_deletion"), false).index(),
                           field(QStringLiteral("notes"), TEXT),
                       });
}

// Has no foreign key to files, so a file can be quarantined without ever being indexed. The hash
// is optional, which allows a record for a file that could not be hashed. was_restored and
// restored_to_path are independent columns: a writer that restores a file sets both.
RecordTable make_quarantine_records() {
    std::vector<RecordColumn> fields{
        field(QStringLiteral("original_path"), TEXT).required().index(),
        field(QStringLiteral("filename"), TEXT).required().index(),
        field(QStringLiteral("file_hash"), varchar(128)).index(),
        field(QStringLiteral("quarantine_reason"), varchar(128)).required().index(),
        field(QStringLiteral("quarantine_details"), TEXT),
        flag(QStringLiteral("was_reviewed"), false).index(),
        flag(QStringLiteral("was_restored"), false).index(),
    };
    add_each(fields, {"quarantine_path", "restored_to_path", "notes"}, field({}, TEXT));
    return RecordTable(QStringLiteral("quarantine_records"), std::move(fields));
}

// Neither query column is unique, so one query may have several rows, for instance one per
// candidate. A new row is neither validated nor rejected, which leaves it undecided. lookup_count
// starts at 1, so the lookup that creates the row is already counted.
RecordTable make_musicbrainz_cache() {
    return RecordTable(
        QStringLiteral("musicbrainz_cache"),
        {
            field(QStringLiteral("original_query"), TEXT).required().index(),
            field(QStringLiteral("normalized_query"), TEXT).required().index(),
            field(QStringLiteral("artist_name"), TEXT).index(),
            field(QStringLiteral("musicbrainz_artist_id"), varchar(64)).index(),
            field(QStringLiteral("song_title"), TEXT).index(),
            field(QStringLiteral("release_name"), TEXT),
            field(QStringLiteral("confidence_score"), INTEGER).required().defaults_to(0),
            flag(QStringLiteral("was_validated"), false).index(),
            flag(QStringLiteral("was_rejected"), false).index(),
            field(QStringLiteral("raw_response_json"), TEXT),
            field(QStringLiteral("lookup_count"), INTEGER).required().defaults_to(1),
        });
}

} // namespace

// The static is built on the first call, and C++ makes that safe when several threads arrive at
// once. Its address never changes, which record_tables() relies on.
const RecordTable& ScanSession::table() {
    static const RecordTable table = make_scan_sessions();
    return table;
}

const RecordTable& FileRecord::table() {
    static const RecordTable table = make_files();
    return table;
}

const RecordTable& ArtistRecord::table() {
    static const RecordTable table = make_artists();
    return table;
}

const RecordTable& AuditLog::table() {
    static const RecordTable table = make_audit_logs();
    return table;
}

const RecordTable& DuplicateRecord::table() {
    static const RecordTable table = make_duplicate_records();
    return table;
}

const RecordTable& QuarantineRecord::table() {
    static const RecordTable table = make_quarantine_records();
    return table;
}

const RecordTable& MusicBrainzCacheRecord::table() {
    static const RecordTable table = make_musicbrainz_cache();
    return table;
}

// Building this list builds all the tables it points to. scan_sessions must precede files, and
// files must precede duplicate_records, because of their foreign keys; the other four refer to no
// table and could stand anywhere. A new record type has to be added here to be part of the list.
const std::vector<const RecordTable*>& record_tables() {
    static const std::vector<const RecordTable*> tables{
        &ScanSession::table(),
        &FileRecord::table(),
        &ArtistRecord::table(),
        &AuditLog::table(),
        &DuplicateRecord::table(),
        &QuarantineRecord::table(),
        &MusicBrainzCacheRecord::table(),
    };
    return tables;
}

} // namespace vq
