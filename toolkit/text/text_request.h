#pragma once
// What a run of text asks of the shaper: its content, box, size, font,
// alignment, shaping and wrapping.

#include <string>

#include "toolkit/graphics/geometry.h"
#include "toolkit/text/font.h"
#include "toolkit/widget/layout.h"

namespace kova::ui {

struct TextSpec {
  std::string content;
  Size bounds{kInfinity, kInfinity};
  float size = 14;
  LineHeight line_height = LineHeight::relative(1.3f);
  Font font;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
  Shaping shaping = Shaping::Basic;
  Wrapping wrapping = Wrapping::Word;
};

}  // namespace kova::ui
