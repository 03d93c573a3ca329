/*
 * Turns the shared style text and one theme's values into a finished, NUL-terminated sheet.
 * `render_stylesheet` makes two passes over `SHARED_SHEET` with the same walker, `fill_in`: the
 * first, through `filled_size`, adds up the piece lengths, and the second copies the pieces into
 * an array of exactly that size. Both passes must see the same text and the same sheet, because
 * the size of the array rests on them agreeing. `fill_in` calls itself on each value that
 * `role_value` gives back, so the rules of a theme can use the palette's roles as the shared rules
 * do.
 */
#pragma once

#include "app/gui/theme/theme_palette.h"

#include <array>
#include <cstddef>
#include <string_view>

// The one style sheet both themes share, written over named colour roles. A theme is its palette
// plus the rules only it has; both are filled in at compile time, so each sheet is a fixed text.
namespace vq {

// Class rules first, then object names; a later rule of the same weight wins. "$role" stands for
// a colour of the palette, "$own_place" for the theme's own rules of that place.
inline constexpr std::string_view SHARED_SHEET = R"(
QMainWindow {
    background-color: $window;
}
QWidget {
    background-color: $window;
    color: $text;
    font-size: 13px;
}
QLabel {
    background: transparent;
}
$own_base
QToolTip {
    background-color: $raised;
    color: $text;
    border: 1px solid $highlight;
    padding: 8px;
    font-size: 13px;
}

QTabWidget::pane {
    background-color: $tab_pane;
    border: 1px solid $tab_border;
    border-radius: 8px;
    top: -1px;
}
QTabBar::tab {
    background-color: $tab;
    color: $tab_text;
    border: 1px solid $tab_border;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
    padding: 8px 16px;
    margin-right: 3px;
    font-weight: 700;
}
QTabBar::tab:hover {
    background-color: $tab_hover;
    color: $tab_hover_text;
}
QTabBar::tab:selected {
    background-color: $tab_selected;
    color: $tab_selected_text;
}
$own_tabs
/* The current tab of a focused bar: a thick top edge in place of padding keeps its size. */
QTabBar::tab:focus {
    border-color: $focus_ring;
    border-top: 3px solid $focus_ring;
    padding-top: 6px;
}

QListWidget {
    background-color: $list;
    alternate-background-color: $alternate_row;
    color: $field_text;
    border: 1px solid $border;
    border-radius: 10px;
    padding: 8px;
    font-size: 15px;
}
QListWidget::item {
    padding: 12px;
    border-radius: 6px;
}
QListWidget::item:hover {
    background-color: $list_hover;
}
QListWidget::item:selected {
    background-color: $selection;
    color: $selection_text;
}
QListWidget:focus {
    border-color: $focus_ring;
}

QMenu {
    background-color: $raised;
    color: $field_text;
    border: 1px solid $menu_border;
    border-radius: 8px;
    padding: 6px;
}
QMenu::item {
    background: transparent;
    padding: 8px 24px;
    border-radius: 5px;
}
QMenu::item:selected {
    background-color: $selection;
    color: $selection_text;
}

QPushButton, QToolButton {
    background-color: $button;
    color: $on_accent;
    border: 1px solid $button;
    border-radius: 6px;
    padding: 8px 14px;
    font-weight: 700;
}
QPushButton:hover, QToolButton:hover {
    background-color: $button_hover;
    border-color: $button_hover_border;
}
$own_buttons
/* After hover and pressed: a focused button keeps its ring under the mouse. */
QPushButton:focus, QToolButton:focus {
    border-color: $button_focus_ring;
}

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background-color: $list;
    color: $field_text;
    border: 1px solid $input_border;
    border-radius: 6px;
    padding: 8px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus {
    border-color: $focus_ring;
}
$own_fields
QComboBox::down-arrow {
    image: url(:/theme_images/arrow-down-$images.png);
}
QComboBox::down-arrow:disabled {
    image: url(:/theme_images/arrow-down-$images-disabled.png);
}
/* The pop-up frame around the list, reached where the choice gives it a sheet of its own: it
   carries the border, and its strips above and below the list take the list's colour. */
QComboBoxPrivateContainer {
    background-color: $raised;
    border: 1px solid $popup_border;
}
QComboBox QAbstractItemView {
    background-color: $raised;
    color: $field_text;
    border: none;
    selection-background-color: $selection;
    selection-color: $selection_text;
}
QSpinBox::up-arrow {
    image: url(:/theme_images/arrow-up-$images.png);
}
QSpinBox::down-arrow {
    image: url(:/theme_images/arrow-down-$images.png);
}
/* "off": the value is at that end of its range. */
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {
    image: url(:/theme_images/arrow-up-$images-disabled.png);
}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {
    image: url(:/theme_images/arrow-down-$images-disabled.png);
}

QCheckBox {
    color: $field_text;
    spacing: 8px;
}
/* The focus frame around the label. */
QCheckBox:focus, QRadioButton:focus {
    outline: 2px solid $focus_ring;
}
$own_check_box
/* Both themes draw the tick boxes: Qt's own light box has a border too faint to find (1.7:1),
   and a disabled box must not look like a ticked one. Disabled boxes take the muted colours of
   disabled sidebar buttons. */
QCheckBox::indicator, QTableView::indicator {
    width: 14px;
    height: 14px;
    border: 1px solid $accent_text;
    border-radius: 3px;
    background-color: $panel;
}
QCheckBox::indicator:hover, QTableView::indicator:hover {
    border-color: $highlight;
}
QCheckBox::indicator:checked, QTableView::indicator:checked {
    border-color: $button;
    background-color: $button;
    image: url(:/theme_images/check-tick-$images.png);
}
QCheckBox::indicator:indeterminate, QTableView::indicator:indeterminate {
    border-color: $button_hover;
    background-color: $button_hover;
    image: url(:/theme_images/check-partial-$images.png);
}
QCheckBox::indicator:disabled, QTableView::indicator:disabled {
    border-color: $sidebar_disabled_border;
    background-color: $sidebar_disabled;
}
QCheckBox::indicator:checked:disabled, QTableView::indicator:checked:disabled {
    image: url(:/theme_images/check-tick-$images-disabled.png);
}
QCheckBox::indicator:indeterminate:disabled, QTableView::indicator:indeterminate:disabled {
    image: url(:/theme_images/check-partial-$images-disabled.png);
}
QTableView {
    background-color: $list;
    alternate-background-color: $alternate_row;
    gridline-color: $border;
    border: 1px solid $border;
}
QTableView:focus {
    border-color: $focus_ring;
}
QHeaderView::section {
    background-color: $header;
    color: $header_text;
    padding: 8px;
    font-weight: 700;
    border: none;
}
$own_tables
QProgressBar {
    background-color: $well;
    color: $progress_text;
    border: 1px solid $progress_border;
    border-radius: 6px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: $progress_chunk;
    border-radius: 5px;
}

QLabel#PageTitle {
    color: $strong_text;
    font-size: 26px;
    font-weight: 800;
    padding-top: 8px;
    padding-bottom: 8px;
}
QLabel#MetricTitle {
    color: $accent_text;
    font-size: 14px;
    font-weight: 700;
}
QLabel#MetricSubtitle {
    color: $secondary_text;
    font-size: 12px;
}
$own_labels
QFrame#ModernSidebar {
    background-color: $sidebar;
    border: 1px solid $sidebar_border;
    border-radius: 18px;
}
QLabel#SidebarSectionLabel {
    color: $sidebar_accent;
}
QFrame#SidebarSectionLine, QFrame#SidebarBottomSeparator {
    background-color: $sidebar_accent;
    border: none;
}
QPushButton#SidebarButton {
    background-color: $sidebar_button;
    color: $sidebar_button_text;
    border: 1px solid $sidebar_button_border;
    border-bottom: 2px solid $sidebar_button_edge;
}
QPushButton#SidebarButton:hover {
    background-color: $sidebar_hover;
    border-color: $sidebar_hover_border;
    border-bottom: 2px solid $sidebar_hover_edge;
}
QPushButton#SidebarButton:pressed {
    background-color: $sidebar_pressed;
    border-color: $sidebar_pressed_border;
    border-top: 2px solid $sidebar_pressed_top;
    border-bottom: 1px solid $sidebar_pressed_edge;
}
QPushButton#SidebarButton[active="true"] {
    background-color: $sidebar_active;
    color: $on_accent;
    border-color: $sidebar_active_border;
    border-bottom: 2px solid $sidebar_active_edge;
}
QPushButton#SidebarButton[active="true"]:hover {
    background-color: $sidebar_active_hover;
}
QPushButton#SidebarButton[active="true"]:pressed {
    background-color: $sidebar_active_pressed;
}
$own_sidebar
/* The sidebar's own sheet draws the focus frame; the theme gives its colour. */
QPushButton#SidebarButton:focus {
    outline-color: $sidebar_focus_ring;
}
QPushButton#SidebarButton:disabled {
    background-color: $sidebar_disabled;
    color: $sidebar_disabled_text;
    border-color: $sidebar_disabled_border;
    border-bottom: 2px solid $sidebar_disabled_edge;
}

