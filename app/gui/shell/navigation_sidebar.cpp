/*
 * Builds a scrolling column of page buttons, keeps one of them marked as active and sizes the
 * column to its texts. set_sections discards the old items, creates the new ones, marks the
 * remembered page again and then measures. A click goes through select_page, which moves the mark
 * before it calls the callback given to the constructor. Width is worked out in two stages:
 * fit_buttons measures the texts and stores widest_button_, and apply_width adds room for a scroll
 * bar. Style, font and show events rerun both stages, a resize only the second.
 */
#include "app/gui/shell/navigation_sidebar.h"

#include "app/core/guard.h"
#include "app/core/text_rules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace vq {

namespace {

// Both limits include the layout's side margins but not the scroll bar, for which apply_width may
// go beyond MAX_WIDTH.
constexpr int MIN_WIDTH = 238;
constexpr int MAX_WIDTH = 292;
constexpr int SECTION_GAP = 3;

// Sizes, weights and the shape of the focus frame: the colours come from the theme sheets.
const char* const SIDEBAR_STYLESHEET = R"(
QLabel#SidebarSectionLabel {
    font-size: 12px;
    font-weight: 950;
    letter-spacing: 1.1px;
    padding: 7px 8px 0px 8px;
    text-transform: uppercase;
}
QFrame#SidebarSectionLine {
    max-height: 1px;
    margin: 0px 8px 2px 8px;
}
QFrame#SidebarBottomSeparator {
    max-height: 1px;
    margin: 6px 8px 4px 8px;
}
QPushButton#SidebarButton {
    text-align: left;
    border-radius: 11px;
    padding: 7px 10px;
    min-height: 32px;
    font-size: 13px;
    font-weight: 760;
}
QPushButton#SidebarButton[active="true"] {
    font-weight: 930;
}
QPushButton#SidebarButton[special="true"] {
    text-align: left;
    border-radius: 12px;
    padding: 8px 11px;
    min-height: 34px;
    font-size: 13px;
    font-weight: 850;
    border-width: 1px;
}
QPushButton#SidebarButton[special="true"][active="true"] {
    font-weight: 950;
    border-width: 2px;
}
QScrollArea#SidebarScroll, QWidget#SidebarContent {
    background: transparent;
}
QPushButton#SidebarButton:focus {
    outline-style: solid;
    outline-width: 2px;
    outline-radius: 8px;
}
)";

