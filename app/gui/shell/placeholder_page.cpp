/*
 * Shows a translated title at the top of an otherwise empty page.
 */
#include "app/gui/shell/placeholder_page.h"

#include "app/shell/language_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vq {

PlaceholderPage::PlaceholderPage(const char* title_key, std::optional<Json> settings,
                                 QWidget* parent)
    : PageWidget({}, std::move(settings), parent), title_key_(title_key), title_(new QLabel(this)) {
    title_->setObjectName(QStringLiteral("PageTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addStretch(1);
    // A virtual call in a constructor runs this class's own version, and title_ must already exist
    // because that version writes to it.
    retranslate_ui();
}

void PlaceholderPage::retranslate_ui() {
    title_->setText(t(QLatin1String(title_key_)));
}

} // namespace vq
