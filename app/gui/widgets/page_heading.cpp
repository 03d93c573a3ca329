/*
 * Creates labels owned by the page, whose object names select their rules in the style sheet; the
 * caller fills in the texts.
 */
#include "app/gui/widgets/page_heading.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace vq {

QLabel* make_page_title(QWidget* page) {
    auto* title = new QLabel(page);
    title->setObjectName(u"PageTitle"_s);
    return title;
}

QLabel* make_page_description(QWidget* page) {
    auto* description = new QLabel(page);
    description->setObjectName(u"MetricSubtitle"_s);
    description->setWordWrap(true);
    return description;
}

} // namespace vq