// The line has no parent here; the layout it is added to gives it one. Its object name picks the
// style sheet rule that sets its margins.
QFrame* make_line(const char* object_name) {
    auto* line = new QFrame;
    line->setObjectName(QLatin1String(object_name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// A style sheet selector such as [active="true"] is not evaluated again when a dynamic property
// changes, so the button has to be unpolished and polished to take on the new look.
void set_active_look(QPushButton* button, const QVariant& active) {
    button->setProperty("active", active);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// The width a button needs and the font it is drawn with at that width.
struct ButtonNeed {
    int width = 0;
    QFont heaviest_font;
};

// The active button is drawn with a heavier font and, at the bottom, a wider border: measure
// each button as it is drawn in both states.
ButtonNeed width_needed_in_either_state(QPushButton* button) {
    // Measuring overwrites the property, so the real state is kept here and put back at the end.
    const QVariant active = button->property("active");
    ButtonNeed need;
    for (const bool state : {true, false}) {
        set_active_look(button, state);
        // The active state is measured first and only a strictly greater width replaces it, so on
        // a tie the active font is the one kept.
        if (button->sizeHint().width() > need.width)
            need = {button->sizeHint().width(), button->font()};
    }
    set_active_look(button, active);
    return need;
}

// A sidebar button's icon: the glyph of `code_point` in its own colours within a light rim.
QIcon navigation_icon(char32_t code_point) {
    // Two device pixels per logical one: an 18-pixel icon is drawn on a 36 by 36 image, while all
    // coordinates below stay logical.
    constexpr qreal RATIO = 2.0;
    const QSizeF size(NAVIGATION_ICON_SIZE, NAVIGATION_ICON_SIZE);
    const auto blank = [&] {
        QImage image((size * RATIO).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(RATIO);
        image.fill(Qt::transparent);
        return image;
    };
    QImage glyph = blank();
    {
        QPainter painter(&glyph);
        QFont font = painter.font();
        // 18 - 4 = 14 pixels, which leaves a margin around the glyph for the rim, drawn one pixel
        // outwards.
        font.setPixelSize(NAVIGATION_ICON_SIZE - 4);
        painter.setFont(font);
        // Glyphs without colours of their own (U+26A0, U+2699) take the dark text colour.
        painter.setPen(QColor(0x10, 0x20, 0x33));
        painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter,
                         QString::fromUcs4(&code_point, 1));
    }
    // Dark glyphs (U+1F3BC, U+1F3A7) vanish on the dark and the blue buttons; a light rim around
    // every glyph keeps each one readable on every button, and is unseen on the light ones.
    QImage rim = glyph;
    {
        QPainter painter(&rim);
        // SourceIn keeps the glyph's coverage and replaces its colours, which turns the copy into
        // a near-white silhouette.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), size), QColor(255, 255, 255, 235));
    }
    QImage icon = blank();
    {
        // The silhouette is stamped one pixel off in eight directions and the glyph goes on last;
        // in another order the rim would cover it.
        QPainter painter(&icon);
        for (const QPointF offset :
             {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0), QPointF(1, 0),
              QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
            painter.drawImage(offset, rim);
        painter.drawImage(QPointF(0, 0), glyph);
    }
    return QIcon(QPixmap::fromImage(icon));
}

} // namespace

QString navigation_button_text(const QString& label) {
    QString escaped = label;
    // For example, "R&B" becomes " R&&B", which the button shows as "R&B".
    escaped.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral(" ") + escaped;
}

NavigationSidebar::NavigationSidebar(std::function<void(const QString&)> on_page_selected,
                                     QWidget* parent)
    : QFrame(parent), on_page_selected_(std::move(on_page_selected)),
      scroll_(new QScrollArea(this)), content_(new QWidget), layout_(new QVBoxLayout(content_)) {
    setObjectName(QStringLiteral("ModernSidebar"));
    setMinimumWidth(MIN_WIDTH);
    setMaximumWidth(MAX_WIDTH);
    setStyleSheet(QLatin1String(SIDEBAR_STYLESHEET));
    layout_->setContentsMargins(9, 9, 9, 9);
    layout_->setSpacing(4);
    content_->setObjectName(QStringLiteral("SidebarContent"));
    scroll_->setObjectName(QStringLiteral("SidebarScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of content_, which was created without a parent and already
    // carries its layout.
    scroll_->setWidget(content_);
    auto* frame_layout = new QVBoxLayout(this);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    frame_layout->addWidget(scroll_);
}

void NavigationSidebar::clear_items() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop, since a rebuild may be started from the click of
            // one of these buttons; hiding takes the button off the screen at once.
            widget->deleteLater();
        }
        // Spacings and stretches are items without a widget. Deleting an item does not delete its
        // widget.
        delete item;
    }
    page_order_.clear();
    buttons_by_key_.clear();
    specs_by_key_.clear();
}

void NavigationSidebar::set_sections(const std::vector<NavigationSection>& sections,
                                     const std::vector<NavigationButton>& bottom_buttons) {
    clear_items();
    bool first = true;
    for (const NavigationSection& section : sections) {
        if (!first)
            layout_->addSpacing(SECTION_GAP);
        first = false;
        auto* title = new QLabel(to_upper(section.title));
        title->setObjectName(QStringLiteral("SidebarSectionLabel"));
        title->setTextFormat(Qt::PlainText);
        layout_->addWidget(title);
        layout_->addWidget(make_line("SidebarSectionLine"));
        for (const NavigationButton& button : section.buttons)
            add_button(button, false);
    }
    layout_->addStretch(1);
    if (!bottom_buttons.empty()) {
        layout_->addWidget(make_line("SidebarBottomSeparator"));
        for (const NavigationButton& button : bottom_buttons)
            add_button(button, true);
    }
    // clear_items leaves the active key alone, so the mark survives a rebuild. If no new button
    // has that key, none is marked.
    if (active_page_key_)
        set_active_page(*active_page_key_);
    fit_buttons();
}

void NavigationSidebar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Fitting re-polishes only the buttons, and their change events do not arrive here, so this
    // does not call itself in a loop.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fit_buttons();
}

void NavigationSidebar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    fit_buttons();
}

void NavigationSidebar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Height decides only whether a scroll bar is needed; the texts need no new measuring.
    apply_width();
}

