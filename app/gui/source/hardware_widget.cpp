/*
 * Builds the page that lists indexed files by sound device, as a thin layer over SourceListPage. A
 * spec supplies titles, columns, row limit and queue labels, and the base runs the loads, the
 * table and the status line. load_rows() hands the base a query for the chosen device; the base
 * calls back into the overrides for the filter text and the control labels.
 */
#include "app/gui/source/hardware_widget.h"

#include "app/gui/widgets/no_wheel_boxes.h"
#include "app/shell/language_service.h"
#include "app/shell/settings_keys.h"
#include "app/source/review_queue_store.h"
#include "app/source/source_list_queries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

SourceListPageSpec hardware_spec() {
    using F = TableColumn;
    // The widths list has one entry more than headers and fields, 7 against 6, because the base
    // puts the tick column in front.
    return {"hardware.title",
            u"hardware_results"_s,
            {90, 420, 180, 180, 90, 140, 130},
            {"hardware.column.filename", "hardware.column.manufacturers", "hardware.column.modes",
             "hardware.column.quality", "hardware.column.density", "hardware.column.deep_status"},
            {F::field({}, u"filename"_s), F::field({}, u"manufacturer_names"_s),
             F::field({}, u"detected_modes"_s), F::field({}, u"quality_score"_s),
             F::field({}, u"arrangement_density"_s), F::field({}, u"deep_analysis_status"_s)},
            "hardware.status.summary",
            "hardware.status.added_to_queue_detailed",
            REVIEW_REASON_MANUAL,
            REVIEW_SOURCE_DEVICE,
            HARDWARE_RESULT_LIMIT_KEY,
            HARDWARE_DEFAULT_LIMIT};
}

} // namespace

HardwareWidget::HardwareWidget(const Json& settings, DatabaseManager& database, QWidget* parent)
    : SourceListPage(Offer::LoadRows | Offer::RowsLoadedOnce, settings, database, hardware_spec(),
                     parent),
      filter_label_(new QLabel(this)), device_choice_(new NoWheelComboBox(this)),
      load_button_(new QPushButton(this)) {
    for (const QString& device : HARDWARE_DEVICE_FILTERS)
        device_choice_->addItem(device, device);
    controls_row()->addWidget(filter_label_);
    controls_row()->addWidget(device_choice_);
    controls_row()->addWidget(load_button_);
    controls_row()->addStretch(1);
    connect(load_button_, &QPushButton::clicked, this,
            user_action("load device files", [this] { load_rows(); }));
    // The base constructor leaves the texts unset. Called here, once the three controls exist,
    // this reaches the class's own retranslate_controls().
    retranslate_ui();
}

void HardwareWidget::load_rows() {
    const QString device = device_choice_->currentData().toString();
    const int limit = result_limit();
    // Device and limit are copied into the query, so it does not touch the widgets while it runs
    // on the worker.
    start_load(
        [device, limit](DatabaseManager& db) { return get_hardware_files(db, device, limit); });
}

QVariantMap HardwareWidget::extra_status_values() const {
    return {{u"filter"_s, device_choice_->currentText()}};
}

void HardwareWidget::retranslate_controls() {
    filter_label_->setText(t(u"hardware.filter"_s));
    load_button_->setText(t(u"hardware.load"_s));
}

} // namespace vq