QPushButton#PlaybackControlButton, QToolButton#PlaybackControlButton {
    background: transparent;
    color: $playback_text;
    border: 1px solid transparent;
    border-radius: 7px;
    padding: 2px;
    font-size: 20px;
    font-weight: 900;
}
QPushButton#PlaybackControlButton:hover, QToolButton#PlaybackControlButton:hover {
    background-color: $playback_hover;
    border-color: $playback_hover_border;
}
QPushButton#PlaybackControlButton:pressed, QToolButton#PlaybackControlButton:pressed {
    background-color: $playback_pressed;
    border-color: $playback_pressed_border;
}
QPushButton#PlaybackControlButton:disabled, QToolButton#PlaybackControlButton:disabled {
    background: transparent;
    color: $playback_disabled_text;
    border-color: transparent;
}
QPushButton#PlaybackControlButton:focus, QToolButton#PlaybackControlButton:focus {
    border-color: $focus_ring;
}

QWidget#DashboardContent {
    background-color: $window;
}
QFrame#DashboardHero {
    background-color: $panel;
    border: 1px solid $card_border;
    border-radius: 18px;
    margin-bottom: 2px;
}
QWidget#DashboardHeroTextPanel, QWidget#DashboardHeroRightPanel {
    background: transparent;
}
QLabel#DashboardHeroEyebrow {
    color: $accent_text;
    font-size: 13px;
    font-weight: 800;
    letter-spacing: 1px;
    text-transform: uppercase;
}
QLabel#DashboardHeroTitle {
    color: $strong_text;
    font-size: 32px;
    font-weight: 950;
}
QLabel#DashboardHeroSubtitle {
    color: $hero_subtitle;
    font-size: 15px;
    line-height: 1.4;
}
QLabel#DashboardHeroLogo {
    background: transparent;
}
QLabel#DashboardSectionTitle {
    color: $strong_text;
    font-size: 20px;
    font-weight: 900;
    padding-top: 8px;
    padding-bottom: 8px;
}
QFrame#DashboardActionCard {
    background-color: $panel;
    border: 1px solid $border;
    border-radius: 14px;
    padding: 4px;
}
QFrame#DashboardActionCard:hover {
    background-color: $action_card_hover;
    border-color: $highlight;
}
QLabel#DashboardActionIcon {
    font-size: 22px;
}
QLabel#DashboardActionTitle {
    color: $strong_text;
    font-size: 14px;
    font-weight: 900;
}
QLabel#DashboardActionSubtitle {
    color: $secondary_text;
    font-size: 12px;
}
QPushButton#DashboardActionButton, QPushButton#DashboardRefreshButton {
    border-radius: 8px;
    padding: 7px 12px;
    font-weight: 800;
}
QFrame#DashboardCockpitCard {
    background-color: $panel;
    border: 1px solid $card_border;
    border-radius: 14px;
    padding: 4px;
}
QLabel#DashboardCockpitCardTitle {
    color: $accent_text;
    font-size: 15px;
    font-weight: 950;
}
QLabel#DashboardCockpitCardPrimary {
    color: $strong_text;
}
QLabel#DashboardCockpitCardSubtitle {
    color: $secondary_text;
}
QWidget#DashboardCockpitCardDetails {
    background: transparent;
}
QLabel#DashboardCardDetailLabel {
    color: $secondary_text;
}
QLabel#DashboardCardDetailValue {
    color: $strong_text;
    font-weight: 900;
}
QProgressBar#DashboardCockpitProgress {
    background-color: $well;
    color: $progress_text;
    border: 1px solid $progress_border;
    border-radius: 6px;
    max-height: 12px;
    min-height: 12px;
    text-align: center;
}
QProgressBar#DashboardCockpitProgress::chunk {
    background-color: $progress_chunk;
    border-radius: 5px;
}
QWidget#DashboardArtistTicker {
    background-color: $well;
    color: $accent_text;
    border: 1px solid $highlight;
    border-radius: 10px;
    font-size: 13px;
    font-weight: 850;
}
$own_dashboard)";

