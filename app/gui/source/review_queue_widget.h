#pragma once

#include "app/gui/shell/page_widget.h"
#include "app/gui/source/review_queue_basket.h"
#include "app/gui/widgets/ticked_table.h"

#include <QPointer>
#include <QThread>

class QLabel;
class QPushButton;

namespace vq {

class DatabaseManager;
class PlaybackControlsWidget;
class StatusBannerWidget;

// The waiting entries of the review queue, newest first: hand their files to the floppy basket,
// take entries off the queue, empty it, play a file or open its detail. Loads its own rows.
class ReviewQueueWidget : public PageWidget {
    Q_OBJECT

public:
    static constexpr int ROW_LIMIT = 1000;

    ReviewQueueWidget(const Json& settings, DatabaseManager& database,
                      FloppyBasketHandOff add_to_basket, QWidget* parent = nullptr);
    ~ReviewQueueWidget() override;

    void load_rows() override;
    void retranslate_ui() override;

    void add_selected_to_floppy_basket();
    void remove_selected();
    void empty_queue();
    void play_current();
    // The hand-off to the floppy basket runs on its worker thread, its button disabled meanwhile.
    bool is_adding() const { return add_thread_ != nullptr; }

    RowTableModel* model() const { return ticked_.model; }
    ResultTableView* table() const { return ticked_.view; }
    StatusBannerWidget* status_banner() const { return status_; }
    QPushButton* refresh_button() const { return refresh_; }
    QPushButton* add_to_basket_button() const { return add_to_basket_; }
    QPushButton* remove_button() const { return remove_; }
    QPushButton* empty_button() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh_status();
    void show_message(const QString& message);

    DatabaseManager& database_;
    FloppyBasketHandOff add_to_basket_callback_;
    QPointer<QThread> add_thread_;
    QLabel* title_;
    QLabel* description_;
    QPushButton* refresh_;
    QPushButton* add_to_basket_;
    QPushButton* remove_;
    QPushButton* empty_;
    StatusBannerWidget* status_;
    PlaybackControlsWidget* playback_;
    TickedTable ticked_;
};

} // namespace vq
