/*
 * Builds the light counterpart of the dark sheet from the same kinds of parts: colours by role,
 * extra rules, and a rendering done while compiling. The result is reachable only through
 * LIGHT_STYLESHEET, which get_stylesheet picks for exactly "light". A role used by the shared
 * sheet has to make sense with the values of both themes.
 */
#include "app/gui/theme/theme.h"
#include "app/gui/theme/theme_sheet.h"

namespace vq {

namespace {

// Selection is pale here, #102033 on #d8eafc, so the own rules give the multi-line text fields the
// stronger $button and $on_accent instead, white on #2f73b7. Some values are repeated as plain
// literals in the own rules and must be changed along with them: the selected tab's bottom line is
// #ffffff like tab_pane, which makes the tab run into its pane, and the disabled buttons use the
// same three colours as sidebar_disabled, its text and its border.
constexpr ThemePalette LIGHT_PALETTE{
    .images = "light",
    .window = "#f4f7fb",
    .text = "#162033",
    .field_text = "#102033",
    .strong_text = "#102033",
    .secondary_text = "#4f6175",
    .accent_text = "#145ea8",
    .panel = "#ffffff",
    .raised = "#ffffff",
    .list = "#ffffff",
    .alternate_row = "#eef5fb",
    .list_hover = "#eef5fb",
    .well = "#eef5fb",
    .border = "#aac7e6",
    .input_border = "#aac7e6",
    .highlight = "#2f73b7",
    .menu_border = "#2f73b7",
    .popup_border = "#2f73b7",
    .card_border = "#2f73b7",
    .button = "#2f73b7",
    .button_hover = "#1f5f9e",
    .button_hover_border = "#1f5f9e",
    .focus_ring = "#1f6feb",
    .button_focus_ring = "#102033",
    .sidebar_focus_ring = "#102033",
    .on_accent = "#ffffff",
    .selection = "#d8eafc",
    .selection_text = "#102033",
    .header = "#d8eafc",
    .header_text = "#102033",
    .tab_pane = "#ffffff",
    .tab_border = "#c9d8e7",
    .tab = "#ffffff",
    .tab_text = "#32445a",
    .tab_hover = "#e4f1ff",
    .tab_hover_text = "#102033",
    .tab_selected = "#ffffff",
    .tab_selected_text = "#102033",
    .sidebar = "#eef3f8",
    .sidebar_border = "#c9d8e7",
    .sidebar_accent = "#1f6feb",
    .sidebar_button = "#ffffff",
    .sidebar_button_text = "#102033",
    .sidebar_button_border = "#bfd0e0",
    .sidebar_button_edge = "#94aabd",
    .sidebar_hover = "#e4f1ff",
    .sidebar_hover_border = "#2f73b7",
    .sidebar_hover_edge = "#7aa7d5",
    .sidebar_pressed = "#d4e8fb",
    .sidebar_pressed_border = "#2f73b7",
    .sidebar_pressed_top = "#7aa7d5",
    .sidebar_pressed_edge = "#ffffff",
    .sidebar_active = "#1f6feb",
    .sidebar_active_border = "#145ea8",
    .sidebar_active_edge = "#0b3d91",
    .sidebar_active_hover = "#2c7df0",
    .sidebar_active_pressed = "#174fa8",
    .sidebar_disabled = "#e4ebf3",
    .sidebar_disabled_text = "#50657a",
    .sidebar_disabled_border = "#b4c6d8",
    .sidebar_disabled_edge = "#9eb0c2",
    .playback_text = "#102033",
    .playback_hover = "#e4f1ff",
    .playback_hover_border = "#7aa7d5",
    .playback_pressed = "#d4e8fb",
    .playback_pressed_border = "#2f73b7",
    .playback_disabled_text = "#50657a",
    .progress_text = "#102033",
    .progress_border = "#aac7e6",
    .progress_chunk = "#2f73b7",
    .action_card_hover = "#f2f8ff",
    .hero_subtitle = "#4f6175",
};

// Lighter than the dark sheet on purpose: scroll bars and pressed states keep Qt's own look.
constexpr ThemeOwnRules LIGHT_OWN_RULES{
    .base = "",
    .tabs = R"(QTabBar::tab:selected {
    border-bottom: 1px solid #ffffff;
}

)",
    .buttons = R"(QPushButton:disabled, QToolButton:disabled,
QPushButton:disabled:hover, QToolButton:disabled:hover,
QPushButton:disabled:pressed, QToolButton:disabled:pressed {
    background-color: #e4ebf3;
    color: #50657a;
    border: 1px solid #b4c6d8;
}

)",
    .fields = R"(QPlainTextEdit, QTextEdit {
    color: $text;
    selection-background-color: $button;
    selection-color: $on_accent;
}
/* The bordered choice and number field leave their buttons to the sheet: without these rules Qt
   draws its own button frames clipped into the rounded border. */
QComboBox::drop-down {
    width: 28px;
    border: none;
}
QSpinBox::up-button, QSpinBox::down-button {
    width: 28px;
    border: none;
}
)",
    .check_box = "",
    .tables = "",
    .labels = "",
    .sidebar = "",
    .dashboard =
        R"(QPushButton#DashboardActionButton:disabled, QPushButton#DashboardRefreshButton:disabled {
    background-color: #e4ebf3;
    color: #50657a;
    border: 1px solid #b4c6d8;
}
QLabel#DashboardCockpitCardTitle {
    padding-bottom: 1px;
}
QLabel#DashboardCockpitCardPrimary {
    font-size: 20px;
    font-weight: 950;
}
QLabel#DashboardCockpitCardSubtitle {
    font-size: 12px;
}
QLabel#DashboardCardDetailLabel {
    font-size: 12px;
    font-weight: 750;
}
QLabel#DashboardCardDetailValue {
    font-size: 12px;
}
)",
};

// Swapping the two parts would not compile, as their types differ.
constexpr ThemeSheet LIGHT_THEME{LIGHT_PALETTE, LIGHT_OWN_RULES};
// Only names are checked while compiling: an unknown role stops the build, but a mistyped colour
// value or selector passes and shows up only when Qt parses the sheet.
constexpr auto LIGHT_TEXT = render_stylesheet<LIGHT_THEME>();

} // namespace

// Callers should go through get_stylesheet rather than read this pointer, because that call also
// registers the images the sheets refer to.
const char* const LIGHT_STYLESHEET = LIGHT_TEXT.data();

} // namespace vq
