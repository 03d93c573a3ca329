/*
 * Lists the files whose deep analysis failed on top of SourceListPage, which is handed a fixed
 * description of the page. failed_spec supplies the texts, columns and row limit, and load_rows
 * passes a query to start_load. The refresh button goes through the same load_rows that the page
 * offers to the window.
 */
#include "app/gui/source/failed_files_widget.h"

#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/review_queue_store.h"
#include "app/source/source_list_queries.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// The failures page reads at most this many rows unless the settings say otherwise.
constexpr int FAILED_PAGE_DEFAULT_LIMIT = 200;

SourceListPageSpec failed_spec() {
    using F = TableColumn;
    return {"failed.title",
            u"deep_failed_results"_s,
            {90, 320, 360, 700},
            {"failed.column.filename", "failed.column.error", "failed.column.path"},
            {F::field({}, u"filename"_s), F::field({}, u"deep_analysis_error"_s),
             F::field({}, u"file_path"_s)},
            "failed.status.summary",
            "failed.status.added_to_queue_detailed",
            REVIEW_REASON_DEEP_ANALYSIS_FAILED,
            REVIEW_SOURCE_DEEP_FAILED,
            FAILED_RESULT_LIMIT_KEY,
            FAILED_PAGE_DEFAULT_LIMIT};
}

} // namespace

FailedFilesWidget::FailedFilesWidget(const Json& settings, DatabaseManager& database,
                                     QWidget* parent)
    : SourceListPage(Offer::LoadRows | Offer::RowsLoadedOnce, settings, database, failed_spec(),
                     parent),
      refresh_button_(new QPushButton(this)) {
    // Index 0 puts the button ahead of whatever the row already holds.
    action_row()->insertWidget(0, refresh_button_);
    connect(refresh_button_, &QPushButton::clicked, this,
            user_action("load failed files", [this] { load_rows(); }));
    // retranslate_controls dereferences the button, so it has to exist before the texts are set.
    retranslate_ui();
}

void FailedFilesWidget::load_rows() {
    // The limit is read here and captured by value, so the query needs nothing from the page once
    // it is started.
    const int limit = result_limit();
    start_load([limit](DatabaseManager& db) { return get_deep_failed_files(db, limit); });
}

void FailedFilesWidget::retranslate_controls() {
    refresh_button_->setText(t(u"failed.refresh"_s));
}

} // namespace vq
