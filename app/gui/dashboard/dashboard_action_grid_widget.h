/*
 * Declares the description of a card, the card itself and the grid widget that owns the cards and
 * forwards their navigation signal.
 */
#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

// The six navigation cards of the dashboard, two rows of three.
namespace vq {

class CardGridLayout;

// The page key and the icon are used as they are; the other fields are language keys that the card
// resolves through t() when it sets its texts.
struct DashboardActionSpec {
    QString page_key;
    QString icon;
    QString title_key;
    QString subtitle_key;
    QString button_key;
    QString tooltip_key;
};

class DashboardActionCard : public QFrame {
    Q_OBJECT

public:
    explicit DashboardActionCard(DashboardActionSpec spec, QWidget* parent = nullptr);

    void retranslate_ui();

    const DashboardActionSpec& spec() const { return spec_; }
    QPushButton* open_button() const { return button_; }
    QString title() const;
    QString subtitle() const;

signals:
    void navigate_requested(const QString& page_key);

private:
    // Must stay declared before icon_: members are initialised in this order, and icon_ is built
    // from spec_.icon.
    DashboardActionSpec spec_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* button_;
};

class DashboardActionGridWidget : public QWidget {
    Q_OBJECT

public:
    explicit DashboardActionGridWidget(QWidget* parent = nullptr);

    // The order of the list is the order in which the cards enter the grid.
    static std::vector<DashboardActionSpec> build_specs();
    void rebuild_cards();
    void retranslate_ui();

    const QList<DashboardActionCard*>& cards() const { return cards_; }
    CardGridLayout* grid() const { return grid_; }

signals:
    void navigate_requested(const QString& page_key);

private:
    QLabel* title_;
    CardGridLayout* grid_;
    // Plain pointers to child widgets; Qt's parent relation owns them, and rebuild_cards() empties
    // the list when it schedules their deletion.
    QList<DashboardActionCard*> cards_;
};

} // namespace vq
