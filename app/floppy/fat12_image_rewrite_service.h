#pragma once

#include "app/floppy/fat12_image_reader_service.h"
#include "app/floppy/fat12_image_service.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Save As for floppy images: a fresh standard image with the source's kept files followed by
// added host files. The source is never written.
namespace vq {

struct Fat12RewriteRequest {
    QString source_image_path;
    QString output_image_path;
    QSet<QString> remove_dos_names; // raw 11-character names
    QStringList add_source_paths;   // host paths, in the order they are added
    bool overwrite_output = false;
};

struct Fat12RewriteResult {
    Fat12ImageResult image_result; // image_path is the target
    qint64 kept_existing_count = 0;
    qint64 removed_existing_count = 0;
    qint64 added_file_count = 0;
};

// After a failure no new target exists and an existing target is unchanged.
Fat12RewriteResult rewrite_fat12_image_save_as(const Fat12RewriteRequest& request);

void validate_rewrite_request(const Fat12RewriteRequest& request);
Fat12Format infer_fat12_format_from_image(const QString& image_path);
// Passes Fat12ImageError on.
Fat12ImageResult create_image_with_optional_overwrite(const QString& output_path,
                                                      const Fat12Format& fat_format,
                                                      const QList<Fat12InputFile>& input_files,
                                                      bool overwrite_output);

} // namespace vq
