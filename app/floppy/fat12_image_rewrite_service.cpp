/*
 * Rebuilds a floppy image as a new one instead of editing the old one. The request is checked
 * first, then the source's geometry must match one of two standard formats, which the new image
 * takes over. The writer accepts host paths, not bytes, so each kept file is copied into a
 * temporary folder and listed there, followed by the added files. The writer's own error type is
 * turned into the reader's before it leaves the main function.
 */
#include "app/floppy/fat12_image_rewrite_service.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vq {

namespace {

// The media descriptor, hidden sectors, drive number and labels are not compared, so a difference
// there does not rule a source out. The size is the file's real length, so a standard volume with
// extra bytes after it does not match.
bool same_geometry(const Fat12ImageInfo& info, const Fat12Format& f) {
    return info.bytes_per_sector == SECTOR_SIZE && info.image_size_bytes == f.image_size_bytes &&
           info.total_sectors == f.total_sectors &&
           info.sectors_per_cluster == f.sectors_per_cluster &&
           info.reserved_sectors == f.reserved_sectors && info.fat_count == f.fat_count &&
           info.root_entry_count == f.root_entry_count &&
           info.sectors_per_fat == f.sectors_per_fat &&
           info.sectors_per_track == f.sectors_per_track && info.head_count == f.head_count;
}

// A kept file's bytes; a failure names the file as the image shows it, unless it already does.
QByteArray kept_file_bytes(Fat12ChainCache& chains, const Fat12ImageFileEntry& entry) {
    try {
        return chains.file_bytes(entry);
    } catch (const Fat12ReaderError& e) {
        // A message that already ends in ": NAME.EXT" goes on unchanged; otherwise the name would
        // appear twice.
        if (e.message().endsWith(visible_nul_text(QStringLiteral(": ") + entry.display_name)))
            throw;
        throw Fat12ReaderError(entry.display_name + QStringLiteral(": ") + e.message());
    }
}

} // namespace

void validate_rewrite_request(const Fat12RewriteRequest& request) {
    if (!QFileInfo::exists(request.source_image_path))
        throw Fat12ReaderError(
            QStringLiteral("Source image not found: %1").arg(request.source_image_path));
    // Compared whatever overwrite_output says, so permission to overwrite never extends to the
    // source. Resolving both sides lets different spellings of one path match.
    if (resolve_non_strict(request.output_image_path) ==
        resolve_non_strict(request.source_image_path))
        throw Fat12ReaderError(QStringLiteral(
            "Save As target cannot be the same as the loaded source image. Choose a different "
            "output filename."));
    if (QFileInfo::exists(request.output_image_path) && !request.overwrite_output)
        throw Fat12ReaderError(
            QStringLiteral("Save As target already exists: %1").arg(request.output_image_path));
    // A folder passes the first test and fails the second. Both run before anything is staged or
    // written.
    for (const QString& path : request.add_source_paths) {
        const QFileInfo info(path);
        if (!info.exists())
            throw Fat12ReaderError(QStringLiteral("Added file not found: %1").arg(path));
        if (!info.isFile())
            throw Fat12ReaderError(QStringLiteral("Added path is not a file: %1").arg(path));
    }
}

Fat12Format infer_fat12_format_from_image(const QString& image_path) {
    const Fat12ImageInfo info = list_root_directory(image_path).info;
    for (const Fat12Format* candidate : {&FAT12_720K, &FAT12_1440K}) {
        if (same_geometry(info, *candidate))
            return *candidate;
    }
    throw Fat12ReaderError(QStringLiteral(
        "Unsupported FAT12 floppy image format. Only standard 720 KB and 1.44 MB images can be "
        "rewritten safely."));
}

// exists() follows links and is false for a link whose target is gone, hence the separate
// isSymLink() test: such a link also counts as taken.
Fat12ImageResult create_image_with_optional_overwrite(const QString& output_path,
                                                      const Fat12Format& fat_format,
                                                      const QList<Fat12InputFile>& input_files,
                                                      bool overwrite_output) {
    // The writer builds the whole image first and then replaces the target through a synced
    // temporary file in the target's folder, so an existing target either becomes the new image
    // or stays as it was, and no temporary file outlives a failure.
    if (!overwrite_output && (QFileInfo::exists(output_path) || QFileInfo(output_path).isSymLink()))
        throw Fat12ImageError(QStringLiteral("Save As target already exists: %1").arg(output_path));
    return create_fat12_image(output_path, fat_format, input_files);
}

Fat12RewriteResult rewrite_fat12_image_save_as(const Fat12RewriteRequest& request) {
    validate_rewrite_request(request);
    const Fat12Format fat_format = infer_fat12_format_from_image(request.source_image_path);

    // The listing and the file contents below come from this one read, so entries and clusters
    // belong together.
    const Fat12ImageData image = read_image(request.source_image_path);
    const QList<Fat12ImageFileEntry> files = list_root_directory_bytes(image.bytes, image.info);

    // Deleted with its contents when this object goes out of scope, on errors too, so it must live
    // until the writer has read the staged files.
    QTemporaryDir staging(QDir::tempPath() + QStringLiteral("/vorlaquinte_img_rewrite_XXXXXX"));
    if (!staging.isValid())
        throw Fat12ReaderError(
            QStringLiteral("Could not create temporary folder: %1").arg(staging.errorString()));

    Fat12ChainCache chains(image.bytes, image.info);
    UniqueOutputPaths staged_paths(staging.path());
    QList<Fat12InputFile> inputs;
    qint64 kept_clusters = 0;
    for (const Fat12ImageFileEntry& entry : files) {
        // Matches the raw 11 characters, blanks included: "README  TXT", not "README.TXT". Every
        // entry with that name is dropped.
        if (request.remove_dos_names.contains(entry.dos_name))
            continue;
        const QByteArray bytes = kept_file_bytes(chains, entry);
        const QString staged_path = staged_paths.take(safe_output_filename(entry.display_name));
        // Entries of a hostile source may share clusters: refuse, as the writer would, before
        // more than one disk's worth of data is staged.
        kept_clusters += fat_format.clusters_for_size(bytes.size());
        // With 512-byte clusters, files of 0, 512 and 513 bytes add 1, 1 and 2. Added files are
        // not counted here.
        if (kept_clusters > fat_format.total_data_clusters())
            throw Fat12ReaderError(
                QStringLiteral("Not enough free space for file: %1").arg(entry.display_name));
        // Must happen before the next take(), which could otherwise give out the same path again
        // for an equal name.
        write_new_file(staged_path, bytes);
        inputs.append({staged_path, entry.display_name});
    }
    // Taken before the added files join the list: 10 entries with 3 dropped give 7 here, and 10 -
    // 7 = 3 removed below.
    const qint64 kept_count = inputs.size();
    for (const QString& path : request.add_source_paths)
        inputs.append({path, path_name(path)});

    Fat12RewriteResult result;
    try {
        result.image_result = create_image_with_optional_overwrite(
            request.output_image_path, fat_format, inputs, request.overwrite_output);
    } catch (const Fat12ImageError& e) {
        throw Fat12ReaderError(e.message());
    }
    result.kept_existing_count = kept_count;
    result.removed_existing_count = files.size() - kept_count;
    result.added_file_count = request.add_source_paths.size();
    return result;
}

} // namespace vq
