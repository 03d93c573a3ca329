/*
 * Gives pages their shared state and wiring: an optional copy of the settings, the flag that tells
 * whether rows still have to be loaded, and buttons and table views connected to user actions. A
 * settings change can clear the flag, and needs_first_load then turns true again until the page
 * sets it. A failed action travels from its guard to report_action_failure, which passes the text
 * to the display the page has installed.
 */
#include "app/gui/shell/page_widget.h"

#include "app/gui/widgets/result_table_view.h"
#include "app/gui/widgets/row_table_model.h"
#include "app/gui/widgets/status_banner_widget.h"

#include <QPushButton>

namespace vq {

PageWidget::PageWidget(Offers offers, std::optional<Json> settings, QWidget* parent)
    : QWidget(parent), offers_(offers), settings_(std::move(settings)) {}

const Json& PageWidget::settings() const {
    // Callers get a reference, so the fallback object has to outlive the call.
    static const Json empty = Json::object();
    return settings_ ? *settings_ : empty;
}

void PageWidget::replace_widget_settings(const Json& settings) {
    if (settings_)
        settings_ = settings;
}

void PageWidget::defer_row_reload_after_settings_change(const Json& settings) {
    replace_widget_settings(settings);
    if (offers(Offer::RowsLoadedOnce))
        rows_loaded_once_ = false;
}

QPushButton* PageWidget::action_button(const char* context, std::function<void()> action) {
    auto* button = new QPushButton(this);
    connect(button, &QPushButton::clicked, this, user_action(context, std::move(action)));
    return button;
}

void PageWidget::open_file_detail_on_double_click(ResultTableView* view,
                                                  const RowTableModel* model) {
    connect(view, &ResultTableView::cell_double_clicked, this,
            user_action("open file detail", [this, model](int row, int column) {
                const QString path = model->opened_file_path(row, column);
                if (!path.isEmpty())
                    emit file_selected(path);
            }));
}

void PageWidget::show_action_failures_on(StatusBannerWidget* banner) {
    show_action_failures_with(banner->action_failure_reporter());
}

void PageWidget::show_action_failures_with(FailureReporter show) {
    action_failure_reporter_ = std::move(show);
}

// Reads the reporter when a failure arrives, so a button may be wired before its page installs the
// display.
void PageWidget::report_action_failure(const QString& error_text) const {
    if (action_failure_reporter_)
        action_failure_reporter_(error_text);
}

bool PageWidget::needs_first_load() const {
    return offers(Offer::LoadRows) && offers(Offer::RowsLoadedOnce) && !rows_loaded_once_;
}

} // namespace vq
