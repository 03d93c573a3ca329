/*
 * Builds the dark style sheet while compiling and publishes it as one C string. A table of colours
 * by role and a set of extra rule texts are paired into a ThemeSheet, and render_stylesheet turns
 * that pair into the finished text. Only DARK_STYLESHEET leaves the unnamed namespace;
 * get_stylesheet returns it for every theme name except exactly "light", so "Light" gives the dark
 * look too. The tables hold views of string literals, which live as long as the program, so
 * copying them is cheap and leaves nothing dangling.
 */
#include "app/gui/theme/theme.h"
#include "app/gui/theme/theme_sheet.h"

namespace vq {

namespace {

// Designated initializers must keep the order in which ThemePalette declares its members. A role
// left out here still compiles as an empty view, so a new role needs a value in both themes.
// `images` is no colour but part of a file name: arrow-up-$images.png becomes arrow-up-dark.png.
// Several roles share a value, for instance #60cdff in highlight, popup_border, focus_ring and
// sidebar_accent, so a new accent colour has to be entered at each of them. The selected tab turns
// the scheme round, with #111111 text on #f3f2f1.
constexpr ThemePalette DARK_PALETTE{
    .images = "dark",
    .window = "#1b1b1b",
    .text = "#f3f2f1",
    .field_text = "#f3f2f1",
    .strong_text = "#ffffff",
    .secondary_text = "#c8c8c8",
    .accent_text = "#8bdfff",
    .panel = "#252525",
    .raised = "#2b2b2b",
    .list = "#202020",
    .alternate_row = "#252525",
    .list_hover = "#333333",
    .well = "#202020",
    .border = "#3a3a3a",
    .input_border = "#555555",
    .highlight = "#60cdff",
    .menu_border = "#3a3a3a",
    .popup_border = "#60cdff",
    .card_border = "#3a3a3a",
    .button = "#0f6cbd",
    .button_hover = "#115ea3",
    .button_hover_border = "#60cdff",
    .focus_ring = "#60cdff",
    .button_focus_ring = "#ffffff",
    .sidebar_focus_ring = "#ffffff",
    .on_accent = "#ffffff",
    .selection = "#0f6cbd",
    .selection_text = "#ffffff",
    .header = "#333333",
    .header_text = "#ffffff",
    .tab_pane = "#1b1b1b",
    .tab_border = "#3a3a3a",
    .tab = "#2b2b2b",
    .tab_text = "#d1d1d1",
    .tab_hover = "#333333",
    .tab_hover_text = "#ffffff",
    .tab_selected = "#f3f2f1",
    .tab_selected_text = "#111111",
    .sidebar = "#252525",
    .sidebar_border = "#3a3a3a",
    .sidebar_accent = "#60cdff",
    .sidebar_button = "#2b2b2b",
    .sidebar_button_text = "#f3f2f1",
    .sidebar_button_border = "#3a3a3a",
    .sidebar_button_edge = "#171717",
    .sidebar_hover = "#333333",
    .sidebar_hover_border = "#60cdff",
    .sidebar_hover_edge = "#0f6cbd",
    .sidebar_pressed = "#202020",
    .sidebar_pressed_border = "#444444",
    .sidebar_pressed_top = "#111111",
    .sidebar_pressed_edge = "#60cdff",
    .sidebar_active = "#0f6cbd",
    .sidebar_active_border = "#60cdff",
    .sidebar_active_edge = "#093f70",
    .sidebar_active_hover = "#115ea3",
    .sidebar_active_pressed = "#0f548c",
    .sidebar_disabled = "#2f3d4a",
    .sidebar_disabled_text = "#cfe0ef",
    .sidebar_disabled_border = "#607a94",
    .sidebar_disabled_edge = "#1f2a34",
    .playback_text = "#f3f2f1",
    .playback_hover = "#2f3d4a",
    .playback_hover_border = "#607a94",
    .playback_pressed = "#20303d",
    .playback_pressed_border = "#8bdfff",
    .playback_disabled_text = "#9fb4c8",
    .progress_text = "#ffffff",
    .progress_border = "#555555",
    .progress_chunk = "#0f6cbd",
    .action_card_hover = "#2b2b2b",
    .hero_subtitle = "#d1d1d1",
};

// Names after $ are palette roles, so $panel stands for #252525; colours written out do not follow
// the palette. Order matters: :disabled comes after :pressed because the later of two equally
// specific rules wins, and border-bottom follows border-color, which would otherwise recolour the
// bottom edge. The dashboard buttons repeat the disabled colours because their hover rule,
// selecting by object name, outweighs the general disabled rule; change both places together. The
// 14px scroll bar margins make room for the 14px arrow buttons at the ends, and a 2px margin
// leaves the handle 10px wide.
constexpr ThemeOwnRules DARK_OWN_RULES{
    .base = R"(QStatusBar {
    background-color: $panel;
    color: $text;
    border-top: 1px solid $border;
}
QStatusBar QLabel {
    color: $text;
}
QTabBar {
    background: transparent;
}
)",
    .tabs = R"(QTabBar::tab {
    border-bottom: none;
}
QTabBar::tab:!selected {
    margin-top: 3px;
}
QTabBar::tab:disabled {
    background-color: $panel;
    color: #7d7d7d;
}

