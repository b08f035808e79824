#include <algorithm>
#include <cmath>

#include "native/src/charts/chart_draw.h"
#include "native/src/tools/realtime_gex/chart/chart_parts.h"

namespace kova::tools::realtime_gex::chart_parts {

namespace price_layers_detail {

struct Slot {
  float y, x0, x1;
};
struct Chip {
  std::string text;
  ui::Color colour;
  float x = 0, row_y = 0, w = 0;
  bool above = false;
};

void tag(Scene& s, float y, ui::Color box, const std::string& price, ui::Color ink) {
  rect(s.f, s.L.plot_w + 6, y - 7, 58, 14, box);
  text(s.f, price, s.L.plot_w + 10, y, ink, 11, ui::Horizontal::Left, ui::Vertical::Center);
}


}  // namespace price_layers_detail

void draw_regime_backdrop(Scene& s) {
  if (s.p.regime_text.empty()) return;
  rect(s.f, 4, 18, s.L.plot_w, s.L.price_h, s.p.regime_color.with_alpha(0.05f));
}

void draw_regime_strip(Scene& s) {
  if (s.p.regime_text.empty()) return;
  rect(s.f, 4, s.bottom - 18, s.L.plot_w, 18, s.p.regime_color.with_alpha(0.16f));
  text(s.f, s.p.regime_text, 12, s.bottom - 9, s.p.regime_color, 11, ui::Horizontal::Left, ui::Vertical::Center);
}

std::optional<RefSlot> ref_slot(const Scene& s) {
  if (!s.p.ref_price) return std::nullopt;
  const double price = s.p.ref_price->price;
  if (!(s.L.scale.lo <= price && price <= s.L.scale.hi)) return std::nullopt;
  const float r = std::round(s.L.y(price));
  return RefSlot{r - 15 < 18 ? r + 9 : r - 8, s.p.ref_price->label + " " + fixed(price, 2)};
}

void draw_levels_and_chips(Scene& s) {
  namespace d = price_layers_detail;
  const double lo = s.L.scale.lo, hi = s.L.scale.hi;
  std::vector<d::Slot> slots;
  const std::optional<RefSlot> ref = ref_slot(s);
  if (ref) slots.push_back({ref->y, 8, chars(ref->text) * 6.6f + 16});

  struct Entry {
    std::string name;
    double price;
    ui::Color colour;
  };
  std::vector<Entry> entries;
  for (const GexEdgeChip& c : s.p.edge_chips) entries.push_back({c.name, c.price, c.colour});
  for (const GexLevel& l : s.p.levels)
    if (l.price > hi || l.price < lo) entries.push_back({l.name, l.price, charts::level_style_for_label(l.name).colour});
  if (entries.size() >= 2)
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return std::strong_order(a.price, b.price) == std::strong_ordering::greater;
    });
  float top_y = 32, bottom_y = s.bottom - 36;
  if (ref && std::fabs(ref->y - 39.5f) < 16) top_y = ref->y + 10;
  if (ref && std::fabs(ref->y - (s.bottom - 36 + 7.5f)) < 16) bottom_y = ref->y - 25;
  float top_cursor = 8, bottom_cursor = 8;
  std::vector<d::Chip> chips;
  for (const Entry& e : entries) {
    const bool above = e.price > hi;
    d::Chip chip{std::string(above ? "▲ " : "▼ ") + e.name + " " + fixed(e.price, 2), e.colour, 0, 0, 0, above};
    chip.w = chars(chip.text) * 6.2f + 10;
    float& cursor = above ? top_cursor : bottom_cursor;
    if (cursor + chip.w > s.L.plot_w + 4) continue;
    chip.x = cursor;
    chip.row_y = above ? top_y : bottom_y;
    slots.push_back({chip.row_y + 7.5f, chip.x, chip.x + chip.w});
    cursor += chip.w + 6;
    chips.push_back(std::move(chip));
  }

  const float ymax = s.p.regime_text.empty() ? s.bottom - 9 : s.bottom - 27;
  for (const GexLevel& l : s.p.levels) {
    if (!(lo <= l.price && l.price <= hi)) continue;
    const charts::LevelStyle style = charts::level_style_for_label(l.name);
    const float y = s.L.y(l.price);
    const float lw = style.width;
    const float y0 = std::round(y) - std::floor(lw / 2);
    if (style.dashed)
      dashes(s.f, 4, s.L.plot_w + 4, y0, 6, 10, lw, style.colour);
    else
      rect(s.f, 4, y0, std::max(s.L.plot_w, 0.0f), lw, style.colour);
    std::string label = s.p.label_prefix && !s.p.label_prefix->empty()
                            ? *s.p.label_prefix + "·" + l.name + " " + fixed(l.price, 2)
                            : l.name + " " + fixed(l.price, 2);
    if (s.p.dual_price)
      label += " · " + s.p.dual_price->name + " " + fixed(l.price / s.p.dual_price->divisor, 2);
    label = charts::ellipsize_label(label, std::max(0.45f * s.L.plot_w, 60.0f), 11);
    const float w = chars(label) * 6.6f + 10;
    float anchor = 0, x0 = 0, x1 = 0;
    charts::LabelAlign align = charts::LabelAlign::Left;
    switch (s.p.lane_settings.labels) {
      case LabelSide::Left: anchor = s.L.scale.left + 4, x0 = anchor, x1 = anchor + w; break;
      case LabelSide::Middle:
        anchor = s.L.plot_w / 2 + 4, x0 = anchor - w / 2, x1 = anchor + w / 2, align = charts::LabelAlign::Centre;
        break;
      case LabelSide::Right:
        anchor = s.R - 4, x0 = anchor - w, x1 = anchor, align = charts::LabelAlign::Right;
        break;
    }
    const float a = std::clamp(y, 27.0f, std::max(ymax, 27.0f));
    const auto free = [&](float c) {
      return std::none_of(slots.begin(), slots.end(), [&](const d::Slot& e) {
        return std::fabs(e.y - c) < 16 && x0 < e.x1 && x1 > e.x0;
      });
    };
    float place = a;
    bool found = false;
    for (int k = 0; k < 40 && !found; ++k) {
      const float down = a + 16.0f * static_cast<float>(k);
      if (down <= ymax && free(down)) {
        place = down;
        found = true;
      } else if (k > 0) {
        const float up = a - 16.0f * static_cast<float>(k);
        if (up >= 27 && free(up)) {
          place = up;
          found = true;
        }
      }
    }
    slots.push_back({place, x0, x1});
    charts::label_chip(s.f, label, anchor, place, align, style.colour, 11);
    d::tag(s, y, kPanel, fixed(l.price, 2), style.colour);
  }

  for (const d::Chip& c : chips) {
    rect(s.f, c.x, c.row_y, c.w, 15, kPanel);
    rect(s.f, c.x, c.above ? c.row_y : c.row_y + 14, c.w, 1, c.colour);
    text(s.f, c.text, c.x + 5, c.row_y + 7.5f, c.colour, 11, ui::Horizontal::Left, ui::Vertical::Center);
  }
}

