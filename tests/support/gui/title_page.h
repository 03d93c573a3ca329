#pragma once

#include "app/gui/shell/page_entry.h"
#include "app/gui/shell/page_widget.h"

class QLabel;

namespace vq::test {

// A page that shows only its title: a light stand-in for the pages a test does not look at.
class TitlePage : public PageWidget {
    Q_OBJECT

public:
    TitlePage(const char* title_key, std::optional<Json> settings, QWidget* parent = nullptr);

    void retranslate_ui() override;

private:
    const char* title_key_;
    QLabel* title_;
};

// A page factory that builds a TitlePage for any entry.
PageWidget* create_title_page(const PageEntry& entry, const Json& settings);

} // namespace vq::test
