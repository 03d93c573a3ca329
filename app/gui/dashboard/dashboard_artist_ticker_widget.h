#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QTimer;

// A line of artist names that scrolls to the left while it is shown and the mouse is not over it,
// repeating with a gap; the fallback text stands still when there are no names.
namespace vq {

class DashboardArtistTickerWidget : public QFrame {
    Q_OBJECT

public:
    static constexpr int SCROLL_STEP_PIXELS = 2;
    static constexpr int ITEM_GAP_PIXELS = 56;
    static constexpr int STEP_INTERVAL_MS = 34;

    explicit DashboardArtistTickerWidget(QWidget* parent = nullptr);

    // Builds the line from `names` (prefix and separator in the current language), restarts it at
    // offset 0 and runs it when visible.
    void set_artist_names(const QStringList& names);
    void retranslate_ui();
    // One scroll step (the timer's timeout).
    void advance();

    const QString& full_text() const { return full_text_; }
    const QString& fallback_text() const { return fallback_text_; }
    int offset_pixels() const { return offset_pixels_; }
    bool is_scrolling() const;
    int cycle_width() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start_when_text();
    void build_full_text();

    QStringList names_;
    QString full_text_;
    QString fallback_text_;
    int offset_pixels_ = 0;
    QTimer* timer_;
};

} // namespace vq
