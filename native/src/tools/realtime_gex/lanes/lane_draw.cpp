#include "native/src/tools/realtime_gex/lanes/lane_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/utf8.h"
#include "native/src/charts/chart_draw.h"
#include "native/src/charts/chart_labels.h"
#include "native/src/tools/realtime_gex/lanes/lane_easing.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"
#include "toolkit/canvas/animation.h"

namespace kova::tools::realtime_gex {

namespace lane_draw_detail {

const ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
const ui::Color kLight = ui::Color::rgb8(209, 212, 220);
const ui::Color kTealText = ui::Color::rgb8(77, 208, 196);
const ui::Color kRedText = ui::Color::rgb8(255, 138, 133);

float chars(std::string_view s) { return static_cast<float>(utf8_count(s)); }

void rect(ui::Frame& f, float x, float y, float w, float h, ui::Color c) {
  if (w > 0 && h > 0) f.fill_rectangle({x, y}, {w, h}, c);
}

void outline(ui::Frame& f, float x, float y, float w, float h, ui::Color c, float width) {
  ui::Path p;
  p.rectangle({x, y, w, h});
  ui::CanvasStroke s;
  s.style = c;
  s.width = width;
  f.stroke(p, s);
}

void value_label(ui::Frame& f, std::string text, float x, float y, ui::Horizontal h, ui::Color c, bool strong) {
  if (!charts::canvas_text_plain_ok(text, x, y)) return;
  f.fill_text(charts::chart_text(std::move(text), {x, y}, c, 10, h, ui::Vertical::Center,
                                 ui::Font::with_name("JetBrains Mono", strong ? ui::Weight::Semibold
                                                                              : ui::Weight::Normal)));
}

std::string label_text(double v, uint8_t iv_mode, bool plus) {
  switch (iv_mode) {
    case 1: return lane_fixed_text(v, 2, LanePlus::omit) + "×";
    case 2: return lane_fixed_text(v, 1, LanePlus::show);
    case 3: return lane_fixed_text(v, 1, LanePlus::show) + "σ";
    default: return lane_value_compact(v, plus ? LanePlus::show : LanePlus::omit);
  }
}

// Segments darkening outwards: right of cx from cx + 1, or left ending at cx.
void mirror_bar(ui::Frame& f, float cx, float y, float t, float length, bool right, ui::Color c) {
  if (!(length > 0)) return;
  const int n = static_cast<int>(std::min(24.0f, std::max(1.0f, std::ceil(length / 3))));
  const float seg = length / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float alpha = 0.22f + 0.78f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float x = right ? cx + 1 + static_cast<float>(i) * seg : cx - static_cast<float>(i + 1) * seg;
    rect(f, x, y - t / 2, seg + 0.3f, t, c.with_alpha(alpha));
  }
}

void header_line(ui::Frame& f, std::string text, float size, float line_y, float x0, float x1, ui::Color colour,
                 const ui::Font& font) {
  const float width = x1 - x0;
  text = charts::ellipsize_label(charts::clean_label_text(text), width - 12, size);
  const float w = chars(text) * size * 0.6f + 12;
  if (!charts::canvas_text_plain_ok(text, x1 - w, line_y)) return;
  const float bx = std::max(x1 - w, x0);
  f.fill_rectangle({bx, line_y}, {std::min(w, width), 18}, ui::Color::rgb8(10, 10, 20, 0.9f));
  f.fill_text(charts::chart_text(std::move(text), {bx + 6, line_y + 9.5f}, colour, size, ui::Horizontal::Left,
                                 ui::Vertical::Center, font));
}

}  // namespace lane_draw_detail

float LanePriceAxis::y(double price) const {
  const auto frac = static_cast<float>(1 - (price - lo) / (hi - lo));
  return frac * h + top;
}

float median_row_gap(std::span<const PlacedLaneRow> rows) {
  std::vector<float> gaps;
  for (size_t i = 1; i < rows.size(); ++i)
    if (const float g = std::fabs(rows[i].y - rows[i - 1].y); g != 0) gaps.push_back(g);
  if (rows.size() < 2 || gaps.empty()) return 12;
  std::sort(gaps.begin(), gaps.end());
  return gaps[gaps.size() / 2];
}

