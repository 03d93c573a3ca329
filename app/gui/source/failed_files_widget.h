#pragma once

#include "app/gui/source/source_list_page.h"

namespace vq {

// Indexed source files whose deep analysis failed, with the error.
class FailedFilesWidget : public SourceListPage {
    Q_OBJECT

public:
    FailedFilesWidget(const Json& settings, DatabaseManager& database, QWidget* parent = nullptr);

    void load_rows() override;
    QPushButton* refresh_button() const { return refresh_button_; }

protected:
    void retranslate_controls() override;

private:
    QPushButton* refresh_button_;
};

} // namespace vq
