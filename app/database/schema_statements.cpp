/*
 * Holds the fixed SQL for the runtime tables and their indexes. initialize_database runs the whole
 * table array and then the index array in one transaction, after the record tables have been
 * created, while ensure_runtime_table picks out the statements of one table. IF NOT EXISTS lets
 * them run repeatedly, but it also means that an edited statement does not reach a database that
 * already has the object. Other code reads the text as well: the opening words up to the name, and
 * " (" right after a table name, must keep their exact form and spacing.
 */
#include "app/database/schema_statements.h"

namespace vq {

// The size must be kept in step with the list: too many entries do not compile, while too few
// leave empty ones at the end, which initialize_database skips. Tables with a foreign key refer to
// `files`, a record table, or to library_organizer_jobs, which stands before the actions table
// that needs it. Some tables, such as the preview rows, hold a `file_id` without a constraint, so
// their rows do not depend on the file's row. The UNIQUE clauses inside tables get automatic
// indexes, which ensure_runtime_table does not count. Omitting `dry_run` on insert records a dry
// run, as its default is 1.
const std::array<QLatin1StringView, 16> RUNTIME_TABLE_DDL{
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS review_queue_records (
    id TEXT NOT NULL PRIMARY KEY,
    file_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    reason TEXT NOT NULL,
    source TEXT NOT NULL,
    status TEXT NOT NULL,
    notes TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    CONSTRAINT fk_review_queue_records_file_id_files FOREIGN KEY(file_id) REFERENCES files(id)
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS manual_metadata_corrections (
    id TEXT NOT NULL PRIMARY KEY,
    file_id TEXT NOT NULL,
    source_path TEXT NOT NULL,
    original_filename TEXT NOT NULL,
    manual_artist TEXT NOT NULL,
    manual_title TEXT NOT NULL,
    manual_notes TEXT,
    verified_by_user INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    CONSTRAINT fk_manual_metadata_corrections_file_id_files FOREIGN KEY(file_id) REFERENCES files(id)
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS library_organizer_jobs (
    id TEXT NOT NULL PRIMARY KEY,
    mode TEXT NOT NULL,
    status TEXT NOT NULL,
    organized_root TEXT NOT NULL,
    max_files INTEGER NOT NULL,
    confidence_threshold REAL NOT NULL,
    dry_run INTEGER NOT NULL DEFAULT 1,
    planned_count INTEGER NOT NULL DEFAULT 0,
    executed_count INTEGER NOT NULL DEFAULT 0,
    failed_count INTEGER NOT NULL DEFAULT 0,
    skipped_count INTEGER NOT NULL DEFAULT 0,
    rolled_back_count INTEGER NOT NULL DEFAULT 0,
    summary_json TEXT,
    created_at DATETIME NOT NULL,
    started_at DATETIME,
    finished_at DATETIME,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS library_organizer_actions (
    id TEXT NOT NULL PRIMARY KEY,
    job_id TEXT NOT NULL,
    file_id TEXT NOT NULL,
    action_mode TEXT NOT NULL,
    status TEXT NOT NULL,
    source_path TEXT NOT NULL,
    source_filename TEXT NOT NULL,
    source_extension TEXT NOT NULL,
    source_size_bytes INTEGER NOT NULL,
    source_hash TEXT NOT NULL,
    detected_artist TEXT NOT NULL,
    detected_title TEXT NOT NULL,
    detection_source TEXT NOT NULL,
    confidence_score REAL NOT NULL,
    confidence_reason TEXT NOT NULL,
    organized_root TEXT NOT NULL,
    target_artist_dir TEXT NOT NULL,
    target_filename TEXT NOT NULL,
    target_path TEXT NOT NULL,
    collision_strategy TEXT NOT NULL,
    collision_original_target_path TEXT,
    target_exists_before INTEGER NOT NULL DEFAULT 0,
    target_size_bytes INTEGER,
    target_hash TEXT,
    rollback_status TEXT,
    rollback_message TEXT,
    error_message TEXT,
    notes TEXT,
    created_at DATETIME NOT NULL,
    planned_at DATETIME NOT NULL,
    executed_at DATETIME,
    rolled_back_at DATETIME,
    updated_at DATETIME NOT NULL,
    CONSTRAINT fk_library_organizer_actions_job_id_jobs FOREIGN KEY(job_id) REFERENCES library_organizer_jobs(id),
    CONSTRAINT fk_library_organizer_actions_file_id_files FOREIGN KEY(file_id) REFERENCES files(id)
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS library_organizer_analysis_preview_rows (
    id TEXT NOT NULL PRIMARY KEY,
    batch_id TEXT NOT NULL,
    row_position INTEGER NOT NULL,
    file_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    resolver_status TEXT NOT NULL,
    selected_direction TEXT,
    selected_artist TEXT,
    selected_title TEXT,
    matched_artist_name TEXT,
    musicbrainz_match_status TEXT,
    confidence_score REAL,
    resolver_reason TEXT,
    row_json TEXT NOT NULL,
    created_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS library_organizer_review_approvals (
    id TEXT PRIMARY KEY,
    source_file_id TEXT,
    source_path TEXT NOT NULL UNIQUE,
    original_filename TEXT NOT NULL,
    approved_artist TEXT NOT NULL,
    approved_title TEXT NOT NULL,
    selected_direction TEXT,
    matched_artist_name TEXT,
    musicbrainz_match_status TEXT,
    confidence_score REAL,
    resolver_reason TEXT,
    approval_status TEXT NOT NULL DEFAULT 'APPROVED',
    approval_source TEXT NOT NULL DEFAULT 'musicbrainz_review',
    notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS library_organizer_source_archive_actions (
    id TEXT NOT NULL PRIMARY KEY,
    organizer_action_id TEXT NOT NULL,
    file_id TEXT NOT NULL,
    source_path TEXT NOT NULL,
    archive_root TEXT NOT NULL,
    archive_path TEXT,
    status TEXT NOT NULL,
    message TEXT,
    created_at DATETIME NOT NULL,
    archived_at DATETIME,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(
        R"sql(CREATE TABLE IF NOT EXISTS library_organizer_archive_file_delete_actions (
    id TEXT NOT NULL PRIMARY KEY,
    archive_root TEXT NOT NULL,
    archive_path TEXT NOT NULL,
    relative_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    size_bytes INTEGER,
    status TEXT NOT NULL,
    message TEXT,
    created_at DATETIME NOT NULL,
    deleted_at DATETIME,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS floppy_basket_items (
    id TEXT NOT NULL PRIMARY KEY,
    file_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    file_size_bytes INTEGER NOT NULL,
    source TEXT NOT NULL,
    status TEXT NOT NULL,
    disk_number INTEGER,
    disk_position INTEGER,
    notes TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    CONSTRAINT fk_floppy_basket_items_file_id_files FOREIGN KEY(file_id) REFERENCES files(id)
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS playback_queue_items (
    id TEXT NOT NULL PRIMARY KEY,
    queue_position INTEGER NOT NULL,
    file_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    source TEXT NOT NULL,
    status TEXT NOT NULL,
    notes TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS organized_library_favorites (
    file_path TEXT NOT NULL PRIMARY KEY,
    relative_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    artist_folder TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS organized_library_genre_cache (
    file_path TEXT NOT NULL PRIMARY KEY,
    target_path TEXT NOT NULL,
    relative_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    action_id TEXT,
    file_id TEXT,
    genres_json TEXT NOT NULL,
    source TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS organized_library_file_index (
    file_path TEXT NOT NULL PRIMARY KEY,
    root_path TEXT NOT NULL,
    relative_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    artist_folder TEXT NOT NULL,
    extension TEXT NOT NULL,
    size_bytes INTEGER,
    modified_timestamp REAL,
    status TEXT NOT NULL,
    first_seen_at DATETIME NOT NULL,
    last_seen_at DATETIME NOT NULL,
    missing_since DATETIME
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS musicbrainz_artist_cache (
    id TEXT NOT NULL PRIMARY KEY,
    query_artist TEXT NOT NULL,
    normalized_query_artist TEXT NOT NULL,
    status TEXT NOT NULL,
    match_status TEXT NOT NULL,
    musicbrainz_artist_id TEXT,
    matched_artist_name TEXT,
    matched_artist_sort_name TEXT,
    matched_artist_type TEXT,
    matched_country TEXT,
    matched_disambiguation TEXT,
    score INTEGER,
    confidence_score REAL NOT NULL,
    confidence_reason TEXT NOT NULL,
    response_json TEXT,
    error_message TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS musicbrainz_recording_cache (
    id TEXT NOT NULL PRIMARY KEY,
    query_artist TEXT NOT NULL,
    query_title TEXT NOT NULL,
    normalized_lookup_key TEXT NOT NULL,
    status TEXT NOT NULL,
    match_status TEXT NOT NULL,
    musicbrainz_artist_id TEXT,
    matched_artist_name TEXT,
    musicbrainz_recording_id TEXT,
    matched_recording_title TEXT,
    matched_recording_disambiguation TEXT,
    matched_artist_credit_name TEXT,
    score INTEGER,
    confidence_score REAL NOT NULL,
    confidence_reason TEXT NOT NULL,
    response_json TEXT,
    error_message TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))sql"),
    QLatin1StringView(R"sql(CREATE TABLE IF NOT EXISTS musicbrainz_genre_tag_cache (
    id TEXT NOT NULL PRIMARY KEY,
    source_type TEXT NOT NULL,
    source_table TEXT NOT NULL,
    musicbrainz_id TEXT NOT NULL,
    matched_name TEXT NOT NULL,
    tag_name TEXT NOT NULL,
    normalized_tag TEXT NOT NULL,
    display_tag TEXT NOT NULL,
    tag_count INTEGER,
    tag_type TEXT NOT NULL,
    source TEXT NOT NULL,
    confidence_weight REAL NOT NULL,
    rejection_reason TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    UNIQUE(source_type, musicbrainz_id, normalized_tag, tag_type)
))sql"),
};

// Indexes with WHERE status = 'ACTIVE' limit only active rows: a file may have many review rows of
// other statuses, but a second ACTIVE one is refused. The unique pair (job_id, file_id) allows a
// file once per job, yet again in another job. In multi-column indexes the order matters:
// (root_path, status) helps a search by root alone or by both, so `status` also has its own index.
// The first entry needs `deep_analysis_status` in `files`, hence the column migration runs
// earlier. Completeness is checked by name, so a changed definition under an old name goes
// unnoticed.
const std::array<QLatin1StringView, 59> RUNTIME_INDEX_DDL{
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_files_deep_analysis_status ON files (deep_analysis_status)"),
    QLatin1StringView("CREATE UNIQUE INDEX IF NOT EXISTS ix_review_queue_records_file_id_active ON "
                      "review_queue_records (file_id) WHERE status = 'ACTIVE'"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_review_queue_records_status ON "
                      "review_queue_records (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_review_queue_records_reason ON "
                      "review_queue_records (reason)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_review_queue_records_file_path ON "
                      "review_queue_records (file_path)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_manual_metadata_corrections_file_id ON "
                      "manual_metadata_corrections (file_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_manual_metadata_corrections_status ON "
                      "manual_metadata_corrections (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_manual_metadata_corrections_manual_artist ON "
                      "manual_metadata_corrections (manual_artist)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_manual_metadata_corrections_manual_title ON "
                      "manual_metadata_corrections (manual_title)"),
    QLatin1StringView(
        "CREATE UNIQUE INDEX IF NOT EXISTS ix_manual_metadata_corrections_file_active_unique ON "
        "manual_metadata_corrections (file_id) WHERE status = 'ACTIVE'"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_jobs_status ON "
                      "library_organizer_jobs (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_jobs_mode ON "
                      "library_organizer_jobs (mode)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_jobs_created_at ON "
                      "library_organizer_jobs (created_at)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_job_id ON "
                      "library_organizer_actions (job_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_file_id ON "
                      "library_organizer_actions (file_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_status ON "
                      "library_organizer_actions (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_action_mode ON "
                      "library_organizer_actions (action_mode)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_source_path ON "
                      "library_organizer_actions (source_path)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_target_path ON "
                      "library_organizer_actions (target_path)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_detected_artist ON "
                      "library_organizer_actions (detected_artist)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_actions_detected_title ON "
                      "library_organizer_actions (detected_title)"),
    QLatin1StringView(
        "CREATE UNIQUE INDEX IF NOT EXISTS ix_library_organizer_actions_job_file_unique ON "
        "library_organizer_actions (job_id, file_id)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_analysis_preview_rows_batch_position ON "
        "library_organizer_analysis_preview_rows (batch_id, row_position)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_analysis_preview_rows_created_at ON "
        "library_organizer_analysis_preview_rows (created_at)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_analysis_preview_rows_file_id ON "
        "library_organizer_analysis_preview_rows (file_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS idx_library_organizer_review_approvals_status ON "
                      "library_organizer_review_approvals (approval_status)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS idx_library_organizer_review_approvals_artist_title ON "
        "library_organizer_review_approvals (approved_artist, approved_title)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_source_archive_actions_action ON "
        "library_organizer_source_archive_actions (organizer_action_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_library_organizer_source_archive_actions_file "
                      "ON library_organizer_source_archive_actions (file_id)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_source_archive_actions_status ON "
        "library_organizer_source_archive_actions (status)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_archive_file_delete_actions_status ON "
        "library_organizer_archive_file_delete_actions (status)"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_library_organizer_archive_file_delete_actions_path ON "
        "library_organizer_archive_file_delete_actions (archive_path)"),
    QLatin1StringView("CREATE UNIQUE INDEX IF NOT EXISTS ix_floppy_basket_items_file_id_active ON "
                      "floppy_basket_items (file_id) WHERE status = 'ACTIVE'"),
    QLatin1StringView(
        "CREATE INDEX IF NOT EXISTS ix_floppy_basket_items_status ON floppy_basket_items (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_floppy_basket_items_disk_number ON "
                      "floppy_basket_items (disk_number)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_floppy_basket_items_file_path ON "
                      "floppy_basket_items (file_path)"),
    QLatin1StringView("CREATE UNIQUE INDEX IF NOT EXISTS ix_playback_queue_items_file_path_active "
                      "ON playback_queue_items (file_path) WHERE status = 'ACTIVE'"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_playback_queue_items_status_position ON "
                      "playback_queue_items (status, queue_position)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_playback_queue_items_file_path ON "
                      "playback_queue_items (file_path)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_favorites_status ON "
                      "organized_library_favorites (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_favorites_artist_folder ON "
                      "organized_library_favorites (artist_folder)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS idx_organized_library_genre_cache_filename ON "
                      "organized_library_genre_cache (filename)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS idx_organized_library_genre_cache_action_id ON "
                      "organized_library_genre_cache (action_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS idx_organized_library_genre_cache_file_id ON "
                      "organized_library_genre_cache (file_id)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_file_index_root_status ON "
                      "organized_library_file_index (root_path, status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_file_index_root_artist ON "
                      "organized_library_file_index (root_path, artist_folder)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_file_index_relative_path ON "
                      "organized_library_file_index (relative_path)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_organized_library_file_index_status ON "
                      "organized_library_file_index (status)"),
    QLatin1StringView(
        "CREATE UNIQUE INDEX IF NOT EXISTS ix_musicbrainz_artist_cache_normalized_query_unique ON "
        "musicbrainz_artist_cache (normalized_query_artist)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_artist_cache_status ON "
                      "musicbrainz_artist_cache (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_artist_cache_match_status ON "
                      "musicbrainz_artist_cache (match_status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_artist_cache_matched_artist_name "
                      "ON musicbrainz_artist_cache (matched_artist_name)"),
    QLatin1StringView(
        "CREATE UNIQUE INDEX IF NOT EXISTS ix_musicbrainz_recording_cache_lookup_key_unique ON "
        "musicbrainz_recording_cache (normalized_lookup_key)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_recording_cache_status ON "
                      "musicbrainz_recording_cache (status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_recording_cache_match_status ON "
                      "musicbrainz_recording_cache (match_status)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_recording_cache_artist_title ON "
                      "musicbrainz_recording_cache (matched_artist_name, matched_recording_title)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_genre_tag_cache_source_type ON "
                      "musicbrainz_genre_tag_cache (source_type)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_genre_tag_cache_tag_type ON "
                      "musicbrainz_genre_tag_cache (tag_type)"),
    QLatin1StringView("CREATE INDEX IF NOT EXISTS ix_musicbrainz_genre_tag_cache_normalized_tag ON "
                      "musicbrainz_genre_tag_cache (normalized_tag)"),
};

} // namespace vq
