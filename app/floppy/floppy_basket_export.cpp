/*
 * Turns the floppy basket into one image file per packed disk inside a newly created, time-stamped
 * folder. The export packs the basket first, groups the packed items by disk number, and only then
 * creates the folder, so a refused pack leaves no empty folder behind. Pack problems and failed
 * images are reported through the result, while failures to create the folder are thrown.
 */
#include "app/floppy/floppy_basket_export.h"

#include "app/core/errors.h"
#include "app/core/file_io.h"
#include "app/core/path_text.h"
#include "app/core/text_rules.h"
#include "app/core/time_text.h"
#include "app/floppy/fat12_image_service.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/floppy/floppy_disk_packing.h"
#include "app/shell/settings_keys.h"

#include <QFile>
#include <cerrno>
#include <map>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Far more exports than one second can see; the bound only keeps a broken folder from looping.
constexpr int MAX_FOLDER_SUFFIX = 10000;

// Padding to three digits keeps files in disk order when sorted by name: 7 becomes "007". Larger
// numbers are not cut, so 1000 stays "1000".
QString disk_number_text(qint64 disk_number) {
    return u"%1"_s.arg(disk_number, 3, 10, QLatin1Char('0'));
}

} // namespace

QString default_floppy_images_folder() {
    return path_join(home_folder(), u"Kestrowyn Vorlaquinte/exports/floppy_images"_s);
}

// The general root wins over the floppy setting and gets a "floppy_images" subfolder; the floppy
// setting is used as it stands. A value of only blanks counts as unset.
QString get_floppy_image_output_root(const Json& settings) {
    const QString generated = strip(setting_text(settings, GENERATED_FILES_ROOT_KEY));
    if (!generated.isEmpty())
        return path_join(expand_user(generated), u"floppy_images"_s);
    const QString floppy = strip(setting_text(settings, FLOPPY_IMG_OUTPUT_ROOT_KEY));
    if (!floppy.isEmpty())
        return expand_user(floppy);
    return default_floppy_images_folder();
}

QString create_export_folder(const QString& output_root) {
    create_folders(output_root);
    const QString stamp = local_stamp(now_utc(), u"%Y%m%d_%H%M%S"_s);
    for (int suffix = 1; suffix <= MAX_FOLDER_SUFFIX; ++suffix) {
        const QString name = suffix == 1 ? stamp : u"%1_%2"_s.arg(stamp).arg(suffix);
        const QString folder = path_join(output_root, name);
        // mkdir tests and creates in one step, so two exports in the same second cannot claim the
        // same folder: the second gets the stamp with "_2". Checking for existence first would
        // leave a gap between test and creation.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            return folder;
        // Only a name already taken is worth another try; other errors, such as a missing
        // permission, would repeat for each suffix.
        if (errno != EEXIST)
            throw os_error(errno, folder);
    }
    throw os_error(EEXIST, path_join(output_root, stamp));
}

FloppyExportResult export_floppy_basket_images(FloppyBasketService& basket, qint64 capacity_bytes,
                                               const QString& output_root) {
    const Fat12Format& fat_format = get_fat12_format_for_capacity(capacity_bytes);
    FloppyExportResult result;
    const FloppyPackResult pack = basket.pack_floppy_basket(capacity_bytes);
    if (!pack.success) {
        result.message = pack.message.isEmpty() ? u"Pack failed."_s : pack.message;
        result.oversized_count = pack.oversized_count;
        return result;
    }
    // Oversized files stop the export even when packing itself succeeded, so no set of disks is
    // written with files left out.
    if (pack.oversized_count > 0) {
        result.message = u"One or more files are larger than the selected floppy capacity."_s;
        result.oversized_count = pack.oversized_count;
        return result;
    }

    // The map yields disks in ascending number. Within a disk the basket's order is kept and
    // becomes the order of directory slots and clusters.
    std::map<qint64, QList<Fat12InputFile>> disks;
    for (const FloppyBasketItem& item : basket.get_packed_floppy_basket_items())
        disks[*item.disk_number].append({item.file_path, item.filename});

    const QString root = output_root.isEmpty() ? default_floppy_images_folder() : output_root;
    result.output_dir = create_export_folder(root);
    for (const auto& [disk_number, inputs] : disks) {
        const QString image_path =
            path_join(result.output_dir, u"Disk_"_s + disk_number_text(disk_number) + u".img"_s);
        try {
            const Fat12ImageResult written = create_fat12_image(image_path, fat_format, inputs);
            result.images.append({disk_number, written.image_path, written.file_count,
                                  written.used_bytes, written.free_bytes_estimate});
            result.image_count = result.images.size();
        } catch (const std::exception& error) {
            // The first failure ends the export. Images already written stay in the folder and in
            // result.images, so a failure on the third disk still reports the first two.
            result.message = u"Could not create image for Disk "_s + disk_number_text(disk_number) +
                             u": "_s + error_message(error);
            return result;
        }
    }
    result.success = true;
    result.message = u"Floppy IMG files created."_s;
    return result;
}

} // namespace vq
