/*
 * Fills the dashboard's four summary cards from a DashboardSummary. refresh_summary() stores the
 * summary, then gives each card a main figure with a subtitle and rebuilds its label/value rows.
 * retranslate_ui() sets the titles and runs the stored summary through the same path, so rows are
 * built in one place for new data and for a new language. The cards build on one another:
 * DashboardProgressCard inserts its bar into the layout of DashboardCockpitCard and depends on the
 * order of the widgets there. The helpers at the top turn absent counts and empty texts into
 * something that can be shown.
 */
#include "app/gui/dashboard/dashboard_cockpit_widget.h"

#include "app/core/number_text.h"
#include "app/core/text_rules.h"
#include "app/gui/widgets/card_grid_layout.h"
#include "app/shell/language_service.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

const QString NOT_CONFIGURED = u"Not configured"_s;
const QString UNKNOWN = u"Unknown"_s;

QString format_percent(double percent) {
    return format_fixed(percent, 2) + u'%';
}

// An absent count is shown as 0.
qint64 count_of(const std::optional<qint64>& count) {
    return count.value_or(0);
}

QString count_text(const std::optional<qint64>& count) {
    return format_count(count_of(count));
}

// An absent side does not blank the pair: 7 with an absent second count reads "7 / 0".
QString pair_text(const std::optional<qint64>& first, const std::optional<qint64>& second) {
    return count_text(first) + u" / "_s + count_text(second);
}

// A null QString counts as empty too, so it also gives the fallback; text made of spaces is shown
// as it is.
QString display_text(const QString& text, const QString& fallback) {
    return text.isEmpty() ? fallback : text;
}

QLabel* named_label(const char* object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    // By default QLabel guesses whether its text is rich text, so a folder name containing angle
    // brackets could be read as markup. Plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

qint64 to_int(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = strip(value.toString());
        if (text.isEmpty())
            return 0;
        bool whole = false;
        // Whole numbers are parsed as 64-bit integers first, since a double cannot hold every
        // integer above 2^53 exactly. The detour through double serves text such as "12.9" or
        // "1e3", which toLongLong() rejects.
        const qint64 number = text.toLongLong(&whole);
        return whole ? number : static_cast<qint64>(text.toDouble());
    }
    // Handled apart because QVariant's own conversion to an integer rounds: 3.9 would become 4
    // there, while the cast gives 3 and agrees with the text branch.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return static_cast<qint64>(value.toDouble());
    return value.toLongLong();
}

// The operands are converted before the division, as integer division would turn 1 of 4 into 0
// instead of 25.0. The early return covers a total of 0, which refresh_summary() passes when
// nothing has been counted yet.
double calculate_percent(qint64 numerator, qint64 denominator) {
    if (denominator <= 0)
        return 0.0;
    return static_cast<double>(numerator) / static_cast<double>(denominator) * 100.0;
}

DashboardDetailRow::DashboardDetailRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), label_(named_label("DashboardCardDetailLabel", this)),
      value_(named_label("DashboardCardDetailValue", this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    label_->setText(label);
    value_->setText(value);
    // Long labels and values ("24 indexed; refresh recommended") wrap, so the four cards fit
    // beside each other in a narrow window, whose dashboard never scrolls sideways.
    label_->setWordWrap(true);
    value_->setWordWrap(true);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label_, 0, 0);
    layout->addWidget(value_, 0, 1);
    // Spare width goes to the label column, which keeps the values at the right edge of the card.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 0);
}

QString DashboardDetailRow::label_text() const {
    return label_->text();
}
QString DashboardDetailRow::value_text() const {
    return value_->text();
}

DashboardCockpitCard::DashboardCockpitCard(const QString& title, QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)),
      title_(named_label("DashboardCockpitCardTitle", this)),
      primary_(named_label("DashboardCockpitCardPrimary", this)),
      subtitle_(named_label("DashboardCockpitCardSubtitle", this)), details_(new QWidget(this)),
      details_layout_(new QVBoxLayout(details_)) {
    setObjectName(u"DashboardCockpitCard"_s);
    setFrameShape(QFrame::StyledPanel);
    layout_->setContentsMargins(14, 12, 14, 12);
    layout_->setSpacing(6);
    subtitle_->setWordWrap(true);
    details_->setObjectName(u"DashboardCockpitCardDetails"_s);
    details_layout_->setContentsMargins(0, 0, 0, 0);
    details_layout_->setSpacing(4);
    // The positions matter to DashboardProgressCard: title, primary and subtitle take indexes 0 to
    // 2, and it inserts its bar at 3. A widget added before details_ means adjusting that index.
    layout_->addWidget(title_);
    layout_->addWidget(primary_);
    layout_->addWidget(subtitle_);
    layout_->addWidget(details_);
    layout_->addStretch(1);
    set_title(title);
}

