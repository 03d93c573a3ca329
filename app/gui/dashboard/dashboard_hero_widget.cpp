/*
 * Lays the banner out as one horizontal row: text and ticker on the left take the spare width, the
 * logo sits at its fixed size on the right. The constructor creates the children first, arranges
 * them, and then fills them through load_logo() and retranslate_ui(), the same public methods that
 * serve later reloads and language changes. Artist names pass straight through to the ticker and
 * are not kept here.
 */
#include "app/gui/dashboard/dashboard_hero_widget.h"

#include "app/core/program_paths.h"
#include "app/gui/dashboard/dashboard_artist_ticker_widget.h"
#include "app/shell/language_service.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Both the label's fixed size and the box the image is scaled into. With the aspect ratio kept, a
// 336x132 image becomes 168x66 and is centred in the label.
constexpr QSize LOGO_SIZE{168, 132};

QLabel* named_label(const char* object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

} // namespace

// Only the hero file is checked; the icon path is returned even if that file is absent, so a
// caller has to test the result.
QString get_hero_logo_path() {
    const QString hero = program_data_folder() + u"/app-hero-logo.png"_s;
    return QFileInfo::exists(hero) ? hero : program_data_folder() + u"/app-icon.png"_s;
}

DashboardHeroWidget::DashboardHeroWidget(QWidget* parent)
    : QFrame(parent), eyebrow_(named_label("DashboardHeroEyebrow", this)),
      title_(named_label("DashboardHeroTitle", this)),
      subtitle_(named_label("DashboardHeroSubtitle", this)),
      ticker_(new DashboardArtistTickerWidget(this)),
      logo_(named_label("DashboardHeroLogo", this)) {
    setObjectName(u"DashboardHero"_s);
    setMinimumHeight(166);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 14, 18, 14);
    layout->setSpacing(16);

    auto* text_panel = new QWidget(this);
    text_panel->setObjectName(u"DashboardHeroTextPanel"_s);
    auto* text_layout = new QVBoxLayout(text_panel);
    text_layout->setContentsMargins(5, 0, 0, 0);
    text_layout->setSpacing(5);
    title_->setWordWrap(true);
    subtitle_->setWordWrap(true);
    QFont subtitle_font = subtitle_->font();
    // Two points above the inherited size but at least 12: 9 gives 12, 11 gives 13. A font sized
    // in pixels reports -1, which also ends at 12.
    subtitle_font.setPointSizeF(std::max(subtitle_font.pointSizeF() + 2.0, 12.0));
    subtitle_font.setWeight(QFont::DemiBold);
    subtitle_->setFont(subtitle_font);
    auto* ticker_row = new QHBoxLayout();
    ticker_row->setContentsMargins(0, 0, 0, 0);
    ticker_row->setSpacing(0);
    ticker_row->addWidget(ticker_);
    text_layout->addWidget(eyebrow_);
    text_layout->addWidget(title_);
    text_layout->addWidget(subtitle_);
    text_layout->addLayout(ticker_row);
    text_layout->addStretch(1);
    layout->addWidget(text_panel, 1);

    auto* right_panel = new QWidget(this);
    right_panel->setObjectName(u"DashboardHeroRightPanel"_s);
    auto* right_layout = new QVBoxLayout(right_panel);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(0);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setFixedSize(LOGO_SIZE);
    right_layout->addWidget(logo_, 0, Qt::AlignCenter);
    layout->addWidget(right_panel, 0, Qt::AlignRight | Qt::AlignVCenter);

    load_logo();
    retranslate_ui();
}

void DashboardHeroWidget::retranslate_ui() {
    eyebrow_->setText(t(u"dashboard.hero.eyebrow"_s));
    title_->setText(t(u"dashboard.hero.title"_s));
    subtitle_->setText(t(u"dashboard.hero.subtitle"_s));
    ticker_->retranslate_ui();
}

void DashboardHeroWidget::refresh_summary(const QStringList& artist_names) {
    ticker_->set_artist_names(artist_names);
}

// A missing file and one that cannot be decoded both give a null image, and the label is then
// hidden so that it takes no room in the layout.
void DashboardHeroWidget::load_logo() {
    const QString path = get_hero_logo_path();
    QImageReader reader(path);
    const QImage image = QFileInfo::exists(path) ? reader.read() : QImage();
    if (image.isNull()) {
        logo_->hide();
        return;
    }
    logo_->setPixmap(
        QPixmap::fromImage(image.scaled(LOGO_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Needed when an earlier call found no image and hid the label.
    logo_->show();
}

} // namespace vq