void NavigationSidebar::apply_width() {
    // With texts needing 292 and a bar of 14, both limits become 306. The bar thus takes its space
    // from the pages, not from the buttons.
    const int width = widest_button_ + scroll_bar_room();
    setMaximumWidth(std::max(MAX_WIDTH, width));
    setMinimumWidth(width);
}

int NavigationSidebar::scroll_bar_room() const {
    // Compares the height the items need with the sidebar's own, without relying on whether the
    // bar is already showing.
    const bool scrolls = content_->minimumSizeHint().height() > height();
    return scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
}

// Longer texts (other languages) widen the sidebar up to its maximum, so that the pages give way
// rather than the button texts; a text too long even then ends in an ellipsis, and its tooltip
// leads with the whole text.
void NavigationSidebar::fit_buttons() {
    const QMargins margins = layout_->contentsMargins();
    // 292 less the two margins of 9 leaves 274 for a button.
    const int room = MAX_WIDTH - margins.left() - margins.right();
    int widest = 0;
    for (auto it = buttons_by_key_.cbegin(); it != buttons_by_key_.cend(); ++it) {
        QPushButton* button = it.value();
        const NavigationButton& spec = specs_by_key_[it.key()];
        const QString text = navigation_button_text(spec.label);
        // An earlier pass may have shortened the text, so the full text and plain tooltip are
        // restored before measuring.
        button->setText(text);
        button->setToolTip(spec.tooltip);
        const ButtonNeed need = width_needed_in_either_state(button);
        const int excess = need.width - room;
        if (excess > 0) {
            // Only the text can shrink, not the icon or padding, so the whole excess comes off its
            // length: a button needing 300 is 26 over, and a text 240 long is cut to 214.
            // Measuring in the heaviest font makes the result fit in both states.
            const QFontMetrics metrics(need.heaviest_font);
            button->setText(
                metrics.elidedText(text, Qt::ElideRight, metrics.horizontalAdvance(text) - excess));
            button->setToolTip(spec.tooltip.isEmpty() ? spec.label
                                                      : spec.label + u'\n' + spec.tooltip);
        }
        widest = std::max(widest, std::min(need.width, room));
    }
    // A widest button of 200 gives 218, raised to 238; one of 260 gives 278; one capped at 274
    // gives exactly 292.
    widest_button_ = std::clamp(widest + margins.left() + margins.right(), MIN_WIDTH, MAX_WIDTH);
    apply_width();
}

void NavigationSidebar::add_button(const NavigationButton& spec, bool special) {
    auto* button = new QPushButton(navigation_button_text(spec.label));
    button->setIcon(navigation_icon(spec.icon));
    button->setIconSize(QSize(NAVIGATION_ICON_SIZE, NAVIGATION_ICON_SIZE));
    button->setObjectName(QStringLiteral("SidebarButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(spec.tooltip);
    button->setProperty("active", false);
    button->setProperty("special", special);
    // The handler holds its own copy, because spec is a reference that need not outlive this call.
    const QString key = spec.key;
    connect(button, &QPushButton::clicked, this,
            guard("sidebar button", [this, key] { select_page(key); }));
    layout_->addWidget(button);
    // Keys must be unique: the hashes keep one button per key, and marking and fitting go through
    // them.
    page_order_.append(key);
    buttons_by_key_.insert(key, button);
    specs_by_key_.insert(key, spec);
}

void NavigationSidebar::select_page(const QString& page_key) {
    set_active_page(page_key);
    // An empty std::function throws when called, so a sidebar without a callback just moves the
    // mark.
    if (on_page_selected_)
        on_page_selected_(page_key);
}

void NavigationSidebar::set_active_page(const QString& page_key) {
    // Remembered even when no button has this key yet, so that a later set_sections can mark it.
    // The callback is not called from here, so the page can be marked without reporting a
    // selection.
    active_page_key_ = page_key;
    for (auto it = buttons_by_key_.cbegin(); it != buttons_by_key_.cend(); ++it) {
        set_active_look(it.value(), it.key() == page_key);
        it.value()->update();
    }
}

} // namespace vq
