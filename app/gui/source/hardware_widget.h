#pragma once

#include "app/gui/source/source_list_page.h"

class QComboBox;

namespace vq {

// Indexed source files flagged for the chosen sound device or MIDI standard.
class HardwareWidget : public SourceListPage {
    Q_OBJECT

public:
    HardwareWidget(const Json& settings, DatabaseManager& database, QWidget* parent = nullptr);

    void load_rows() override;
    QComboBox* device_choice() const { return device_choice_; }
    QPushButton* load_button() const { return load_button_; }

protected:
    QVariantMap extra_status_values() const override;
    void retranslate_controls() override;

private:
    QLabel* filter_label_;
    QComboBox* device_choice_;
    QPushButton* load_button_;
};

} // namespace vq
