#pragma once

#include "app/database/core_records.h"

#include <QString>
#include <optional>

// The artist and title the user typed for one indexed source file. This service is the only
// writer of manual_metadata_corrections: at most one ACTIVE row per file, rows are never deleted,
// a removed correction turns INACTIVE for good. Expected refusals come back as results; database
// errors are thrown with the unit of work rolled back.
namespace vq {

class DatabaseManager;

inline constexpr int MAX_MANUAL_TEXT_LENGTH = 255;
inline constexpr QLatin1StringView CORRECTION_ACTIVE{"ACTIVE"};
inline constexpr QLatin1StringView CORRECTION_INACTIVE{"INACTIVE"};

struct ManualMetadataResult {
    bool success = false;
    QString message;
    QString correction_id;
    QString file_id;

    bool operator==(const ManualMetadataResult&) const = default;
};

// One row of manual_metadata_corrections.
struct ManualMetadataCorrection {
    QString id;
    QString file_id;
    QString source_path;
    QString original_filename;
    QString manual_artist;
    QString manual_title;
    std::optional<QString> manual_notes;
    bool verified_by_user = false;
    QString status;
    QString created_at;
    QString updated_at;
};

struct ManualArtistTitle {
    QString artist;
    QString title;
};

// Trimmed, every inner run of white space one blank.
QString clean_manual_text(const QString& text);

// The cleaned pair; throws ValueError with the first failing validation message.
ManualArtistTitle validate_manual_artist_title(const QString& manual_artist,
                                               const QString& manual_title);

class ManualCorrectionsService {
public:
    explicit ManualCorrectionsService(DatabaseManager& database) : database_(database) {}

    // Exact matches.
    std::optional<FileRecord> get_file_by_path(const QString& file_path);
    std::optional<FileRecord> get_file_by_id(const QString& file_id);
    std::optional<ManualMetadataCorrection>
    get_active_manual_correction_by_file_id(const QString& file_id);

    ManualMetadataResult save_manual_correction_for_file_id(
        const QString& file_id, const QString& manual_artist, const QString& manual_title,
        const std::optional<QString>& manual_notes = {}, bool verified_by_user = true);
    ManualMetadataResult save_manual_correction_for_path(
        const QString& file_path, const QString& manual_artist, const QString& manual_title,
        const std::optional<QString>& manual_notes = {}, bool verified_by_user = true);
    ManualMetadataResult deactivate_manual_correction_for_file_id(const QString& file_id);

private:
    ManualMetadataResult save_for_file(const FileRecord& file, const QString& manual_artist,
                                       const QString& manual_title,
                                       const std::optional<QString>& manual_notes,
                                       bool verified_by_user);

    DatabaseManager& database_;
};

} // namespace vq
