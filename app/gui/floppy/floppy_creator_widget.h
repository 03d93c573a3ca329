/*
 * Declares a page that keeps a basket service, a vector of basket rows, the last output folder and
 * an exporting flag as its shared state, next to the controls that show and change it. The
 * PageWidget overrides are its entry points for loading rows, new settings and a change of
 * language, while the private methods stand for the single user actions. An export ends in
 * finish_export, which receives the result as a FloppyExportResult.
 */
#pragma once

#include "app/floppy/floppy_basket_export.h"
#include "app/floppy/floppy_basket_service.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/widgets/ticked_table.h"

#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace vq {

class DatabaseManager;
class LoadingOverlayWidget;
class PlaybackControlsWidget;
class StatusBannerWidget;

// The floppy creator page: the ACTIVE basket entries with their disks, packing, one image per
// disk (written on a worker thread), removal and playback of entries.
class FloppyCreatorWidget : public PageWidget {
    Q_OBJECT

public:
    static constexpr const char* TABLE_KEY = "floppy_creator_basket";

    FloppyCreatorWidget(DatabaseManager& database, const Json& settings, QWidget* parent = nullptr);

    void load_rows() override;
    void update_settings(const Json& settings) override;
    void retranslate_ui() override;
    void set_all_rows_checked(bool checked);
    void clear_checked_rows(bool update_status);

    // The folder the images go to, from the settings.
    QString get_floppy_image_output_root() const;
    qint64 selected_capacity() const;
    // Returns a reference to the member, so the caller sees later changes and must not hold it
    // beyond the widget's life.
    const QString& last_output_dir() const { return last_output_dir_; }
    bool is_exporting() const { return exporting_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    void fill_table();
    void refresh_summary_line();
    void refresh_status_summary();
    void set_status(const QString& message);
    void pack();
    void create_images();
    void finish_export(const FloppyExportResult& result);
    void open_output();
    void remove_selected();
    void clear_basket();
    void play();
    void pause();
    void stop();
    void set_actions_enabled(bool enabled);

    FloppyBasketService basket_;
    std::vector<FloppyBasketItem> current_rows_;
    QString last_output_dir_;
    bool exporting_ = false;

    // None of these pointers has an initialiser, so each must be assigned during construction
    // before another method reads it.
    QLabel* title_;
    QLabel* description_;
    QLabel* capacity_label_;
    QComboBox* capacity_box_;
    QPushButton* refresh_button_;
    QPushButton* pack_button_;
    QPushButton* create_img_button_;
    QPushButton* open_output_button_;
    QPushButton* remove_selected_button_;
    QPushButton* clear_basket_button_;
    PlaybackControlsWidget* playback_controls_;
    QLabel* summary_label_;
    StatusBannerWidget* status_banner_;
    TickedTable ticked_;
    LoadingOverlayWidget* overlay_;
};

} // namespace vq
