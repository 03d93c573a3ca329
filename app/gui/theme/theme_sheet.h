#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The one style sheet both themes share, written over named colour roles. A theme is its palette
// plus the rules only it has; both are filled in at compile time, so each sheet is a fixed text.
namespace vq {

// The colours of one theme by role. `images` names the variant of the theme's images.
struct ThemePalette {
    std::string_view images;
    std::string_view window;         // window and widget background
    std::string_view text;           // normal text
    std::string_view field_text;     // inputs, choices, number fields, lists, menus, check boxes
    std::string_view strong_text;    // page titles, card titles and values
    std::string_view secondary_text; // subtitles, detail labels
    std::string_view accent_text;    // metric titles, eyebrow, cockpit card titles, ticker
    std::string_view panel;          // hero and cards
    std::string_view raised;         // tooltips, menus, popup lists
    std::string_view list;           // lists, tables and inputs
    std::string_view alternate_row;
    std::string_view list_hover;
    std::string_view well; // progress bars and the artist ticker
    std::string_view border;
    std::string_view input_border;
    std::string_view highlight; // tooltip, hover and focus borders
    std::string_view menu_border;
    std::string_view popup_border;
    std::string_view card_border; // hero and cockpit cards
    std::string_view button;
    std::string_view button_border; // the whole border declaration of a button
    std::string_view button_hover;
    std::string_view on_accent; // text on buttons and the active sidebar button
    std::string_view selection;
    std::string_view selection_text;
    std::string_view header;
    std::string_view header_text;
    std::string_view tab_pane;
    std::string_view tab_border;
    std::string_view tab;
    std::string_view tab_text;
    std::string_view tab_hover;
    std::string_view tab_hover_text;
    std::string_view tab_selected;
    std::string_view tab_selected_text;
    std::string_view sidebar;
    std::string_view sidebar_border;
    std::string_view sidebar_accent; // section labels and lines
    std::string_view sidebar_button;
    std::string_view sidebar_button_text;
    std::string_view sidebar_button_border;
    std::string_view sidebar_button_edge;
    std::string_view sidebar_hover;
    std::string_view sidebar_hover_border;
    std::string_view sidebar_hover_edge;
    std::string_view sidebar_pressed;
    std::string_view sidebar_pressed_border;
    std::string_view sidebar_pressed_top;
    std::string_view sidebar_pressed_edge;
    std::string_view sidebar_active;
    std::string_view sidebar_active_border;
    std::string_view sidebar_active_edge;
    std::string_view sidebar_active_hover;
    std::string_view sidebar_active_pressed;
    std::string_view sidebar_disabled;
    std::string_view sidebar_disabled_text;
    std::string_view sidebar_disabled_border;
    std::string_view sidebar_disabled_edge;
    std::string_view playback_text;
    std::string_view playback_hover;
    std::string_view playback_hover_border;
    std::string_view playback_pressed;
    std::string_view playback_pressed_border;
    std::string_view playback_disabled_text;
    std::string_view progress_text;
    std::string_view progress_border;
    std::string_view progress_chunk;
    std::string_view action_card_hover;
    std::string_view hero_subtitle;
};

// The rules of one theme that the shared sheet has no rule for, by the place they take in it; a
// rule here may repeat a shared selector to add declarations to it. Roles are named as in the
// shared sheet.
struct ThemeOwnRules {
    std::string_view base;      // after the base rules
    std::string_view tabs;      // after the tab rules
    std::string_view buttons;   // after the button rules
    std::string_view fields;    // after the input rules, before their arrows
    std::string_view check_box; // after the check box rule
    std::string_view tables;    // after the table and header rules
    std::string_view labels;    // after the metric labels
    std::string_view sidebar;   // after the active sidebar button rules
    std::string_view dashboard; // at the end
};

struct ThemeSheet {
    ThemePalette palette;
    ThemeOwnRules own;
};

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
    border: $button_border;
    border-radius: 6px;
    padding: 8px 14px;
    font-weight: 700;
}
QPushButton:hover, QToolButton:hover {
    background-color: $button_hover;
}
$own_buttons
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background-color: $list;
    color: $field_text;
    border: 1px solid $input_border;
    border-radius: 6px;
    padding: 8px;
}
$own_fields
QComboBox::down-arrow {
    image: url(:/theme_images/arrow-down-$images.png);
}
QComboBox::down-arrow:disabled {
    image: url(:/theme_images/arrow-down-$images-disabled.png);
}
QComboBox QAbstractItemView {
    background-color: $raised;
    color: $field_text;
    border: 1px solid $popup_border;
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
$own_check_box
QTableView {
    background-color: $list;
    alternate-background-color: $alternate_row;
    gridline-color: $border;
    border: 1px solid $border;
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

template <typename Part> struct Role {
    std::string_view name;
    std::string_view Part::*member;
};

inline constexpr std::array<Role<ThemePalette>, 69> COLOUR_ROLES{{
    {"images", &ThemePalette::images},
    {"window", &ThemePalette::window},
    {"text", &ThemePalette::text},
    {"field_text", &ThemePalette::field_text},
    {"strong_text", &ThemePalette::strong_text},
    {"secondary_text", &ThemePalette::secondary_text},
    {"accent_text", &ThemePalette::accent_text},
    {"panel", &ThemePalette::panel},
    {"raised", &ThemePalette::raised},
    {"list", &ThemePalette::list},
    {"alternate_row", &ThemePalette::alternate_row},
    {"list_hover", &ThemePalette::list_hover},
    {"well", &ThemePalette::well},
    {"border", &ThemePalette::border},
    {"input_border", &ThemePalette::input_border},
    {"highlight", &ThemePalette::highlight},
    {"menu_border", &ThemePalette::menu_border},
    {"popup_border", &ThemePalette::popup_border},
    {"card_border", &ThemePalette::card_border},
    {"button", &ThemePalette::button},
    {"button_border", &ThemePalette::button_border},
    {"button_hover", &ThemePalette::button_hover},
    {"on_accent", &ThemePalette::on_accent},
    {"selection", &ThemePalette::selection},
    {"selection_text", &ThemePalette::selection_text},
    {"header", &ThemePalette::header},
    {"header_text", &ThemePalette::header_text},
    {"tab_pane", &ThemePalette::tab_pane},
    {"tab_border", &ThemePalette::tab_border},
    {"tab", &ThemePalette::tab},
    {"tab_text", &ThemePalette::tab_text},
    {"tab_hover", &ThemePalette::tab_hover},
    {"tab_hover_text", &ThemePalette::tab_hover_text},
    {"tab_selected", &ThemePalette::tab_selected},
    {"tab_selected_text", &ThemePalette::tab_selected_text},
    {"sidebar", &ThemePalette::sidebar},
    {"sidebar_border", &ThemePalette::sidebar_border},
    {"sidebar_accent", &ThemePalette::sidebar_accent},
    {"sidebar_button", &ThemePalette::sidebar_button},
    {"sidebar_button_text", &ThemePalette::sidebar_button_text},
    {"sidebar_button_border", &ThemePalette::sidebar_button_border},
    {"sidebar_button_edge", &ThemePalette::sidebar_button_edge},
    {"sidebar_hover", &ThemePalette::sidebar_hover},
    {"sidebar_hover_border", &ThemePalette::sidebar_hover_border},
    {"sidebar_hover_edge", &ThemePalette::sidebar_hover_edge},
    {"sidebar_pressed", &ThemePalette::sidebar_pressed},
    {"sidebar_pressed_border", &ThemePalette::sidebar_pressed_border},
    {"sidebar_pressed_top", &ThemePalette::sidebar_pressed_top},
    {"sidebar_pressed_edge", &ThemePalette::sidebar_pressed_edge},
    {"sidebar_active", &ThemePalette::sidebar_active},
    {"sidebar_active_border", &ThemePalette::sidebar_active_border},
    {"sidebar_active_edge", &ThemePalette::sidebar_active_edge},
    {"sidebar_active_hover", &ThemePalette::sidebar_active_hover},
    {"sidebar_active_pressed", &ThemePalette::sidebar_active_pressed},
    {"sidebar_disabled", &ThemePalette::sidebar_disabled},
    {"sidebar_disabled_text", &ThemePalette::sidebar_disabled_text},
    {"sidebar_disabled_border", &ThemePalette::sidebar_disabled_border},
    {"sidebar_disabled_edge", &ThemePalette::sidebar_disabled_edge},
    {"playback_text", &ThemePalette::playback_text},
    {"playback_hover", &ThemePalette::playback_hover},
    {"playback_hover_border", &ThemePalette::playback_hover_border},
    {"playback_pressed", &ThemePalette::playback_pressed},
    {"playback_pressed_border", &ThemePalette::playback_pressed_border},
    {"playback_disabled_text", &ThemePalette::playback_disabled_text},
    {"progress_text", &ThemePalette::progress_text},
    {"progress_border", &ThemePalette::progress_border},
    {"progress_chunk", &ThemePalette::progress_chunk},
    {"action_card_hover", &ThemePalette::action_card_hover},
    {"hero_subtitle", &ThemePalette::hero_subtitle},
}};

inline constexpr std::array<Role<ThemeOwnRules>, 9> OWN_RULE_PLACES{{
    {"own_base", &ThemeOwnRules::base},
    {"own_tabs", &ThemeOwnRules::tabs},
    {"own_buttons", &ThemeOwnRules::buttons},
    {"own_fields", &ThemeOwnRules::fields},
    {"own_check_box", &ThemeOwnRules::check_box},
    {"own_tables", &ThemeOwnRules::tables},
    {"own_labels", &ThemeOwnRules::labels},
    {"own_sidebar", &ThemeOwnRules::sidebar},
    {"own_dashboard", &ThemeOwnRules::dashboard},
}};

constexpr bool is_role_character(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

constexpr std::string_view value_of(const ThemeSheet& sheet, std::string_view name) {
    for (const auto& role : COLOUR_ROLES)
        if (role.name == name)
            return sheet.palette.*role.member;
    for (const auto& place : OWN_RULE_PLACES)
        if (place.name == name)
            return sheet.own.*place.member;
    throw "a style sheet names an unknown role"; // stops the compilation
}

// Hands `text` to `sink` piece by piece with every "$name" replaced by its value, which may name
// roles in turn.
template <typename Sink>
constexpr void fill_in(std::string_view text, const ThemeSheet& sheet, Sink& sink) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t mark = text.find('$', at);
        if (mark == std::string_view::npos) {
            sink(text.substr(at));
            return;
        }
        sink(text.substr(at, mark - at));
        std::size_t end = mark + 1;
        while (end < text.size() && is_role_character(text[end]))
            ++end;
        fill_in(value_of(sheet, text.substr(mark + 1, end - mark - 1)), sheet, sink);
        at = end;
    }
}

constexpr std::size_t filled_size(const ThemeSheet& sheet) {
    std::size_t size = 0;
    auto count = [&size](std::string_view piece) { size += piece.size(); };
    fill_in(SHARED_SHEET, sheet, count);
    return size;
}

} // namespace theme_sheet_detail

// The shared sheet filled in with `Sheet`, as a NUL-terminated text.
template <const ThemeSheet& Sheet> constexpr auto render_stylesheet() {
    constexpr std::size_t size = theme_sheet_detail::filled_size(Sheet);
    std::array<char, size + 1> text{};
    std::size_t at = 0;
    auto write = [&text, &at](std::string_view piece) {
        for (const char c : piece)
            text[at++] = c;
    };
    theme_sheet_detail::fill_in(SHARED_SHEET, Sheet, write);
    return text;
}

} // namespace vq