PlacedLaneRows place_lane_rows(std::span<const StrikeLaneRow> rows, const LanePriceAxis& axis, float bottom) {
  PlacedLaneRows out;
  for (const StrikeLaneRow& r : rows) {
    const float y = axis.y(r.strike);
    if (std::isfinite(y) && y > 69 && y <= bottom + 24) out.rows.push_back({r.strike, r.calls, r.puts, y});
  }
  std::stable_sort(out.rows.begin(), out.rows.end(),
                   [](const PlacedLaneRow& a, const PlacedLaneRow& b) { return a.y < b.y; });
  float g = median_row_gap(out.rows);
  if (g < 3) {
    std::vector<PlacedLaneRow> merged;
    for (const PlacedLaneRow& r : out.rows) {
      if (!merged.empty() && r.y - merged.back().y < 3) {
        merged.back().calls += r.calls;
        merged.back().puts += r.puts;
      } else {
        merged.push_back(r);
      }
    }
    out.rows = std::move(merged);
    g = median_row_gap(out.rows);
  }
  out.thickness = std::min(16.0f, std::max(2.0f, 0.72f * g));
  return out;
}

LaneHeaderText lane_header_text(const StrikeLane& lane, float W) {
  namespace d = lane_draw_detail;
  const std::string full = lane.note              ? lane.title + " · " + *lane.note
                           : !lane.subtitle.empty() ? lane.title + "  ·  " + lane.subtitle
                                                    : lane.title;
  const auto fits = [&](const std::string& s, float size) { return W >= d::chars(s) * size * 0.6f + 12; };
  LaneHeaderText out;
  out.text = full;
  if (!fits(full, 9)) {
    out.text = charts::ellipsize_label(charts::clean_label_text(lane.note ? lane.title + " · ?" : lane.title),
                                       W - 12, 9);
    out.tooltip = charts::clean_label_text(full);
  }
  if (fits(out.text, 10)) {
    out.size = 10;
  } else if (!lane.note && !lane.subtitle.empty()) {
    out.text = lane.title;
    out.size = fits(out.text, 10) ? 10 : 9;
  } else {
    out.size = 9;
  }
  return out;
}

