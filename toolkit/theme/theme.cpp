#include "toolkit/theme/theme.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <shared_mutex>

#include "toolkit/text/font_system.h"

namespace kova::ui {

namespace theme_detail {

struct SkinColumn {
  uint32_t bg, panel, surface, surface_alt, line, line_strong, text, text_muted, text_soft, accent,
      on_accent, success, danger, up, down, text_faint, warn;
  float radius_small, radius_large, radius_soft;
  float spacing, padding;
  float display_scale;
  bool mono_updown, rounded_chrome;
  const char *body, *mono, *arabic, *display, *display_arabic, *figures;
  Weight figures_weight;
};

constexpr SkinColumn kObsidian{0x07090C,
                               0x0B0F14,
                               0x121820,
                               0x0E1620,
                               0x1A212B,
                               0x252D38,
                               0xE6EAF0,
                               0x8A94A3,
                               0xB7C0CC,
                               0x6CC4FF,
                               0x06121C,
                               0x3DDBB8,
                               0xFF7A85,
                               0x2FB597,
                               0xE5646F,
                               0x5B6472,
                               0xF5B94A,
                               6,
                               12,
                               1,
                               4,
                               8,
                               1.1f,
                               false,
                               false,
                               "Inter",
                               "JetBrains Mono",
                               "Noto Sans Arabic",
                               "Space Grotesk",
                               "Noto Kufi Arabic",
                               "JetBrains Mono",
                               Weight::Normal};
constexpr SkinColumn kAurora{0x0A0E1A,
                             0x10162A,
                             0x141B33,
                             0x18203D,
                             0x232C4D,
                             0x2F3A66,
                             0xECEFF8,
                             0x9AA3BD,
                             0xC3C9DC,
                             0x9DB8FF,
                             0x0A0E1A,
                             0x5EE3C1,
                             0xFF8C98,
                             0x3FC4A3,
                             0xE8707E,
                             0x6D7696,
                             0xF5B94A,
                             10,
                             18,
                             10,
                             5,
                             12,
                             1.25f,
                             false,
                             true,
                             "Inter",
                             "JetBrains Mono",
                             "Noto Sans Arabic",
                             "Sora",
                             "Noto Kufi Arabic",
                             "JetBrains Mono",
                             Weight::Normal};
constexpr SkinColumn kInstrument{0x000000,
                                 0x0A0A0A,
                                 0x141414,
                                 0x111111,
                                 0x262626,
                                 0x3A3A3A,
                                 0xF2F2F2,
                                 0x9E9E9E,
                                 0xD6D6D6,
                                 0xFAFAFA,
                                 0x000000,
                                 0xF2F2F2,
                                 0x7A7A7A,
                                 0xE0E0E0,
                                 0x5C5C5C,
                                 0x444444,
                                 0xF5B94A,
                                 0,
                                 0,
                                 1,
                                 4,
                                 10,
                                 1.6f,
                                 true,
                                 false,
                                 "IBM Plex Sans",
                                 "IBM Plex Mono",
                                 "IBM Plex Sans Arabic",
                                 "IBM Plex Sans",
                                 "IBM Plex Sans Arabic",
                                 "IBM Plex Mono",
                                 Weight::Light};

Color mix(Color base, Color to, float k) {
  return {base.r + (to.r - base.r) * k, base.g + (to.g - base.g) * k, base.b + (to.b - base.b) * k,
          1};
}

uint32_t color_key(Color c) {
  // NaN counts as 0 rather than reaching an integer conversion.
  auto ch = [](float v) { return v > 0 ? uint32_t(std::min(v, 1.0f) * 255.0f + 0.5f) : 0u; };
  return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

struct Installed {
  std::shared_mutex lock;
  std::vector<ColorSubstitution> substitutions;
  std::vector<FontAlias> aliases;
  std::mutex themes_lock;
  std::deque<std::unique_ptr<Theme>> themes;  // every theme ever installed stays alive
  std::atomic<const Theme*> current{nullptr};
  std::atomic<uint32_t> generation{0};
};

Installed& installed() {
  static Installed* s = new Installed();  // lives for the process
  return *s;
}

}  // namespace theme_detail

const char* Theme::skin_name() const {
  switch (skin) {
    case 0:
      return "Obsidian";
    case 1:
      return "Aurora";
    default:
      return "Instrument";
  }
}

Theme build_theme(const Look& raw) {
  using namespace theme_detail;  // NOLINT: local
  Look look = raw;
  look.text = std::clamp<uint16_t>(look.text, 90, 125);
  look.flash = std::min<uint8_t>(look.flash, 100);
  const SkinColumn& c = look.skin == 0 ? kObsidian : look.skin == 1 ? kAurora : kInstrument;

  Theme t;
  t.bg = Color::hex(c.bg), t.panel = Color::hex(c.panel), t.surface = Color::hex(c.surface);
  t.surface_alt = Color::hex(c.surface_alt), t.line = Color::hex(c.line),
  t.line_strong = Color::hex(c.line_strong);
  t.text = Color::hex(c.text), t.text_muted = Color::hex(c.text_muted),
  t.text_soft = Color::hex(c.text_soft);
  t.accent = Color::hex(c.accent), t.on_accent = Color::hex(c.on_accent),
  t.success = Color::hex(c.success);
  t.danger = Color::hex(c.danger), t.up = Color::hex(c.up), t.down = Color::hex(c.down);
  t.text_faint = Color::hex(c.text_faint), t.warn = Color::hex(c.warn);
  t.body_family = c.body, t.mono_family = c.mono, t.arabic_family = c.arabic;
  t.display_family = c.display, t.display_arabic_family = c.display_arabic;
  t.figures_family = c.figures, t.figures_weight = c.figures_weight;
  t.radius_small = c.radius_small, t.radius_large = c.radius_large, t.radius_soft = c.radius_soft;
  t.spacing = c.spacing, t.padding = c.padding, t.display_scale = c.display_scale;
  t.mono_updown = c.mono_updown, t.rounded_chrome = c.rounded_chrome;
  t.skin = look.skin;

  if (look.accent != 0) {
    switch (look.accent) {
      case 2:
        t.accent = Color::hex(0xB9A6FF), t.on_accent = Color::hex(0x06121C);
        break;
      case 3:
        t.accent = Color::hex(0x6EE7C8), t.on_accent = Color::hex(0x06121C);
        break;
      case 4:
        t.accent = Color::hex(0xF2F2F2), t.on_accent = Color::hex(0x000000);
        break;
      default:
        t.accent = Color::hex(0x6CC4FF), t.on_accent = Color::hex(0x06121C);
        break;  // ice and unknown codes
    }
  }
  if (look.updown == 1) {
    t.up = Color::hex(0x2FB597), t.down = Color::hex(0xE5646F);
    t.success = Color::hex(0x3DDBB8), t.danger = Color::hex(0xFF7A85);
    t.mono_updown = false;
  } else if (look.updown == 2) {
    t.up = Color::hex(0x4A9BE8), t.down = Color::hex(0xC96A1C);
    t.success = Color::hex(0x7CC0FF), t.danger = Color::hex(0xE8802A);
    t.mono_updown = false;
  }
  if (look.density == 1) t.spacing += 4, t.padding += 4;
  t.flash_gain = float(look.flash) / 60.0f;
  t.ui_scale = float(look.text) / 100.0f;
  t.look = look;
  return t;
}

std::vector<ColorSubstitution> substitution_table(const Theme& t) {
  using theme_detail::mix;
  std::vector<ColorSubstitution> v{
      {0x131722, t.bg},
      {0x161A25, t.panel},
      {0x1E222D, t.surface},
      {0x2A2E39, t.line},
      {0x363A45, t.line_strong},
      {0xD1D4DC, t.text},
      {0x9598A1, t.text_muted},
      {0xB2B5BE, t.text_soft},
      {0xFFB74D, t.warn},
      {0x4DD0C4, t.success},
      {0xFF8A85, t.danger},
      {0x42A5F5, t.accent},
      {0x26A69A, t.up},
      {0xEF5350, t.down},
      {0x787B86, t.text_faint},
      {0x3A2A10, mix(t.bg, t.warn, 0.14f)},
      {0x10263A, mix(t.bg, t.accent, 0.16f)},
  };
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.key < b.key; });
  v.erase(std::unique(v.begin(), v.end(), [](auto& a, auto& b) { return a.key == b.key; }),
          v.end());
  return v;
}