namespace theme_sheet_detail {

// Decides where a "$name" ends, so it also fixes how roles may be spelled: lower-case ASCII
// letters and underscores. A digit, a capital or a hyphen ends the name. It compares characters
// directly because the classification functions of <cctype> cannot be called in a constant
// expression.
constexpr bool is_role_character(char c) {
    // The hyphen and the dot must stay outside this set: "arrow-down-$images-disabled.png" has to
    // yield the name "images" and keep "-disabled.png" as plain text, and "$images.png" must stop
    // before the file extension.
    return (c >= 'a' && c <= 'z') || c == '_';
}

// Hands `text` to `sink` piece by piece with every "$name" replaced by its value, which may name
// roles in turn.
template <typename Sink>
constexpr void fill_in(std::string_view text, const ThemeSheet& sheet, Sink& sink) {
    // `at` is the first character not yet handed on. Everything before it has already reached the
    // sink, either as it stood or as the value of a role, so pieces arrive strictly in order and
    // nothing is sent twice.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t mark = text.find('$', at);
        // No more roles: the remainder goes out in one piece. A value without any role, such as a
        // plain colour, takes this path on the first round, which is what ends the recursion.
        if (mark == std::string_view::npos) {
            sink(text.substr(at));
            return;
        }
        // The plain text before the role. In "top: $tab;" the mark is at 5, so the five characters
        // "top: " go out first. The piece is empty when the text starts with a role or two roles
        // touch, so a sink has to accept an empty piece.
        sink(text.substr(at, mark - at));
        // Starts behind the dollar sign, which is neither part of the name nor passed on to the
        // sink.
        std::size_t end = mark + 1;
        // Takes the longest possible name, so "$tab_border" is looked up whole and never as "$tab"
        // followed by "_border", though both roles exist. The length check comes first because a
        // name may close the text: the shared sheet itself ends in "$own_dashboard", with no
        // character behind it to stop the scan.
        while (end < text.size() && is_role_character(text[end]))
            ++end;
        // In "top: $tab;" `end` stops at 9, and the three characters from 6 on give "tab". The
        // value is walked in the same way before the text goes on, so a theme's own rules land
        // exactly at their place, and shared rules further down, such as the focus ring after
        // `$own_buttons`, still come later than they do. A role must not lead back to itself
        // through its value: the calls would never end, and a constant evaluation would fail to
        // compile.
        fill_in(role_value(sheet, text.substr(mark + 1, end - mark - 1)), sheet, sink);
        // Goes on at the character that ended the name, the ";" at 9 in the example, which belongs
        // to the text and must still be sent. When the name closed the text, `end` equals its size
        // and the loop is over.
        at = end;
    }
}

