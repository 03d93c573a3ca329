#pragma once

#include "app/dashboard/dashboard_summary.h"

#include <QFrame>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The row of four summary cards under the dashboard's hero, filled from the dashboard summary.
namespace vq {

// The whole number of a summary value; 0 for an absent or empty one.
qint64 to_int(const QVariant& value);
// numerator / denominator * 100; 0 when the denominator is 0 or less.
double calculate_percent(qint64 numerator, qint64 denominator);

// One label/value line of a card.
class DashboardDetailRow : public QWidget {
    Q_OBJECT

public:
    DashboardDetailRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString label_text() const;
    QString value_text() const;

private:
    QLabel* label_;
    QLabel* value_;
};

class DashboardCockpitCard : public QFrame {
    Q_OBJECT

public:
    explicit DashboardCockpitCard(const QString& title, QWidget* parent = nullptr);

    void set_title(const QString& title);
    void set_primary(const QString& value, const QString& subtitle);
    void clear_details();
    void add_detail(const QString& label, const QString& value);

    QString title() const;
    QString primary() const;
    QString subtitle() const;
    QList<DashboardDetailRow*> detail_rows() const;

protected:
    QVBoxLayout* card_layout() const { return layout_; }

private:
    QVBoxLayout* layout_;
    QLabel* title_;
    QLabel* primary_;
    QLabel* subtitle_;
    QWidget* details_;
    QVBoxLayout* details_layout_;
};

// A card with a progress bar between its subtitle and its detail rows.
class DashboardProgressCard : public DashboardCockpitCard {
    Q_OBJECT

public:
    explicit DashboardProgressCard(const QString& title, QWidget* parent = nullptr);

    // The bar holds hundredths of a percent (cut, not rounded) and shows "12.34%".
    void set_progress(double percent);
    QProgressBar* progress_bar() const { return progress_; }

private:
    QProgressBar* progress_;
};

class DashboardCockpitSummaryWidget : public QWidget {
    Q_OBJECT

public:
    explicit DashboardCockpitSummaryWidget(QWidget* parent = nullptr);

    void retranslate_ui();
    void refresh_summary(const DashboardSummary& summary);

    DashboardProgressCard* deep_card() const { return deep_card_; }
    DashboardCockpitCard* device_card() const { return device_card_; }
    DashboardCockpitCard* archive_card() const { return archive_card_; }
    DashboardCockpitCard* queue_card() const { return queue_card_; }

private:
    DashboardProgressCard* deep_card_;
    DashboardCockpitCard* device_card_;
    DashboardCockpitCard* archive_card_;
    DashboardCockpitCard* queue_card_;
    // What the cards show, so a language change can set their texts again.
    std::optional<DashboardSummary> last_summary_;
};

} // namespace vq
