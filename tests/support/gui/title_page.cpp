/*
 * Builds a page with just a translated title at the top. It keeps the title's key, not its text,
 * so retranslate_ui looks the text up anew on each call, the first one from the constructor.
 */
#include "support/gui/title_page.h"

#include "app/shell/language_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vq::test {

// The key is kept as a bare pointer, so its text must outlive the page.
TitlePage::TitlePage(const char* title_key, std::optional<Json> settings, QWidget* parent)
    : PageWidget({}, std::move(settings), parent), title_key_(title_key), title_(new QLabel(this)) {
    title_->setObjectName(QStringLiteral("PageTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addStretch(1);
    retranslate_ui();
}

void TitlePage::retranslate_ui() {
    title_->setText(t(QLatin1String(title_key_)));
}

PageWidget* create_title_page(const PageEntry& entry, const Json& settings) {
    std::optional<Json> own_settings;
    if (entry.built_with_settings)
        own_settings = settings;
    return new TitlePage(entry.title_key, std::move(own_settings));
}

} // namespace vq::test
