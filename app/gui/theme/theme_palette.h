#pragma once

#include <array>
#include <string_view>

// What a theme gives the shared style sheet: a colour for every role and its own rules for the
// places the sheet leaves open.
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
    std::string_view button_hover;
    std::string_view button_hover_border;
    std::string_view focus_ring;        // keyboard focus on inputs, lists, tables, tabs, ticks
    std::string_view button_focus_ring; // keyboard focus on buttons
    std::string_view sidebar_focus_ring;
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

namespace theme_palette_detail {

template <typename Part> struct Role {
    std::string_view name;
    std::string_view Part::*member;
};

inline constexpr std::array<Role<ThemePalette>, 72> COLOUR_ROLES{{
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
    {"button_hover", &ThemePalette::button_hover},
    {"button_hover_border", &ThemePalette::button_hover_border},
    {"focus_ring", &ThemePalette::focus_ring},
    {"button_focus_ring", &ThemePalette::button_focus_ring},
    {"sidebar_focus_ring", &ThemePalette::sidebar_focus_ring},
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

} // namespace theme_palette_detail

// The colour of a role, or the own rules of a place ("own_" and the place's name); an unknown
// name stops the compilation of a sheet that uses it.
constexpr std::string_view role_value(const ThemeSheet& sheet, std::string_view name) {
    using namespace theme_palette_detail;
    for (const auto& role : COLOUR_ROLES)
        if (role.name == name)
            return sheet.palette.*role.member;
    for (const auto& place : OWN_RULE_PLACES)
        if (place.name == name)
            return sheet.own.*place.member;
    throw "a style sheet names an unknown role"; // stops the compilation
}

} // namespace vq