void DashboardCockpitCard::set_title(const QString& title) {
    title_->setText(title);
}

void DashboardCockpitCard::set_primary(const QString& value, const QString& subtitle) {
    primary_->setText(value);
    subtitle_->setText(subtitle);
}

// Removes the rows in a way that takes effect at once. deleteLater() alone would leave them as
// children until the event loop runs, and detail_rows() would still return them beside the new
// ones. Clearing the parent takes them out of that search immediately. The loop runs over a list
// of pointers that was collected beforehand, so changing the children does not disturb it.
void DashboardCockpitCard::clear_details() {
    for (DashboardDetailRow* row : detail_rows()) {
        details_layout_->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
}

void DashboardCockpitCard::add_detail(const QString& label, const QString& value) {
    details_layout_->addWidget(new DashboardDetailRow(label, value, details_));
}

QString DashboardCockpitCard::title() const {
    return title_->text();
}
QString DashboardCockpitCard::primary() const {
    return primary_->text();
}
QString DashboardCockpitCard::subtitle() const {
    return subtitle_->text();
}

// There is no separate list of rows; the children of details_ are the record, so a row counts from
// the moment add_detail() creates it with that parent.
QList<DashboardDetailRow*> DashboardCockpitCard::detail_rows() const {
    return details_->findChildren<DashboardDetailRow*>(Qt::FindDirectChildrenOnly);
}

DashboardProgressCard::DashboardProgressCard(const QString& title, QWidget* parent)
    : DashboardCockpitCard(title, parent), progress_(new QProgressBar(this)) {
    progress_->setObjectName(u"DashboardCockpitProgress"_s);
    // Two decimals of a percentage fit into the bar's integer value this way: 10000 stands for
    // 100.00%.
    progress_->setRange(0, 10000);
    progress_->setTextVisible(true);
    // Index 3 lies just after the subtitle and pushes the details one place down.
    card_layout()->insertWidget(3, progress_);
    set_progress(0.0);
}

void DashboardProgressCard::set_progress(double percent) {
    // 33.3333 percent becomes 3333.33 and is stored as 3333.
    progress_->setValue(static_cast<int>(std::trunc(percent * 100.0)));
    // Replaces the bar's default text, which shows whole percentages. The closing percent sign is
    // displayed as it stands, because QProgressBar substitutes it only when p, v or m follows.
    progress_->setFormat(format_percent(percent));
}

// The cards start with empty titles, which retranslate_ui() fills at the end of the constructor.
// No summary is stored at that point, so the figures stay blank until the first refresh_summary().
DashboardCockpitSummaryWidget::DashboardCockpitSummaryWidget(QWidget* parent)
    : QWidget(parent), deep_card_(new DashboardProgressCard({}, this)),
      device_card_(new DashboardCockpitCard({}, this)),
      archive_card_(new DashboardCockpitCard({}, this)),
      queue_card_(new DashboardCockpitCard({}, this)) {
    // One row of four where the window is wide enough, else two rows of two.
    auto* layout = new CardGridLayout(4, this);
    layout->set_spacing(12, 12);
    for (DashboardCockpitCard* card : std::initializer_list<DashboardCockpitCard*>{
             deep_card_, device_card_, archive_card_, queue_card_})
        layout->addWidget(card);
    retranslate_ui();
}

void DashboardCockpitSummaryWidget::retranslate_ui() {
    deep_card_->set_title(t(u"dashboard.panel.deep.title"_s));
    device_card_->set_title(t(u"dashboard.panel.device.title"_s));
    archive_card_->set_title(t(u"dashboard.panel.archive.title"_s));
    queue_card_->set_title(t(u"dashboard.panel.queue.title"_s));
    // The figures stay; their subtitles and row labels follow the language at once.
    if (last_summary_)
        refresh_summary(DashboardSummary(*last_summary_));
}

void DashboardCockpitSummaryWidget::refresh_summary(const DashboardSummary& summary) {
    last_summary_ = summary;
    const DashboardArchiveCounts& archive = summary.archive;
    const DashboardOrganizedLibraryState& library = summary.organized_library;
    const qint64 deep_done = count_of(archive.deep_done);
    const qint64 deep_failed = count_of(archive.deep_failed);
    // The total is the sum of the three deep counts, not archive.total_files. Failed files count
    // as processed: 80 done, 10 failed and 10 pending give 90 of 100, so the card shows 90
    // percent.
    const qint64 deep_total = deep_done + deep_failed + count_of(archive.deep_pending);
    const double percent = calculate_percent(deep_done + deep_failed, deep_total);

    deep_card_->set_primary(format_percent(percent), t(u"dashboard.panel.deep.primary_subtitle"_s));
    deep_card_->set_progress(percent);
    // The old rows go before the new ones are added, here and on the other cards; otherwise each
    // refresh would append another set.
    deep_card_->clear_details();
    deep_card_->add_detail(t(u"dashboard.panel.deep.done"_s), count_text(archive.deep_done));
    deep_card_->add_detail(t(u"dashboard.panel.deep.failed"_s), count_text(archive.deep_failed));
    deep_card_->add_detail(t(u"dashboard.panel.deep.pending"_s), count_text(archive.deep_pending));

    // Adds the three maker counts, an absent one counting as 0. The second figures of the pairs
    // below are not part of this sum.
    device_card_->set_primary(format_count(count_of(archive.yamaha_detected) +
                                           count_of(archive.roland_detected) +
                                           count_of(archive.korg_detected)),
                              t(u"dashboard.panel.device.primary_subtitle"_s));
    device_card_->clear_details();
    device_card_->add_detail(t(u"dashboard.panel.device.yamaha_xg"_s),
                             pair_text(archive.yamaha_detected, archive.xg_detected));
    device_card_->add_detail(t(u"dashboard.panel.device.roland_gs"_s),
                             pair_text(archive.roland_detected, archive.gs_detected));
    device_card_->add_detail(t(u"dashboard.panel.device.korg_gm"_s),
                             pair_text(archive.korg_detected, archive.gm_detected));

    archive_card_->set_primary(format_count(archive.total_files),
                               t(u"dashboard.panel.archive.primary_subtitle"_s));
    archive_card_->clear_details();
    archive_card_->add_detail(t(u"dashboard.panel.archive.base_done"_s),
                              count_text(archive.base_done));
    archive_card_->add_detail(t(u"dashboard.panel.archive.base_failed"_s),
                              count_text(archive.base_failed));
    archive_card_->add_detail(t(u"dashboard.panel.archive.quality"_s),
                              count_text(archive.quality_filled));
    // The summary delivers this text ready for display, and an empty one is replaced by the
    // fallback. The rows below that use display_text() work the same way.
    archive_card_->add_detail(t(u"dashboard.panel.archive.source_folder"_s),
                              display_text(summary.source.source_physical_display, NOT_CONFIGURED));
    archive_card_->add_detail(t(u"dashboard.panel.archive.source_index"_s),
                              display_text(summary.source.source_index_display, NOT_CONFIGURED));
    archive_card_->add_detail(
        t(u"dashboard.panel.archive.database_schema"_s),
        display_text(summary.database_health.database_schema_display, UNKNOWN));

    // This card draws on several parts of the summary: the main figure comes from the archive
    // counts, the rows from the organized library, the playback queue and the source state.
    queue_card_->set_primary(format_count(archive.review_queue_active),
                             t(u"dashboard.panel.queue.primary_subtitle"_s));
    queue_card_->clear_details();
    queue_card_->add_detail(t(u"dashboard.panel.queue.organized_files"_s),
                            format_count(library.organized_library_files));
    queue_card_->add_detail(t(u"dashboard.panel.queue.artists"_s),
                            format_count(library.organized_library_artists));
    queue_card_->add_detail(t(u"dashboard.panel.queue.playback"_s),
                            format_count(summary.playback_queue.playback_queue_active));
    queue_card_->add_detail(
        t(u"dashboard.panel.queue.organized_status"_s),
        display_text(summary.source.organized_physical_display, NOT_CONFIGURED));
    queue_card_->add_detail(t(u"dashboard.panel.queue.organized_index"_s),
                            display_text(library.organized_library_index_display, NOT_CONFIGURED));
}

} // namespace vq
