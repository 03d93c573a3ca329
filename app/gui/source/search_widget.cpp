/*
 * Builds the file name search page on top of SourceListPage. Enter or the button copies the typed
 * text and the row limit into a query, which the base runs on a worker and shows in its table.
 * Before playing a file, the base asks this page whether something stands in the way; a missing
 * file is then explained in the status banner, with the help of the archive lookup.
 */
#include "app/gui/source/search_widget.h"

#include "app/core/number_text.h"
#include "app/core/path_text.h"
#include "app/gui/widgets/status_banner_widget.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/review_queue_store.h"
#include "app/source/source_list_queries.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

TableColumn size_column() {
    TableColumn column;
    // A null size is passed on as nullopt, because toLongLong() would turn it into 0 and a file of
    // unknown size would read like an empty one.
    column.text = [](const TableRow& row) {
        const QVariant size = row.value(u"file_size_bytes"_s);
        return format_bytes(size.isNull() ? std::nullopt
                                          : std::optional<std::int64_t>(size.toLongLong()));
    };
    return column;
}

SourceListPageSpec search_spec() {
    using F = TableColumn;
    // Headers and fields pair up by position, 11 of each. The widths list has 12 entries, as its
    // first one is for the tick column.
    return {"search.title",
            u"search_results"_s,
            {90, 420, 120, 120, 90, 130, 80, 80, 80, 70, 70, 70},
            {"search.column.filename", "search.column.size", "search.column.deep_status",
             "search.column.quality", "search.column.density", "search.column.yamaha",
             "search.column.roland", "search.column.korg", "search.column.xg", "search.column.gs",
             "search.column.gm"},
            {F::field({}, u"filename"_s), size_column(), F::field({}, u"deep_analysis_status"_s),
             F::field({}, u"quality_score"_s), F::field({}, u"arrangement_density"_s),
             F::field({}, u"yamaha_detected"_s), F::field({}, u"roland_detected"_s),
             F::field({}, u"korg_detected"_s), F::field({}, u"xg_detected"_s),
             F::field({}, u"gs_detected"_s), F::field({}, u"gm_detected"_s)},
            "search.status.summary",
            "search.status.added_to_queue_detailed",
            REVIEW_REASON_MANUAL,
            REVIEW_SOURCE_SEARCH,
            SEARCH_RESULT_LIMIT_KEY,
            SEARCH_DEFAULT_LIMIT};
}

} // namespace

SearchWidget::SearchWidget(const Json& settings, DatabaseManager& database,
                           ArchivedSourceLookup find_archived_source, QWidget* parent)
    : SourceListPage(Offer::RowsLoadedOnce, settings, database, search_spec(), parent),
      find_archived_source_(std::move(find_archived_source)), search_field_(new QLineEdit(this)),
      search_button_(new QPushButton(this)) {
    controls_row()->addWidget(search_field_, 1);
    controls_row()->addWidget(search_button_);
    connect(search_field_, &QLineEdit::returnPressed, this,
            user_action("search", [this] { run_search(); }));
    connect(search_button_, &QPushButton::clicked, this,
            user_action("search", [this] { run_search(); }));
    // Has to follow the creation of both controls, since it sets their texts through
    // retranslate_controls().
    retranslate_ui();
}

void SearchWidget::run_search() {
    const QString text = search_field_->text();
    const int limit = result_limit();
    // The text goes into the query as typed, even when it is empty.
    start_load([text, limit](DatabaseManager& db) { return search_files(db, text, limit); });
}

void SearchWidget::retranslate_controls() {
    search_field_->setPlaceholderText(t(u"search.placeholder"_s));
    search_button_->setText(t(u"search.button"_s));
}

// Returns true once a reason is in the banner, which makes the base skip the player. A file that
// exists on disk gives false without asking the archive.
bool SearchWidget::explain_unplayable_file(const QString& file_path) {
    if (QFileInfo::exists(file_path))
        return false;
    // An unset lookup counts as no archive record, so the plain missing-file message is shown.
    const std::optional<ArchivedSourceAction> archived =
        find_archived_source_ ? find_archived_source_(file_path) : std::nullopt;
    if (archived)
        status_banner()->set_status(
            t(u"search.playback.source_archived"_s, {{u"filename"_s, path_name(file_path)},
                                                     {u"archive_path"_s, archived->archive_path}}));
    else
        status_banner()->set_status(
            t(u"search.playback.source_missing"_s, {{u"path"_s, file_path}}));
    return true;
}

} // namespace vq
