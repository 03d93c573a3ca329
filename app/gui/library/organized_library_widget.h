#pragma once

#include "app/core/background_task.h"
#include "app/gui/library/floppy_basket_port.h"
#include "app/gui/library/genre_filter_dialog.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/widgets/ticked_table.h"
#include "app/library/organized_library_file.h"
#include "app/library/organized_library_filters.h"

#include <QPointer>
#include <QThread>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Organized Library page: every MIDI file below the folder, searched and filtered by text,
// liked state and genre; likes with one click; play; hand ticked files to the playback queue or
// the floppy basket. The folder is scanned on a worker thread behind the page's loading overlay;
// the adds run on a worker thread too, their buttons disabled meanwhile.
namespace vq {

class DatabaseManager;
class DebouncedAction;
class LoadingOverlayWidget;
class OrganizedFileDetailsWidget;
class PlaybackControlsWidget;
class StatusBannerWidget;

class OrganizedLibraryWidget : public PageWidget {
    Q_OBJECT

public:
    // These two numbers must match the column order in the table model; clicks are told apart by
    // LIKED_COLUMN.
    static constexpr int SELECT_COLUMN = 0;
    static constexpr int LIKED_COLUMN = 1;
    static constexpr int FILTER_DEBOUNCE_MS = 250;
    static inline const QString TABLE_KEY = QStringLiteral("organized_library");

    // With an empty basket callback the basket button is hidden.
    OrganizedLibraryWidget(const Json& settings, AddToFloppyBasket add_to_floppy_basket = {},
                           QWidget* parent = nullptr);
    // Blocks until a running scan has stopped.
    ~OrganizedLibraryWidget() override;

    void load_rows() override;
    void update_settings(const Json& settings) override;
    void retranslate_ui() override;
    void refresh_playback_queue_status() override;
    // Pass false when the caller sets its own banner message afterwards.
    void clear_checked_rows(bool update_status = true);

    // Pass false when the caller selects a row itself afterwards.
    void apply_filters(bool restore_selection = true);
    void clear_filters();
    void open_genre_filter_dialog();
    // Does nothing if the genres were already merged since the last scan.
    void ensure_genre_metadata_loaded();
    // The row counts in the filtered list; one out of range is ignored.
    void toggle_like_for_row_index(int row);
    void play_selected();
    void add_checked_to_playback_queue();
    void add_checked_to_floppy_basket();
    void play_queue();
    void clear_queue();

    // Tests answer the genre dialog through this.
    void set_genre_chooser(GenreChooser chooser) { genre_chooser_ = std::move(chooser); }
    bool is_scanning() const { return scan_thread_ != nullptr; }
    // An add to the playback queue or the floppy basket runs on its worker thread.
    bool is_adding() const { return add_thread_ != nullptr; }
    const std::vector<OrganizedLibraryFile>& all_rows() const { return search_index_->rows(); }
    const std::vector<OrganizedLibraryFile>& current_rows() const { return current_rows_; }
    const QString& genre_filter_value() const { return genre_filter_value_; }

    ResultTableView* table() const { return ticked_.view; }
    RowTableModel* model() const { return ticked_.model; }
    StatusBannerWidget* status_banner() const { return status_banner_; }
    QLabel* queue_status_label() const { return queue_status_; }
    QLineEdit* search_edit() const { return search_edit_; }
    QComboBox* liked_combo() const { return liked_combo_; }
    QPushButton* genre_button() const { return genre_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* basket_button() const { return add_basket_button_; }
    OrganizedFileDetailsWidget* details() const { return details_; }
    SelectAllCheckbox* select_all() const { return ticked_.select_all; }
    LoadingOverlayWidget* loading_overlay() const { return overlay_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_layout();
    void connect_widgets();
    void start_scan(const QString& root, const std::optional<QString>& remembered_path);
    void finish_scan(std::shared_ptr<OrganizedLibrarySearchIndex> scanned,
                     const std::optional<QString>& remembered_path);
    void show_without_rows(const QString& message);
    void end_loading();
    void set_all_rows(std::vector<OrganizedLibraryFile> rows);
    OrganizedLibraryFilterCriteria criteria() const;
    QString liked_filter_value() const;
    void fill_table();
    void select_row_by_path(const std::optional<QString>& path);
    void set_current_row(int row);
    std::optional<QString> current_path() const;
    std::vector<OrganizedLibraryFile> checked_records() const;
    void update_status_summary();
    void update_genre_button_text();
    std::vector<GenreFilterOption> genre_options() const;
    void fill_liked_combo();
    void on_cell_clicked(int row, int column);
    void on_cell_double_clicked(int row, int column);
    void on_current_cell_changed(int row);
    void stop_scan();
    // The five counts of an add's status line.
    struct AddCounts {
        qint64 processed = 0;
        qint64 added = 0;
        qint64 existing = 0;
        qint64 failed = 0;
        qint64 total = 0;
    };
    using AddRecords = std::function<AddCounts(const std::vector<OrganizedLibraryFile>&)>;
    // Adds the ticked files with `add` on a worker thread; the texts are those under
    // `key_prefix` (".no_selection", ".adding", ".add_selected_detailed" with the total as
    // `total_name`), and `after` runs once the counts are shown.
    void add_checked(const char* key_prefix, const QString& total_name, AddRecords add,
                     const std::function<void()>& after);
    void set_adding(bool adding);

    DatabaseManager& database_;
    AddToFloppyBasket add_to_floppy_basket_;
    GenreChooser genre_chooser_;
    // Every record of the last load, with its folded texts.
    std::shared_ptr<OrganizedLibrarySearchIndex> search_index_ =
        std::make_shared<OrganizedLibrarySearchIndex>(std::vector<OrganizedLibraryFile>{});
    // Filtered copies in table order: table row n shows element n.
    std::vector<OrganizedLibraryFile> current_rows_;
    QString genre_filter_value_ = GENRE_FILTER_ALL;
    // True once cached genres are merged into all_rows_; each finished scan resets it.
    bool genre_metadata_loaded_ = false;

    QPointer<QThread> scan_thread_;
    std::stop_source scan_stop_;
    QPointer<QThread> add_thread_;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    PlaybackControlsWidget* controls_ = nullptr;
    QPushButton* add_queue_button_ = nullptr;
    QPushButton* add_basket_button_ = nullptr;
    QPushButton* play_queue_button_ = nullptr;
    QPushButton* clear_queue_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QLabel* search_label_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QLabel* liked_label_ = nullptr;
    QComboBox* liked_combo_ = nullptr;
    QLabel* genre_label_ = nullptr;
    QPushButton* genre_button_ = nullptr;
    QPushButton* clear_filters_button_ = nullptr;
    StatusBannerWidget* status_banner_ = nullptr;
    QLabel* queue_status_ = nullptr;
    OrganizedFileDetailsWidget* details_ = nullptr;
    TickedTable ticked_;
    DebouncedAction* filter_debounce_ = nullptr;
    LoadingOverlayWidget* overlay_ = nullptr;
};

} // namespace vq
