#include "app/gui/settings/maintenance_widget.h"

#include "app/shell/language_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vq {

MaintenanceWidget::MaintenanceWidget(const Json& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), title_(new QLabel(this)) {
    title_->setObjectName(QStringLiteral("PageTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addStretch(1);
    retranslate_ui();
}

void MaintenanceWidget::retranslate_ui() {
    title_->setText(t(QStringLiteral("maintenance.title")));
}

} // namespace vq
