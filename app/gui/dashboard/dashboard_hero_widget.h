#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;

// The banner at the top of the dashboard: three lines of text, the artist ticker and the logo.
namespace vq {

class DashboardArtistTickerWidget;

// data/app-hero-logo.png in the program folder when it exists, else data/app-icon.png.
QString get_hero_logo_path();

class DashboardHeroWidget : public QFrame {
    Q_OBJECT

public:
    explicit DashboardHeroWidget(QWidget* parent = nullptr);

    void retranslate_ui();
    // Reloads the ticker with this refresh's names.
    void refresh_summary(const QStringList& artist_names);
    void load_logo();

    DashboardArtistTickerWidget* ticker() const { return ticker_; }
    QLabel* logo_label() const { return logo_; }

private:
    QLabel* eyebrow_;
    QLabel* title_;
    QLabel* subtitle_;
    DashboardArtistTickerWidget* ticker_;
    QLabel* logo_;
};

} // namespace vq
