/*
 * Declares a page that shows one file in one of three states: nothing loaded, a database record,
 * or a file on disk. The load methods override PageWidget's, so a caller can drive the page
 * through the base class. The mode, path and detail together describe the shown file, start out
 * empty, and are passed as one set to enter_mode. The child widgets are plain pointers, reachable
 * through read-only accessors that hand out the widget itself.
 */
#pragma once

#include "app/core/json_text.h"
#include "app/gui/shell/page_widget.h"
#include "app/gui/source/file_detail_fields.h"

#include <array>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vq {

class DatabaseManager;
class PlaybackControlsWidget;

// One file in detail: an indexed record (stored columns in groups, the manual artist/title
// correction, the review queue, play) or a file on disk (what the file system says, play).
class FileDetailWidget : public PageWidget {
    Q_OBJECT

public:
    enum class Mode { Empty, Database, Physical };

    explicit FileDetailWidget(DatabaseManager& database, QWidget* parent = nullptr);

    void load_file_by_path(const QString& path) override;
    void load_physical_file_by_path(const QString& path) override;
    void retranslate_ui() override;

    void save_manual_correction();
    void clear_manual_correction();
    void select_for_review();
    void play();

    Mode mode() const { return mode_; }
    const QString& current_file_path() const { return current_file_path_; }
    // Returned by reference, so a caller that needs the detail beyond the next load should take a
    // copy.
    const Json& current_detail() const { return current_detail_; }
    QLabel* subtitle() const { return subtitle_; }
    QLabel* status_line() const { return status_; }
    QLabel* manual_status_line() const { return manual_status_; }
    QLineEdit* artist_field() const { return artist_; }
    QLineEdit* title_field() const { return title_field_; }
    QPlainTextEdit* notes_field() const { return notes_; }
    QPlainTextEdit* raw_box() const { return raw_; }
    PlaybackControlsWidget* playback() const { return playback_; }
    QPushButton* select_for_review_button() const { return select_for_review_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* clear_button() const { return clear_; }
    QPushButton* close_button() const { return close_; }
    QGroupBox* group(DetailGroup group) const;
    QGroupBox* manual_group() const { return manual_group_; }
    // The value shown beside a field label of a group, or a null string without that field.
    QString shown_value(DetailGroup group, const char* label) const;

private:
    // A plain bundle of pointers with the translation key of the box's title; it has no
    // destructor, so it does not delete the widgets.
    struct FieldGroup {
        QGroupBox* box;
        QGridLayout* grid;
        const char* title_key;
    };

    void build_layout();
    QWidget* build_manual_group();
    void enter_mode(Mode mode, const QString& path, Json detail);
    void fill_group(DetailGroup group, const std::vector<DetailField>& fields);
    void clear_groups();
    void load_active_correction();
    void clear_form(const QString& line_key);
    void set_subtitle_for_mode();
    QString file_id() const;

    // Held by reference, so the database must outlive this widget.
    DatabaseManager& database_;
    Mode mode_ = Mode::Empty;
    QString current_file_path_;
    // An explicit empty object, so current_detail() can be read as an object before anything is
    // loaded.
    Json current_detail_ = Json::object();
    QString not_found_path_; // the path a failed look-up asked for

    QLabel* title_;
    QLabel* subtitle_;
    PlaybackControlsWidget* playback_;
    QPushButton* add_to_floppy_;
    QPushButton* select_for_review_;
    QPushButton* archive_;
    QPushButton* open_folder_;
    QPushButton* close_;
    QLabel* status_;
    QGroupBox* manual_group_;
    std::array<QLabel*, 3> form_labels_{};
    QLineEdit* artist_;
    QLineEdit* title_field_;
    QPlainTextEdit* notes_;
    QPushButton* save_;
    QPushButton* clear_;
    QLabel* manual_status_;
    // The braces null every pointer until the layout is built.
    std::array<FieldGroup, 4> groups_{};
    QGroupBox* raw_group_;
    QPlainTextEdit* raw_;
};

} // namespace vq
