#pragma once
// The desk window's overlays: the underlying chooser hung under a pane's
// title bar, the account and desks menu, and the appearance panel; and the
// window content that stacks the chosen one over the desk column. Placement,
// sections, menu items and look values are plain functions; the views only
// arrange them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/look/look.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/window_layers.h"

namespace kova {

// ---- Underlying chooser ----

inline constexpr float kChooserCardWidth = 360;

// The link colour of number 1-4; none for 0 (no link) or beyond.
std::optional<ui::Color> link_colour(uint8_t link);

// The chooser's card position in window coordinates (left, top), clamped to
// the window; the pane's region is looked up in the window's split tree.
ui::Point chooser_card_origin(const ShellState& state, ShellWindowId window, ShellPaneId pane);

// The section title of a suggestion kind (1, 5, 2, 3, 4), in list order
// 1, 5, 2, 3, 4; empty for kind 0 and unknown kinds.
std::string_view chooser_section_title(uint8_t kind, bool arabic);
inline constexpr uint8_t kChooserSectionOrder[] = {1, 5, 2, 3, 4};

ShellElement underlying_suggestion_button(std::size_t highlighted, const ShellPane& pane,
                                          const shell_msg::ChooserLine& line, std::size_t index);

// The chooser's layer when it is open for this window and its pane is there.
std::optional<ShellElement> underlying_chooser_overlay(const ShellState& state, ShellWindowId window);

// ---- Account and desks menu ----

// Whether the menu offers "Delete this desk": the field trimmed names a saved desk.
bool desk_name_matches_saved(std::string_view field, const std::vector<std::string>& saved);
// The saved desks listed as buttons: all of them from 6 on, none below.
inline constexpr std::size_t kListedDesksFrom = 6;
// A saved desk's label: isolated, with a left-to-right mark in front when it
// holds Hebrew or Arabic letters.
std::string saved_desk_label(std::string_view name);

ShellElement desk_menu_item(bool arabic, char32_t icon, std::string_view label, ShellMsg message);
std::optional<ShellElement> account_desks_menu(const ShellState& state, ShellWindowId window);

// ---- Appearance panel ----

// The look the panel shows: the installed theme's, as the record applied.
Prefs installed_prefs();
// The apply message of a control: the current look with the one field changed.
ShellMsg look_apply_message(Prefs current, Prefs changed);

struct SkinCard {
  Skin skin;
  std::string_view name;
  std::string_view english, arabic;
  ui::Color backdrop, card, card_border, text, up;
  float radius;
  std::string_view display_face, mono_face, arabic_face;
};
const std::vector<SkinCard>& skin_cards();
// The accent swatches in order: the skin's own (its colour follows the skin),
// ice, violet, mint, white.
struct AccentSwatch {
  Accent accent;
  ui::Color colour;
  std::string_view english, arabic;
};
std::vector<AccentSwatch> accent_swatches(Skin skin);

std::optional<ShellElement> appearance_panel(const ShellState& state, ShellWindowId window);

// ---- Layers ----

WindowOverlayFlags window_overlay_flags(const ShellState& state, ShellWindowId window);
// The overlay element of a window, when one applies and is built here.
std::optional<ShellElement> window_overlay(const ShellState& state, ShellWindowId window);

}  // namespace kova
