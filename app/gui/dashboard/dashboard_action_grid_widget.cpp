/*
 * Shows the dashboard's shortcut cards and turns a click on one into a request to open a page.
 * build_specs() describes the cards as page keys, icons and language keys, and rebuild_cards()
 * makes a widget from each description and places it in the grid. A card's button emits the card's
 * navigate_requested with its page key, which the grid widget passes on under the same signal
 * name. Texts are looked up in retranslate_ui(), so a language change needs no new cards.
 */
#include "app/gui/dashboard/dashboard_action_grid_widget.h"

#include "app/core/guard.h"
#include "app/gui/widgets/card_grid_layout.h"
#include "app/shell/language_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Two rows of three where the window is wide enough.
constexpr int CARDS_PER_ROW = 3;

// Derives the language keys from two names, since the page key and the name used in the card's
// texts can differ. "review_queue" with "review" gives the title key
// "dashboard.action.review.title" but the tooltip key "nav.review_queue.tooltip". The icon goes
// through fromUcs4 with length 1 because a code point such as U+1F50E takes two UTF-16 units and
// does not fit one QChar.
DashboardActionSpec action_spec(const char* page_key, char32_t icon, const char* name) {
    const QString page = QString::fromLatin1(page_key);
    const QString prefix = u"dashboard.action."_s + QString::fromLatin1(name);
    return {page,
            QString::fromUcs4(&icon, 1),
            prefix + u".title"_s,
            prefix + u".subtitle"_s,
            prefix + u".button"_s,
            u"nav."_s + page + u".tooltip"_s};
}

} // namespace

DashboardActionCard::DashboardActionCard(DashboardActionSpec spec, QWidget* parent)
    : QFrame(parent), spec_(std::move(spec)), icon_(new QLabel(spec_.icon, this)),
      title_(new QLabel(this)), subtitle_(new QLabel(this)), button_(new QPushButton(this)) {
    setObjectName(u"DashboardActionCard"_s);
    icon_->setObjectName(u"DashboardActionIcon"_s);
    title_->setObjectName(u"DashboardActionTitle"_s);
    title_->setWordWrap(true);
    subtitle_->setObjectName(u"DashboardActionSubtitle"_s);
    subtitle_->setWordWrap(true);
    button_->setObjectName(u"DashboardActionButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(icon_);
    header->addWidget(title_, 1);
    layout->addLayout(header);
    layout->addWidget(subtitle_);
    // Takes up the spare height, so the button stays at the bottom edge however short the subtitle
    // is.
    layout->addStretch(1);
    layout->addWidget(button_);

    connect(button_, &QPushButton::clicked, this,
            guard("dashboard action", [this](bool) { emit navigate_requested(spec_.page_key); }));
    // The labels and the button have no text until this call; the icon was set above because it
    // does not depend on the language.
    retranslate_ui();
}

void DashboardActionCard::retranslate_ui() {
    title_->setText(t(spec_.title_key));
    subtitle_->setText(t(spec_.subtitle_key));
    button_->setText(t(spec_.button_key));
    const QString tooltip = t(spec_.tooltip_key);
    // Set on the button and on the card, so the same hint appears over either.
    button_->setToolTip(tooltip);
    setToolTip(tooltip);
}

QString DashboardActionCard::title() const {
    return title_->text();
}
QString DashboardActionCard::subtitle() const {
    return subtitle_->text();
}

DashboardActionGridWidget::DashboardActionGridWidget(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), grid_(new CardGridLayout(CARDS_PER_ROW)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    title_->setObjectName(u"DashboardSectionTitle"_s);
    header->addWidget(title_);
    header->addStretch(1);
    layout->addLayout(header);
    grid_->set_spacing(10, 5);
    // The grid was created without a parent; adding it here gives it to the outer layout, and this
    // comes before rebuild_cards() puts widgets into it.
    layout->addLayout(grid_);
    rebuild_cards();
    retranslate_ui();
}

std::vector<DashboardActionSpec> DashboardActionGridWidget::build_specs() {
    return {
        action_spec("search", U'\U0001F50E', "search"),
        action_spec("review_queue", U'\u2705', "review"),
        action_spec("library_organizer", U'\U0001F9E0', "organizer"),
        action_spec("organized_library", U'\U0001F3BC', "organized"),
        action_spec("playback_queue", U'\U0001F3A7', "playback"),
        action_spec("floppy_creator", U'\U0001F4BE', "floppy"),
    };
}

void DashboardActionGridWidget::rebuild_cards() {
    for (DashboardActionCard* card : std::as_const(cards_)) {
        grid_->removeWidget(card);
        // Deletion waits for the event loop, so a rebuild set off by a card's own click does not
        // destroy the sender while its signal is still running.
        card->deleteLater();
    }
    cards_.clear();
    const std::vector<DashboardActionSpec> specs = build_specs();
    for (int index = 0; index < static_cast<int>(specs.size()); ++index) {
        auto* card = new DashboardActionCard(specs[static_cast<size_t>(index)], this);
        // Signal connected to signal: the page key travels on unchanged.
        connect(card, &DashboardActionCard::navigate_requested, this,
                &DashboardActionGridWidget::navigate_requested);
        grid_->addWidget(card);
        cards_.append(card);
    }
}

void DashboardActionGridWidget::retranslate_ui() {
    title_->setText(t(u"dashboard.actions.title"_s));
    for (DashboardActionCard* card : std::as_const(cards_))
        card->retranslate_ui();
}

} // namespace vq
