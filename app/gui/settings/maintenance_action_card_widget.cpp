#include "app/gui/settings/maintenance_action_card_widget.h"

#include "app/core/guard.h"
#include "app/gui/widgets/context_help_button.h"
#include "app/gui/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vq {

namespace {

// Fixed look, the same in both themes.
constexpr const char* CARD_STYLE = R"(
QFrame#MaintenanceActionCard {
    border: 1px solid rgba(127, 127, 127, 0.38);
    border-radius: 14px;
    background: rgba(127, 127, 127, 0.08);
}
QLabel#MaintenanceActionTitle {
    font-size: 15px;
    font-weight: 850;
}
QLabel#MaintenanceActionDescription {
    font-size: 13px;
    font-weight: 520;
}
QPushButton#MaintenanceActionButton {
    padding: 8px 14px;
    min-height: 34px;
    border-radius: 11px;
    font-size: 13px;
    font-weight: 800;
}
QPushButton#MaintenanceActionButton:disabled {
    opacity: 0.52;
}
)";

// A title up to this width stays on one line; a longer one may wrap when the card is narrow, so
// that the buttons keep room for their whole texts.
constexpr int TITLE_ONE_LINE_MAX_WIDTH = 220;

} // namespace

MaintenanceActionCardWidget::MaintenanceActionCardWidget(QWidget* parent)
    : QFrame(parent), title_(new QLabel(this)), summary_(new QLabel(this)),
      help_(new ContextHelpButton({}, {}, this)), button_row_(new FlowLayout) {
    setObjectName(QStringLiteral("MaintenanceActionCard"));
    setStyleSheet(QString::fromLatin1(CARD_STYLE));
    // Its height follows its wrapped texts at the width it gets (a fixed height would keep the
    // height of one guessed width and cut the summary's last lines).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_->setObjectName(QStringLiteral("MaintenanceActionTitle"));
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    summary_->setObjectName(QStringLiteral("MaintenanceActionDescription"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);

    auto* title_row = new QHBoxLayout;
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(8);
    title_row->addWidget(title_, 0, Qt::AlignTop);
    title_row->addWidget(help_, 0, Qt::AlignTop);
    title_row->addStretch(1);

    auto* text_column = new QVBoxLayout;
    text_column->setContentsMargins(0, 0, 0, 0);
    text_column->setSpacing(5);
    text_column->addLayout(title_row);
    text_column->addWidget(summary_);

    // In a narrow window (or with the longer texts of another language) the buttons wrap onto
    // further rows and the card grows, instead of running past its right edge.
    button_row_->setContentsMargins(0, 0, 0, 0);
    button_row_->setSpacing(8);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    layout->addLayout(text_column, 1);
    layout->addLayout(button_row_);
}

void MaintenanceActionCardWidget::set_text(const QString& title, const QString& summary,
                                           const QString& help_title, const QString& help_message) {
    title_->setText(title);
    // A wrapped label's preferred width is a guess that would break short titles; the card's
    // own font must be in place before the title is measured.
    title_->ensurePolished();
    // A title 150 pixels wide gets a minimum of 151 and stays on one line; one of 300 is held to
    // 220 and may wrap.
    title_->setMinimumWidth(
        std::min(title_->fontMetrics().horizontalAdvance(title) + 1, TITLE_ONE_LINE_MAX_WIDTH));
    summary_->setText(summary);
    help_->set_help_text(help_title, help_message);
}

QPushButton* MaintenanceActionCardWidget::add_action_button(std::function<void()> callback,
                                                            int minimum_width, int maximum_width) {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("MaintenanceActionButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(minimum_width);
    button->setMaximumWidth(maximum_width);
    connect(button, &QPushButton::clicked, this,
            guard("maintenance action button", [callback = std::move(callback)] { callback(); }));
    button_row_->addWidget(button);
    buttons_.append(button);
    return button;
}

// Reaches only the buttons recorded by add_action_button; the help button stays usable.
void MaintenanceActionCardWidget::set_actions_enabled(bool enabled) {
    for (QPushButton* button : buttons_)
        button->setEnabled(enabled);
}

} // namespace vq
