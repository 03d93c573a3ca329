/*
 * Holds a page's optional copy of the settings and its loaded flag, which decides with the page's
 * offers whether a visit must load rows first.
 */
#include "app/gui/shell/page_widget.h"

namespace vq {

PageWidget::PageWidget(Offers offers, std::optional<Json> settings, QWidget* parent)
    : QWidget(parent), offers_(offers), settings_(std::move(settings)) {}

const Json& PageWidget::settings() const {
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

// A page that does not offer RowsLoadedOnce never needs a first load, even when it offers
// LoadRows.
bool PageWidget::needs_first_load() const {
    return offers(Offer::LoadRows) && offers(Offer::RowsLoadedOnce) && !rows_loaded_once_;
}

} // namespace vq
