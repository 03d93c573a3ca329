/*
 * Lays out one word-wrapped label in a titled box and fills it either with a record's facts or
 * with a placeholder text. The constructor ends in clear(), so the box shows the placeholder until
 * the first show_file, and the two methods then replace each other's text.
 */
#include "app/gui/library/organized_file_details_widget.h"

#include "app/gui/widgets/translated_text.h"
#include "app/shell/language_service.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vq {

OrganizedFileDetailsWidget::OrganizedFileDetailsWidget(QWidget* parent)
    : QGroupBox(parent), label_(new QLabel(this)) {
    label_->setObjectName(u"MetricSubtitle"_s);
    label_->setWordWrap(true);
    // File and folder names go into this label as they are, so plain text keeps a name such as
    // <b>x.mid from being read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps room for several lines, so that the short placeholder doesn't shrink the box and move
    // the table below it.
    label_->setMinimumHeight(110);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    setTitle(t(u"organized_library.details.title"_s));
    clear();
}

void OrganizedFileDetailsWidget::show_file(const OrganizedLibraryFile& record) {
    set_translated_text(label_, u"organized_library.details.template"_s,
                        {{u"filename"_s, record.filename},
                         {u"artist_folder"_s, record.artist_folder},
                         {u"extension"_s, record.extension},
                         {u"size"_s, record.display_size()},
                         {u"modified"_s, record.display_modified_time()},
                         {u"relative_path"_s, record.relative_path},
                         {u"path"_s, record.file_path}});
}

void OrganizedFileDetailsWidget::clear() {
    set_translated_text(label_, u"organized_library.details.empty"_s);
}

void OrganizedFileDetailsWidget::retranslate_ui() {
    setTitle(t(u"organized_library.details.title"_s));
    retranslate_labels(this);
}

QString OrganizedFileDetailsWidget::text() const {
    return label_->text();
}

} // namespace vq