void draw_gex_lanes(ui::Frame& f, const StrikeLane& lane, const LaneDrawInput& in) {
  namespace d = lane_draw_detail;
  const float x0 = in.x0, x1 = in.x1, W = x1 - x0;
  const ui::Color first = lane.colours ? lane.colours->first.with_alpha(1) : ui::Color::rgb8(38, 166, 154);
  const ui::Color second = lane.colours ? lane.colours->second.with_alpha(1) : ui::Color::rgb8(239, 83, 80);
  PlacedLaneRows placed = place_lane_rows(lane.rows, in.axis, in.bottom);
  std::vector<PlacedLaneRow>& rows = placed.rows;
  const float t = placed.thickness;

  {
    std::vector<StrikeLaneRow> values;
    values.reserve(rows.size());
    for (const PlacedLaneRow& r : rows) values.push_back({r.strike, r.calls, r.puts});
    if (ease_lane_rows(lane_easing_key(in.symbol, lane), values, in.now_ms) && in.animation)
      in.animation->raise_until(in.now_ms + kLaneEaseRedrawMs);
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].calls = values[i].calls;
      rows[i].puts = values[i].puts;
    }
  }
  const double floor = lane.floor.value_or(0);
  if (lane.floor)
    for (PlacedLaneRow& r : rows) r.calls -= floor;

  const bool wide = in.style != ProfileStyle::Ladder;
  const auto magnitude = [&](const PlacedLaneRow& r) -> double {
    if (!lane.gross) return std::fabs(r.calls + r.puts);
    if (!wide) return std::fabs(r.calls) + std::fabs(r.puts);
    return std::fmax(std::fabs(r.calls), std::fabs(r.puts));  // a NaN loses to a number
  };
  double A = 0;
  bool bars = false;
  if (lane.floor) {
    for (const PlacedLaneRow& r : rows) A = std::fmax(A, magnitude(r));
    bars = !rows.empty() && A > 0;
  } else {
    std::vector<double> mags;
    for (const PlacedLaneRow& r : rows)
      if (const double m = magnitude(r); std::isfinite(m) && m > 0) mags.push_back(m);
    if (!mags.empty()) {
      std::sort(mags.begin(), mags.end());
      A = mags[std::min(static_cast<size_t>(std::floor(0.92 * static_cast<double>(mags.size()))), mags.size() - 1)];
      bars = A > 0;
    }
  }
  const auto frac = [&](double v) -> float {
    if (v == 0 || !(A > 0)) return 0;
    const double f = std::min(std::fabs(v) / A, 1.0);
    return static_cast<float>(lane.floor ? f : std::pow(f, 0.73));
  };

  // Extremes: of equals the lowest row for the largest, the highest for the most negative.
  std::optional<uint64_t> top_abs, top_pos, top_neg;
  double best_abs = 0, best_pos = 0, best_neg = 0;
  for (const PlacedLaneRow& r : rows) {
    const double a = std::fabs(r.calls) + std::fabs(r.puts), v = r.calls + r.puts;
    if (a > 0 && a >= best_abs) best_abs = a, top_abs = strike_bits_of(r.strike);
    if (v > 0 && v >= best_pos) best_pos = v, top_pos = strike_bits_of(r.strike);
    if (v < 0 && v < best_neg) best_neg = v, top_neg = strike_bits_of(r.strike);
  }
  const auto highlighted = [&](const PlacedLaneRow& r) {
    const uint64_t b = strike_bits_of(r.strike);
    return lane.gross ? top_abs == b : (top_pos == b || top_neg == b);
  };

  // Value labels: largest first, 11 px apart, never on a level's zone.
  std::vector<bool> labelled(rows.size(), false);
  if (in.values && t >= 6) {
    std::vector<size_t> order;
    for (size_t i = 0; i < rows.size(); ++i)
      if (lane.gross ? magnitude(rows[i]) > 0 : rows[i].calls + rows[i].puts != 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return magnitude(rows[a]) > magnitude(rows[b]); });
    std::vector<float> taken;
    for (const size_t i : order) {
      const float y = rows[i].y;
      if (std::any_of(taken.begin(), taken.end(), [&](float o) { return std::fabs(y - o) < 11; })) continue;
      if (std::any_of(in.exclusion.begin(), in.exclusion.end(),
                      [&](const std::pair<float, float>& z) { return y - 5 < z.second && y + 5 > z.first; }))
        continue;
      taken.push_back(y);
      labelled[i] = y + 6 <= in.bottom && y - 6 >= 18;
    }
  }
  const auto label = [&](size_t i, double v, float x, ui::Horizontal h, ui::Color c, bool plus) {
    if (!labelled[i]) return;
    const bool hi = highlighted(rows[i]);
    d::value_label(f, d::label_text(v, lane.iv_mode, plus), x, rows[i].y, h, hi ? d::kAmber : c, hi);
  };

  if (bars) {
    const float R_ladder = in.values ? 40.0f : 0.0f, R_slim = in.values ? 42.0f : 0.0f;
    const auto centre_line = [&](float cx) {
      if (rows.empty()) return;
      const float top = rows.front().y - t, height = 2 * t + (rows.back().y - rows.front().y);
      if (height > 0) d::rect(f, cx, top, 1, height, ui::kWhite.with_alpha(0.18f));
    };
    const float mirror_cx = std::round(x0 + W / 2);
    const float slim_half = (W - R_slim - 6) / 2;
    const float slim_cx = std::round(x0 + slim_half) + 3;
    if (in.style == ProfileStyle::Mirror) centre_line(mirror_cx);
    if (in.style == ProfileStyle::Slim && !lane.gross) centre_line(slim_cx);
    for (size_t i = 0; i < rows.size(); ++i) {
      const PlacedLaneRow& r = rows[i];
      const float y = r.y;
      const double v = r.calls + r.puts;
      const bool hi = highlighted(r);
      switch (in.style) {
        case ProfileStyle::Ladder: {
          const float L = W - R_ladder - 6;
          const float a = L * frac(magnitude(r));
          if (lane.gross) {
            const double sum = std::fabs(r.calls) + std::fabs(r.puts);
            const float p = static_cast<float>(std::fabs(r.puts) / sum) * a;
            d::rect(f, x0, y - t / 2, p, t, second.with_alpha(0.9f));
            d::rect(f, x0 + p, y - t / 2, a - p, t, first.with_alpha(0.9f));
          } else {
            d::rect(f, x0, y - t / 2, a, t, (v >= 0 ? first : second).with_alpha(0.55f + 0.45f * frac(v)));
          }
          if (hi && a > 2) d::outline(f, x0, y - t / 2, a, t, d::kAmber, 1.5f);
          label(i, v + floor, x0 + a + 5, ui::Horizontal::Left, d::kLight, !lane.gross);
          break;
        }
        case ProfileStyle::Mirror: {
          const float H = W / 2 - (lane.gross && in.values ? 28.0f : 2.0f);
          if (lane.gross) {
            const float cl = H * frac(r.calls), pl = H * frac(r.puts);
            d::mirror_bar(f, mirror_cx, y, t, cl, true, first);
            d::mirror_bar(f, mirror_cx, y, t, pl, false, second);
            if (hi) d::outline(f, mirror_cx - pl, y - t / 2, pl + cl + 1, t, d::kAmber.with_alpha(0.8f), 1);
            if (r.puts + floor != 0)
              label(i, r.puts + floor, mirror_cx - pl - 4, ui::Horizontal::Right, d::kRedText, false);
            if (r.calls + floor != 0)
              label(i, r.calls + floor, mirror_cx + cl + 5, ui::Horizontal::Left, d::kTealText, false);
          } else {
            const float len = H * frac(v);
            const bool right = v >= 0;
            const ui::Color c = right ? first : second;
            d::mirror_bar(f, mirror_cx, y, t, len, right, c);
            if (hi) d::outline(f, right ? mirror_cx + 1 : mirror_cx - len, y - t / 2, len, t, c.with_alpha(0.9f), 1.5f);
            if (right)
              label(i, v + floor, mirror_cx - 5, ui::Horizontal::Right, d::kTealText, true);
            else
              label(i, v + floor, mirror_cx + 6, ui::Horizontal::Left, d::kRedText, true);
          }
          break;
        }
        case ProfileStyle::Slim: {
          const float L = W - R_slim - 6;
          if (lane.gross) {
            const float dh = std::min(5.0f, std::max(2.0f, 0.32f * t));
            const double big = std::fmax(std::fabs(r.calls), std::fabs(r.puts));
            const float alpha = 0.5f + 0.5f * frac(big);
            d::rect(f, x0 + 4, y - dh - 1, L * frac(r.calls), dh, first.with_alpha(alpha));
            d::rect(f, x0 + 4, y + 1, L * frac(r.puts), dh, second.with_alpha(alpha));
            if (hi) d::rect(f, x0, y - dh - 2, 2, 2 * dh + 4, d::kAmber);
            label(i, std::fabs(r.calls) + std::fabs(r.puts) + floor, x1, ui::Horizontal::Right, d::kLight, false);
          } else {
            const float fv = frac(v);
            const float l = (slim_half - 6) * fv;
            const bool right = v >= 0;
            const ui::Color c = (right ? first : second).with_alpha(hi ? 1.0f : 0.5f + 0.5f * fv);
            const ui::Color stem = (right ? first : second).with_alpha(0.5f + 0.5f * fv);
            d::rect(f, right ? slim_cx : slim_cx - l, y - 1, l, 2, stem);
            ui::Path dot;
            const float radius = std::min(hi ? 5.0f : 3.5f, std::max(1.5f, t / 2));
            dot.circle({right ? slim_cx + l : slim_cx - l, y}, radius);
            f.fill(dot, c);
            label(i, v + floor, x1, ui::Horizontal::Right, right ? d::kTealText : d::kRedText, true);
          }
          break;
        }
      }
    }
  }

  // Header lines, coloured by the lane's total over all its rows.
  double total = 0;
  for (const StrikeLaneRow& r : lane.rows) total += lane.gross ? r.calls - r.puts : r.calls + r.puts;
  const ui::Color summary_colour = total > 0   ? ui::Color::rgb8(38, 166, 154)
                                   : total < 0 ? ui::Color::rgb8(239, 83, 80)
                                               : ui::Color::rgb8(149, 152, 161);
  d::header_line(f, lane_summary_line(lane), 10, 20, x0, x1, summary_colour,
                 ui::Font::with_name("JetBrains Mono", ui::Weight::Semibold));
  const LaneHeaderText header = lane_header_text(lane, W);
  d::header_line(f, header.text, header.size, 42, x0, x1, (lane.note ? d::kAmber : d::kLight).with_alpha(0.86f),
                 ui::Font::with_name("Inter"));
}

}  // namespace kova::tools::realtime_gex
