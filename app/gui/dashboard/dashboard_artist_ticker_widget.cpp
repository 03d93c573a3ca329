/*
 * Draws the artist names as one long string and moves it left by a few pixels at each timer tick.
 * The names are joined once into full_text_; advance() changes the offset and paintEvent() repeats
 * the string from there across the widget. An empty full_text_ means there is nothing to scroll,
 * and the timer start, the step and the painting test for it.
 */
#include "app/gui/dashboard/dashboard_artist_ticker_widget.h"

#include "app/core/guard.h"
#include "app/shell/language_service.h"

#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vq {

DashboardArtistTickerWidget::DashboardArtistTickerWidget(QWidget* parent)
    : QFrame(parent), timer_(new QTimer(this)) {
    setObjectName(u"DashboardArtistTicker"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(34);
    timer_->setInterval(STEP_INTERVAL_MS);
    connect(timer_, &QTimer::timeout, this, guard("artist ticker step", [this] { advance(); }));
    retranslate_ui();
}

// The text is rebuilt before the timer is touched. Names set while the widget is hidden do not
// start the timer; showEvent() does that later.
void DashboardArtistTickerWidget::set_artist_names(const QStringList& names) {
    offset_pixels_ = 0;
    names_ = names;
    build_full_text();
    if (names.isEmpty())
        timer_->stop();
    else if (isVisible())
        timer_->start();
    update();
}

void DashboardArtistTickerWidget::build_full_text() {
    if (names_.isEmpty()) {
        full_text_.clear();
        return;
    }
    // The joint also follows the prefix: with prefix "P", separator "*" and names A and B the line
    // reads "P  *  A  *  B".
    const QString joint = u"  "_s + t(u"dashboard.artist_ticker.separator"_s) + u"  "_s;
    full_text_ = t(u"dashboard.artist_ticker.prefix"_s) + joint + names_.join(joint);
}

// The line keeps its names and its place; only the words around them follow the language.
void DashboardArtistTickerWidget::retranslate_ui() {
    fallback_text_ = t(u"dashboard.artist_ticker.empty"_s);
    build_full_text();
    // Translated words can make the line shorter, so the old offset is brought back into the new
    // cycle. The gap keeps the divisor above zero.
    if (!full_text_.isEmpty())
        offset_pixels_ %= cycle_width();
    update();
}

void DashboardArtistTickerWidget::advance() {
    if (full_text_.isEmpty())
        return;
    // With a text 244 pixels wide the cycle is 300, so offset 298 steps to 0, where the next copy
    // stands exactly in place of the first.
    offset_pixels_ = (offset_pixels_ + SCROLL_STEP_PIXELS) % cycle_width();
    update();
}

bool DashboardArtistTickerWidget::is_scrolling() const {
    return timer_->isActive();
}

int DashboardArtistTickerWidget::cycle_width() const {
    return fontMetrics().horizontalAdvance(full_text_) + ITEM_GAP_PIXELS;
}

QSize DashboardArtistTickerWidget::sizeHint() const {
    return {640, 34};
}

void DashboardArtistTickerWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    // Centres the text by its baseline: height 34, ascent 12 and descent 4 give 21, which leaves 9
    // pixels above and below.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    if (full_text_.isEmpty()) {
        painter.drawText(0, baseline, fallback_text_);
        return;
    }
    painter.setClipRect(rect());
    const int cycle = cycle_width();
    // Starts left of the edge and adds copies until the width is filled: width 640, cycle 300 and
    // offset 100 draw at -100, 200 and 500.
    for (int x = -offset_pixels_; x < width(); x += cycle)
        painter.drawText(x, baseline, full_text_);
}

void DashboardArtistTickerWidget::enterEvent(QEnterEvent* event) {
    // The offset is kept, so scrolling resumes from the same place when the pointer leaves.
    timer_->stop();
    QFrame::enterEvent(event);
}

void DashboardArtistTickerWidget::leaveEvent(QEvent* event) {
    start_when_text();
    QFrame::leaveEvent(event);
}

void DashboardArtistTickerWidget::showEvent(QShowEvent* event) {
    start_when_text();
    QFrame::showEvent(event);
}

void DashboardArtistTickerWidget::hideEvent(QHideEvent* event) {
    timer_->stop();
    QFrame::hideEvent(event);
}

void DashboardArtistTickerWidget::start_when_text() {
    if (!full_text_.isEmpty())
        timer_->start();
}

} // namespace vq
