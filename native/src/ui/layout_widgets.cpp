#include "native/src/ui/layout_widgets.h"

#include <cmath>

namespace kova::ui {

float clip_axis(Length l, float child, float lo, float hi) {
  switch (l.kind) {
    case Length::Kind::Fill:
    case Length::Kind::FillPortion: return hi;
    case Length::Kind::Fixed: return std::clamp(l.value, lo, std::max(lo, hi));
    case Length::Kind::Shrink: break;
  }
  return std::clamp(child, lo, std::max(lo, hi));
}

SplitBoxes split_by_width_boxes(const Limits& limits, float threshold, float ratio, float gap) {
  float w = limits.max.width, h = limits.max.height;
  if (std::isinf(w)) w = threshold;
  if (std::isinf(h)) h = 480;
  SplitBoxes s;
  s.size = {w, h};
  if (w >= threshold) {
    const float w1 = std::floor(ratio * (w - gap));
    s.first = {0, 0, w1, h};
    s.second = {w1 + gap, 0, std::max(w - gap - w1, 0.0f), h};
  } else {
    const float h1 = std::max(std::floor(0.5f * (h - gap)), 0.0f);
    s.first = {0, 0, w, h1};
    s.second = {0, h1 + gap, w, std::max(h - gap - h1, 0.0f)};
  }
  return s;
}

void draw_meter_bar(Frame& f, std::optional<std::pair<float, float>> value) {
  const float W = f.size().width, H = f.size().height;
  f.fill_rectangle({0, 0}, {W, H}, Color::hex(0x363A45));
  if (!value) return;
  const float fill = value->first, marker = value->second;
  if (std::isfinite(fill)) f.fill_rectangle({0, 0}, {std::clamp(fill, 0.0f, 1.0f) * W, H}, Color::hex(0x42A5F5, 0.9f));
  // A bar narrower than 2 px has no room for the marker.
  if (std::isfinite(marker) && marker < 1 && W >= 2)
    f.fill_rectangle({std::clamp(marker * W - 1, 0.0f, W - 2), 0}, {2, H}, Color::hex(0xD1D4DC));
}

void draw_activity_bars(Frame& f, const std::vector<float>& values) {
  const float w = f.size().width, h = f.size().height;
  if (w < 1 || h < 1 || values.size() < 2) return;
  float top = 1;
  for (float v : values)
    if (std::isfinite(v)) top = std::max(top, v);
  const float slot = w / 60;
  const float bar = std::max(slot - 0.5f, 0.8f);
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    const float k = float(n - i);
    const float v = std::isfinite(values[i]) ? values[i] : 0;
    const float bh = std::max(v / top * h, 1.0f);
    f.fill_rectangle({w - k * slot, h - bh}, {bar, bh}, k == 1 ? Color::rgb8(178, 181, 190) : Color::rgb8(178, 181, 190, 0.45f));
  }
}

}  // namespace kova::ui
