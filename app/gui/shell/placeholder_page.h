#pragma once

#include "app/gui/shell/page_widget.h"

class QLabel;

namespace vq {

// A page that shows only its title.
class PlaceholderPage : public PageWidget {
    Q_OBJECT

public:
    PlaceholderPage(const char* title_key, std::optional<Json> settings, QWidget* parent = nullptr);

    void retranslate_ui() override;

private:
    const char* title_key_;
    QLabel* title_;
};

} // namespace vq
