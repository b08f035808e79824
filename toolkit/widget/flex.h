#pragma once
// The shared layouts of Row, Column and WrappingRow. They see children only
// through callbacks, so one compiled copy serves every message type.

#include <functional>

#include "toolkit/widget/layout.h"

namespace kova::ui {

enum class Axis : uint8_t { Horizontal, Vertical };

struct FlexSettings {
  Length width = Length::shrink();
  Length height = Length::shrink();
  Padding padding;
  float spacing = 0;
  Alignment align = Alignment::Start;
};

struct FlexChildren {
  size_t count = 0;
  std::function<Lengths(size_t)> size;                     // the child's own lengths
  std::function<LayoutBox(size_t, const Limits&)> layout;  // lays child i out
};

// Fixed children first, fluid children share what is left by their factors.
LayoutBox axis_layout(Axis axis, const Limits& limits, const FlexSettings& s,
                      const FlexChildren& children);
// Children in lines that break when the next one no longer fits.
LayoutBox wrapping_layout(const Limits& limits, const FlexSettings& s,
                          const FlexChildren& children);

}  // namespace kova::ui
