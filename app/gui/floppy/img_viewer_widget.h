#pragma once

#include "app/floppy/fat12_image_reader_service.h"
#include "app/floppy/fat12_image_staging.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/widgets/ticked_table.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vq {

class LoadingOverlayWidget;
class PlaybackControlsWidget;
class StatusBannerWidget;

// The IMG viewer page: one floppy image's boot-sector facts and root-directory files, staging of
// removals and additions with a projection of whether they fit, Save As to a new image,
// extraction and playback of its MIDI files. Extraction and rewriting run on a worker thread.
class ImgViewerWidget : public PageWidget {
    Q_OBJECT

public:
    static constexpr const char* TABLE_KEY = "img_viewer_files";

    explicit ImgViewerWidget(const Json& settings, QWidget* parent = nullptr);
    ~ImgViewerWidget() override;

    void retranslate_ui() override;

    // Lists the image and makes it the current one with empty staging; false (and the state as it
    // was) when it cannot be listed.
    bool load_image(const QString& image_path);
    // The floppy images folder of the settings.
    QString get_generated_floppy_images_dir() const;
    // Where the open dialog starts: the images folder's last subfolder by name, else the folder.
    QString open_dialog_start_folder() const;

    const std::optional<QString>& current_image_path() const { return current_image_path_; }
    const QSet<QString>& staged_remove_dos_names() const { return staged_remove_dos_names_; }
    const QStringList& staged_add_files() const { return staged_add_files_; }
    Fat12StagingProjection projection() const;
    bool is_working() const { return working_; }

private:
    void build_ui();
    void fill_table();
    void refresh_metadata();
    void refresh_status_summary();
    void apply_enabled_states();
    void set_status(const QString& message);
    void warn(const QString& title_key, const QString& message);
    bool require_image();
    std::vector<qint64> staged_add_sizes() const;
    // Runs `work` on a worker thread with the page's actions off and `running_key` shown.
    void run_in_background(const QString& running_key, std::function<void()> work,
                           std::function<void()> on_success,
                           std::function<void(const QString& message)> on_failure);

    void open_image();
    void reload_image();
    void open_image_folder();
    void add_files();
    void stage_unstage_selected();
    void clear_staged();
    void save_as();
    void extract();
    void play();
    void pause();
    void stop();
    void play_extracted(const Fat12ImageFileEntry& entry, const QString& folder);

    std::optional<QString> current_image_path_;
    std::optional<Fat12ImageListing> current_listing_;
    QSet<QString> staged_remove_dos_names_;
    QStringList staged_add_files_;
    std::unique_ptr<QTemporaryDir> playback_extract_temp_dir_;
    bool working_ = false;

    QLabel* title_;
    QLabel* description_;
    QLabel* path_label_;
    QLineEdit* path_field_;
    QPushButton* open_button_;
    QPushButton* reload_button_;
    QPushButton* open_folder_button_;
    PlaybackControlsWidget* playback_controls_;
    QPushButton* add_files_button_;
    QPushButton* stage_button_;
    QPushButton* clear_staged_button_;
    QPushButton* save_as_button_;
    QPushButton* extract_button_;
    StatusBannerWidget* status_banner_;
    QPlainTextEdit* metadata_;
    TickedTable ticked_;
    LoadingOverlayWidget* overlay_;
};

} // namespace vq