void draw_candles(Scene& s, size_t from, size_t to) {
  const float bottom = s.bottom;
  const float bw = std::min(12.0f, std::max(1.0f, 0.7f * s.L.scale.bar_px));
  for (size_t i = std::max(from, s.L.first_visible); i < std::min(to, s.L.end_visible); ++i) {
    const GexCandle& c = s.p.candles[i];
    const float x = s.L.x(static_cast<double>(i));
    if (x < s.L.scale.left) continue;
    const ui::Color colour = c.close >= c.open ? kUp : kDown;
    const float t = std::max(s.L.y(c.high), 18.0f), b = std::min(s.L.y(c.low), bottom);
    if (!(t <= bottom && b >= 18)) continue;
    rect(s.f, std::round(x), t, 1, std::max(b - t, 1.0f), colour);
    const float tb = std::max(s.L.y(std::max(c.open, c.close)), 18.0f);
    const float bb = std::min(s.L.y(std::min(c.open, c.close)), bottom);
    if (tb <= bb) rect(s.f, x - bw / 2, tb, bw, std::max(bb - tb, 1.0f), colour);
  }
}

void draw_trade_lines(Scene& s) {
  namespace d = price_layers_detail;
  for (const TradeLine& t : s.p.trade_lines) {
    const float y = s.L.y(t.price);
    if (!(y >= 18 && y <= s.bottom)) continue;
    float x0 = s.L.scale.left;
    bool start_visible = false;
    if (t.start)
      if (const std::optional<float> x = gex_time_x(s.p, s.L, *t.start)) {
        x0 = std::max(*x, s.L.scale.left);
        start_visible = true;
      }
    const float row = std::round(y);
    if (t.dashed)
      dashes(s.f, x0, s.R, row, 6, 10, 1, t.colour);
    else
      rect(s.f, x0, row, std::max(s.R - x0, 0.0f), 1, t.colour);
    if (start_visible) {
      ui::Path tri;
      const float apex = t.up ? y + 3 : y - 3, base = t.up ? y + 12.6f : y - 12.6f;
      tri.move_to({x0, apex});
      tri.line_to({x0 + 6, base});
      tri.line_to({x0 - 6, base});
      tri.close();
      s.f.fill(tri, t.colour);
    }
    const std::string label = charts::ellipsize_label(t.label, std::max(0.45f * s.L.plot_w, 60.0f), 11);
    float c = y;
    for (const float cand : {y, y - 16, y + 16, y - 32, y + 32}) {
      const bool clash = std::any_of(s.level_bands.begin(), s.level_bands.end(), [&](const std::pair<float, float>& b) {
        return cand - 8 < b.second && cand + 8 > b.first;
      });
      if (!clash) {
        c = cand;
        break;
      }
    }
    s.level_bands.emplace_back(c - 8, c + 8);
    charts::label_chip(s.f, label, s.R - 4, std::clamp(c, 27.0f, std::max(s.bottom - 9, 27.0f)),
                       charts::LabelAlign::Right, t.colour, 11);
  }
}

void draw_ref_line(Scene& s) {
  namespace d = price_layers_detail;
  if (!s.p.ref_price) return;
  const float r = std::round(s.L.y(s.p.ref_price->price));
  dashes(s.f, 4, s.L.plot_w + 4, r, 3, 6, 1, kLight);
  if (const std::optional<RefSlot> slot = ref_slot(s))
    text(s.f, slot->text, 10, slot->y, kLight, 11, ui::Horizontal::Left, ui::Vertical::Center);
  d::tag(s, r, kLight, fixed(s.p.ref_price->price, 2), kTagText);
}

void draw_last_close(Scene& s) {
  namespace d = price_layers_detail;
  const GexCandle& last = s.p.candles.back();
  const ui::Color colour = last.close >= last.open ? kUp : kDown;
  const float y = s.L.y(last.close);
  const float x0 = std::max(s.L.x(static_cast<double>(s.p.candles.size() - 1)) + s.L.scale.bar_px, s.L.scale.left);
  dashes(s.f, x0, s.L.plot_w + 4, std::round(y), 2, 5, 1, colour);
  d::tag(s, y, colour, fixed(last.close, 2), kTagText);
}

}  // namespace kova::tools::realtime_gex::chart_parts