QScrollArea, QAbstractScrollArea {
    background-color: $window;
    border: none;
}
QScrollBar:vertical {
    background-color: $well;
    width: 14px;
    margin: 14px 0px 14px 0px;
    border: none;
}
QScrollBar:horizontal {
    background-color: $well;
    height: 14px;
    margin: 0px 14px 0px 14px;
    border: none;
}
QScrollBar::handle:vertical {
    background-color: #444444;
    min-height: 28px;
    border-radius: 6px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background-color: #444444;
    min-width: 28px;
    border-radius: 6px;
    margin: 2px;
}
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover {
    background-color: $button;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    background-color: $panel;
    height: 14px;
    border: none;
    subcontrol-origin: margin;
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    background-color: $panel;
    width: 14px;
    border: none;
    subcontrol-origin: margin;
}
QScrollBar::add-line:vertical {
    subcontrol-position: bottom;
}
QScrollBar::sub-line:vertical {
    subcontrol-position: top;
}
QScrollBar::add-line:horizontal {
    subcontrol-position: right;
}
QScrollBar::sub-line:horizontal {
    subcontrol-position: left;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QScrollBar::up-arrow:vertical {
    image: url(:/theme_images/arrow-up-$images.png);
}
QScrollBar::down-arrow:vertical {
    image: url(:/theme_images/arrow-down-$images.png);
}
QScrollBar::left-arrow:horizontal {
    image: url(:/theme_images/arrow-left-$images.png);
}
QScrollBar::right-arrow:horizontal {
    image: url(:/theme_images/arrow-right-$images.png);
}

)",
    .buttons = R"(QPushButton:pressed, QToolButton:pressed {
    background-color: #0f548c;
    border-color: $accent_text;
}
QPushButton:disabled, QToolButton:disabled,
QPushButton:disabled:hover, QToolButton:disabled:hover,
QPushButton:disabled:pressed, QToolButton:disabled:pressed {
    background-color: #3a4857;
    color: #d9e8f5;
    border-color: #607a94;
}

)",
    .fields = R"(QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    selection-background-color: $selection;
    selection-color: $selection_text;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 28px;
    background-color: $raised;
    border-left: 1px solid $input_border;
    border-top-right-radius: 6px;
    border-bottom-right-radius: 6px;
}
QComboBox::drop-down:hover {
    background-color: #333333;
}
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border;
    width: 28px;
    background-color: $raised;
    border-left: 1px solid $input_border;
}
QSpinBox::up-button {
    subcontrol-position: top right;
    border-top-right-radius: 6px;
}
QSpinBox::down-button {
    subcontrol-position: bottom right;
    border-bottom-right-radius: 6px;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover {
    background-color: #333333;
}
)",
    .check_box = R"(QCheckBox {
    background: transparent;
}

)",
    .tables = R"(QTableView {
    color: $field_text;
    selection-background-color: $selection;
    selection-color: $selection_text;
}
QHeaderView {
    background-color: $header;
}
QHeaderView::section {
    border-right: 1px solid $border;
}
QTableCornerButton::section {
    background-color: $header;
    border: none;
}
)",
    .labels = R"(QLabel#FirstRunSetupBanner {
    background-color: #10324f;
    color: $strong_text;
    border: 1px solid $highlight;
    border-radius: 8px;
    padding: 10px 12px;
    font-weight: 700;
}
QLabel#SettingsInfoText {
    color: $secondary_text;
    font-size: 12px;
}

)",
    .sidebar = R"(QPushButton#SidebarButton[active="true"]:hover {
    border-color: $accent_text;
    border-bottom: 2px solid $sidebar_active_edge;
}
QPushButton#SidebarButton[active="true"]:pressed {
    border-color: $accent_text;
    border-bottom: 2px solid $sidebar_active_edge;
}
)",
    .dashboard =
        R"(QPushButton#DashboardActionButton:hover, QPushButton#DashboardRefreshButton:hover {
    background-color: $button_hover;
    border-color: $highlight;
}
QPushButton#DashboardActionButton:disabled, QPushButton#DashboardRefreshButton:disabled {
    background-color: #3a4857;
    color: #d9e8f5;
    border-color: #607a94;
}
QLabel#DashboardCockpitCardTitle {
    padding-bottom: 4px;
}
QLabel#DashboardCockpitCardPrimary {
    font-weight: 900;
}
)",
};

// The initializers go by position, palette first and own rules second. role_value searches the
// colours before the places: "border" gives #3a3a3a, while "own_tabs" gives the tab rules above,
// still with their $ names in them.
constexpr ThemeSheet DARK_THEME{DARK_PALETTE, DARK_OWN_RULES};
// Being constexpr, the text is complete before the program starts, and a misspelled role such as
// $pannel ends in the throw of role_value and so fails the build instead of reaching Qt. The sheet
// is a template argument because a function parameter could not be used as a constant inside
// render_stylesheet.
constexpr auto DARK_TEXT = render_stylesheet<DARK_THEME>();

} // namespace

// A const at namespace scope is private to its source file unless declared extern before, so the
// include of theme.h is what lets other files link to this pointer. It points into DARK_TEXT,
// which has static storage and never goes away. get_stylesheet reads it with fromLatin1 up to the
// terminating null, one character per byte, so the rules should stay plain ASCII.
const char* const DARK_STYLESHEET = DARK_TEXT.data();

} // namespace vq
