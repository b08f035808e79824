#pragma once
// What a text asks of the font system.

#include <cstdint>
#include <string>

namespace kova::ui {

enum class Weight : uint8_t {
  Thin,
  ExtraLight,
  Light,
  Normal,
  Medium,
  Semibold,
  Bold,
  ExtraBold,
  Black
};
enum class Stretch : uint8_t {
  UltraCondensed,
  ExtraCondensed,
  Condensed,
  SemiCondensed,
  Normal,
  SemiExpanded,
  Expanded,
  ExtraExpanded,
  UltraExpanded
};
enum class FontStyle : uint8_t { Normal, Italic, Oblique };
enum class GenericFamily : uint8_t { Name, Serif, SansSerif, Cursive, Fantasy, Monospace };

// The weight the shaper is handed: 100 x (code + 1).
inline int css_weight(Weight w) { return 100 * (int(w) + 1); }

struct Font {
  GenericFamily generic = GenericFamily::SansSerif;
  std::string name;  // the family name when generic is Name
  Weight weight = Weight::Normal;
  Stretch stretch = Stretch::Normal;
  FontStyle style = FontStyle::Normal;

  static Font with_name(std::string family, Weight w = Weight::Normal) {
    return Font{GenericFamily::Name, std::move(family), w, Stretch::Normal, FontStyle::Normal};
  }
  static Font monospace() {
    return Font{GenericFamily::Monospace, {}, Weight::Normal, Stretch::Normal, FontStyle::Normal};
  }
  friend bool operator==(const Font&, const Font&) = default;
};

struct LineHeight {
  enum class Kind : uint8_t { Relative, Absolute };
  Kind kind = Kind::Relative;
  float value = 1.3f;

  static LineHeight relative(float factor) { return {Kind::Relative, factor}; }
  static LineHeight absolute(float px) { return {Kind::Absolute, px}; }
  float to_absolute(float text_size) const {
    return kind == Kind::Relative ? value * text_size : value;
  }
  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

enum class Shaping : uint8_t { Basic = 0, Advanced = 1 };
enum class Wrapping : uint8_t { None, Word, Glyph, WordOrGlyph };

}  // namespace kova::ui
