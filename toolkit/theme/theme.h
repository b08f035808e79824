#pragma once
// The terminal's look: skins, accents, up/down colours, density and text size
// become one `Theme`, installed process-wide together with the colour
// substitution table (both renderers pass every colour through it) and the
// font alias table (the text layer passes every family through it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/text/font.h"

namespace kova::ui {

enum class Skin : uint8_t { Obsidian = 0, Aurora = 1, Instrument = 2 };
enum class Accent : uint8_t { Skin = 0, Ice = 1, Violet = 2, Mint = 3, White = 4 };
enum class UpDown : uint8_t { Skin = 0, GreenRed = 1, BlueOrange = 2 };
enum class Density : uint8_t { Compact = 0, Comfortable = 1 };

// The look settings, raw codes as stored; `theme_for_look` clamps them.
struct Look {
  uint16_t text = 100;  // percent, 90..125
  uint8_t flash = 60;   // percent, at most 100
  uint8_t accent = 0;
  uint8_t skin = 0;
  uint8_t updown = 0;
  uint8_t density = 0;
  friend bool operator==(const Look&, const Look&) = default;
};

struct Theme {
  Color bg, panel, surface, surface_alt, line, line_strong, text, text_muted, text_soft, accent,
      on_accent, success, danger, up, down, text_faint, warn;
  std::string body_family, mono_family, arabic_family;
  std::string display_family;
  Weight display_weight = Weight::Semibold;
  std::string display_arabic_family;
  Weight display_arabic_weight = Weight::Semibold;
  std::string figures_family;
  Weight figures_weight = Weight::Normal;
  Look look;
  float radius_small = 0, radius_large = 0, radius_soft = 0;
  float spacing = 0, padding = 0;
  float display_scale = 1;
  float flash_gain = 1;
  float ui_scale = 1;
  bool mono_updown = false;
  Color neutral_mark = Color::hex(0x3A3A3A);
  uint8_t skin = 0;
  bool rounded_chrome = false;

  // The name the application's toolkit palette carries.
  const char* skin_name() const;
};

struct ColorSubstitution {
  uint32_t key;  // 0xRRGGBB of the baseline colour
  Color replacement;
};

struct FontAlias {
  std::string name;
  std::optional<Weight> match;  // none: any weight
  std::string family;
  std::optional<Weight> weight;  // none: keep the weight
};

// Builds the theme for a look and installs it (tables, look_generation, font
// version, current theme). Main thread.
const Theme& theme_for_look(const Look& look);
// The installed theme; installs the default look first when none is.
const Theme& current_theme();
// Colours whose 8-bit rounding matches a table key take the table's colour
// (alpha multiplied); others pass unchanged.
Color substitute_color(Color c);
// The first alias with the font's family name and a matching weight replaces it.
Font alias_font(const Font& f);
// Increases on every install.
uint32_t look_generation();

// Replaces the colour substitution table alone (sorted by key here) and
// raises look_generation; for tools and tests that need their own table.
void set_color_substitutions(std::vector<ColorSubstitution> table);

// The tables of a look, without installing anything (tests and tools).
std::vector<ColorSubstitution> substitution_table(const Theme& t);
std::vector<FontAlias> alias_table(const Theme& t);
Theme build_theme(const Look& look);

}  // namespace kova::ui
