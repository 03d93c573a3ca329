#pragma once

#include "app/core/json_text.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vq {

class ContextHelpButton;
class NoWheelComboBox;
class NoWheelSpinBox;
class StatusBannerWidget;

// The settings form: look and start-up, the result limits, the analysis batch size, the folders
// and the SoundFont file. Apply saves the record and announces the record as saved. Every field
// carries its setting key as object name (browse buttons the key plus "_browse").
class SettingsWidget : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWidget(const Json& settings, QWidget* parent = nullptr);

    // Saves the fields (see the .cpp for the steps). A failed save is shown in the status line;
    // then nothing is announced.
    void apply_settings();
    void retranslate_ui();
    // Replaces the form's copy of the map; the fields keep what they show.
    void replace_settings(const Json& settings) { settings_ = settings; }
    const Json& settings() const { return settings_; }
    StatusBannerWidget* status_banner() const { return status_; }

signals:
    // The map as saved, with first_run_setup_required.
    void settings_changed(const vq::Json& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct PathRow {
        QLabel* label;
        QLineEdit* edit;
        QPushButton* browse;
    };

    void build_layout();
    QWidget* build_form();
    void load_values();
    void set_ready_status();
    void browse_for_path(std::size_t row);

    Json settings_;
    QLabel* title_ = nullptr;
    QLabel* first_run_banner_ = nullptr;
    std::vector<std::pair<QLabel*, const char*>> labels_; // field labels and their text keys
    NoWheelComboBox* theme_ = nullptr;
    NoWheelComboBox* language_ = nullptr;
    NoWheelComboBox* startup_page_ = nullptr;
    QCheckBox* show_splash_ = nullptr;
    std::array<NoWheelSpinBox*, 4> numbers_{}; // three result limits, then the batch size
    ContextHelpButton* batch_size_help_ = nullptr;
    QLabel* paths_heading_ = nullptr;
    QLabel* paths_help_ = nullptr;
    std::array<PathRow, 5> paths_{};
    QLabel* soundfont_help_ = nullptr;
    QPushButton* apply_ = nullptr;
    StatusBannerWidget* status_ = nullptr;
};

} // namespace vq