// The length of the finished sheet without a terminating NUL. It runs the real replacement instead
// of estimating, since values differ in length from their names and may hold further roles; a
// theme with longer rules simply gets a larger array.
constexpr std::size_t filled_size(const ThemeSheet& sheet) {
    std::size_t size = 0;
    // Captures `size` by reference, so pieces sent from nested calls of `fill_in` add to the same
    // total.
    auto count = [&size](std::string_view piece) { size += piece.size(); };
    fill_in(SHARED_SHEET, sheet, count);
    return size;
}

} // namespace theme_sheet_detail

// The shared sheet filled in with `Sheet`, as a NUL-terminated text.
template <const ThemeSheet& Sheet> constexpr auto render_stylesheet() {
    // Has to be a constant because it becomes the length of an array type. That is why `Sheet` is
    // a template parameter and not a function argument, whose value could not be used here. It
    // must name an object with static storage whose contents can be read at compile time. Each
    // sheet gives its own instantiation, and the returned type differs with the length.
    constexpr std::size_t size = theme_sheet_detail::filled_size(Sheet);
    // The braces set every character to zero. The copy below fills the first `size` of them, so
    // the one extra element stays zero and terminates the text; no later line writes it.
    std::array<char, size + 1> text{};
    std::size_t at = 0;
    // `at` lives outside the lambda, so each piece continues where the previous one stopped,
    // nested values included.
    auto write = [&text, &at](std::string_view piece) {
        for (const char c : piece)
            text[at++] = c;
    };
    // The arguments must match those in `filled_size`. This pass then writes exactly `size`
    // characters and leaves `at` on the terminator; a different text here could overwrite the
    // terminator or run past the array.
    theme_sheet_detail::fill_in(SHARED_SHEET, Sheet, write);
    // The array's own size() counts the terminator, so the sheet's length is one less.
    return text;
}

} // namespace vq