std::vector<FontAlias> alias_table(const Theme& t) {
  const bool instrument = t.skin != 0 && t.skin != 1;
  std::vector<FontAlias> v{
      {"Kova Display", std::nullopt, t.display_family, Weight::Semibold},
      {"Kova Display Arabic", std::nullopt, t.display_arabic_family, Weight::Semibold},
      {"Kova Figures", Weight::Semibold, t.figures_family,
       instrument ? Weight::Normal : Weight::Semibold},
      {"Kova Figures", std::nullopt, t.figures_family, t.figures_weight},
  };
  if (instrument) {
    v.push_back({"Inter", std::nullopt, "IBM Plex Sans", std::nullopt});
    v.push_back({"JetBrains Mono", std::nullopt, "IBM Plex Mono", std::nullopt});
    v.push_back({"Noto Sans Arabic", std::nullopt, "IBM Plex Sans Arabic", std::nullopt});
  }
  return v;
}

const Theme& theme_for_look(const Look& look) {
  auto& s = theme_detail::installed();
  auto theme = std::make_unique<Theme>(build_theme(look));
  {
    std::unique_lock lock(s.lock);
    s.substitutions = substitution_table(*theme);
    s.aliases = alias_table(*theme);
  }
  s.generation.fetch_add(1);
  font_system_raise_version();
  const Theme* published = theme.get();
  {
    std::lock_guard lock(s.themes_lock);
    s.themes.push_back(std::move(theme));
  }
  s.current.store(published);
  return *published;
}

const Theme& current_theme() {
  auto& s = theme_detail::installed();
  if (const Theme* t = s.current.load()) return *t;
  return theme_for_look(Look{});
}

Color substitute_color(Color c) {
  auto& s = theme_detail::installed();
  std::shared_lock lock(s.lock);
  if (s.substitutions.empty()) return c;
  const uint32_t key = theme_detail::color_key(c);
  auto it = std::lower_bound(s.substitutions.begin(), s.substitutions.end(), key,
                             [](const ColorSubstitution& e, uint32_t k) { return e.key < k; });
  if (it == s.substitutions.end() || it->key != key) return c;
  return it->replacement.with_alpha(it->replacement.a * c.a);
}

Font alias_font(const Font& f) {
  if (f.generic != GenericFamily::Name) return f;
  auto& s = theme_detail::installed();
  std::shared_lock lock(s.lock);
  for (const FontAlias& a : s.aliases) {
    if (a.name != f.name) continue;
    if (a.match && *a.match != f.weight) continue;
    Font out = f;
    out.name = a.family;
    if (a.weight) out.weight = *a.weight;
    return out;
  }
  return f;
}

void set_color_substitutions(std::vector<ColorSubstitution> table) {
  auto& s = theme_detail::installed();
  std::stable_sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.key < b.key; });
  {
    std::unique_lock lock(s.lock);
    s.substitutions = std::move(table);
  }
  s.generation.fetch_add(1);
}

uint32_t look_generation() { return theme_detail::installed().generation.load(); }

}  // namespace kova::ui
