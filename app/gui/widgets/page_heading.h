#pragma once

class QLabel;
class QWidget;

namespace vq {

// The heading of a page: its title, and the word-wrapped description below it, in the styles
// the theme gives them.
QLabel* make_page_title(QWidget* page);
QLabel* make_page_description(QWidget* page);

} // namespace vq
