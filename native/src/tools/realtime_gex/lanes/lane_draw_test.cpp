#include "native/src/tools/realtime_gex/lanes/lane_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "native/src/tools/realtime_gex/lanes/lane_easing.h"
#include "platform/clock.h"
#include "toolkit/canvas/animation.h"

namespace kova::tools::realtime_gex {
namespace {

// y(p) = (120 − p) × 10 + 18: a strike a point apart is 10 px apart.
const LanePriceAxis kLaneAxis{80, 120, 18, 400};

struct LaneFill {
  ui::Rectangle box;
  ui::Color colour;
  friend bool operator==(const LaneFill&, const LaneFill&) = default;
};
std::vector<LaneFill> lane_fills(const ui::Frame& f) {
  std::vector<LaneFill> out;
  for (const auto& p : f.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&p))
      out.push_back({fill->path.bounds(), std::get<ui::Color>(fill->style)});
  return out;
}
// A rectangle's bounds as the recorded path gives them.
ui::Rectangle lane_box(float x, float y, float w, float h) {
  ui::Path p;
  p.rectangle({x, y, w, h});
  return p.bounds();
}
std::vector<std::string> lane_texts(const ui::Frame& f) {
  std::vector<std::string> out;
  for (const auto& t : f.texts()) out.push_back(t.run.content);
  return out;
}
StrikeLane net_lane(std::vector<StrikeLaneRow> rows) {
  StrikeLane lane;
  lane.title = "Net GEX";
  lane.subtitle = "0DTE";
  lane.money = true;
  lane.rows = std::move(rows);
  return lane;
}
LaneDrawInput lane_input(ProfileStyle style, std::string_view symbol) {
  LaneDrawInput in;
  in.x0 = 400;
  in.x1 = 520;
  in.axis = kLaneAxis;
  in.bottom = 418;
  in.style = style;
  in.symbol = symbol;
  in.now_ms = 10'000;
  return in;
}

TEST(GexLanePlacement, WindowMergeAndThickness) {
  EXPECT_EQ(kLaneAxis.y(100), 218.0f);
  // Only rows below 69 px and at most 24 px under the plot are placed.
  const StrikeLaneRow high[] = {{115.2, 1, 0}, {125, 1, 0}, {78, 1, 0}, {77.5, 1, 0}};
  const PlacedLaneRows only_low = place_lane_rows(high, kLaneAxis, 418);
  ASSERT_EQ(only_low.rows.size(), 1u);
  EXPECT_EQ(only_low.rows[0].strike, 78);
  EXPECT_FLOAT_EQ(only_low.thickness, 8.64f);  // one row: gap 12
  // Strikes 0.1 apart are 1 px apart: rows under 3 px from the kept one merge.
  const StrikeLaneRow dense[] = {{100.0, 1, 2}, {100.1, 3, 4}, {100.2, 5, 6}, {100.3, 7, 0}, {101.0, 1, 1}};
  const PlacedLaneRows merged = place_lane_rows(dense, kLaneAxis, 418);
  ASSERT_EQ(merged.rows.size(), 3u);
  EXPECT_EQ(merged.rows[0].strike, 101.0);
  EXPECT_EQ(merged.rows[1].strike, 100.3);
  EXPECT_EQ(merged.rows[1].calls, 7 + 5 + 3);
  EXPECT_EQ(merged.rows[2].strike, 100.0);
  // Rows 3 px apart stay apart.
  const StrikeLaneRow apart[] = {{100.0, 1, 0}, {100.3, 1, 0}, {100.6, 1, 0}};
  EXPECT_EQ(place_lane_rows(apart, kLaneAxis, 418).rows.size(), 3u);
  EXPECT_FLOAT_EQ(place_lane_rows(apart, kLaneAxis, 418).thickness, 2.16f);
}

TEST(GexLaneDrawing, LadderNetBarsHighlightsAndLabels) {
  clear_lane_easing();
  ui::Renderer r;
  ui::Frame f(r, {600, 500});
  const StrikeLane lane = net_lane({{99, 2, 0}, {100, 10, 0}, {101, -2, -3}});
  draw_gex_lanes(f, lane, lane_input(ProfileStyle::Ladder, "SPY"));
  const float y99 = kLaneAxis.y(99), y100 = kLaneAxis.y(100), y101 = kLaneAxis.y(101);
  const float t = 0.72f * std::max(y99 - y100, y100 - y101), L = 120 - 40 - 6;
  const float half = L * static_cast<float>(std::pow(0.5, 0.73));
  const float fifth = L * static_cast<float>(std::pow(0.2, 0.73));
  const ui::Color teal = ui::Color::rgb8(38, 166, 154), red = ui::Color::rgb8(239, 83, 80);
  const std::vector<LaneFill> fills = lane_fills(f);
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[0], (LaneFill{lane_box(400, y101 - t / 2, half, t), red.with_alpha(0.55f + 0.45f * (half / L))}));
  EXPECT_EQ(fills[1], (LaneFill{lane_box(400, y100 - t / 2, L, t), teal.with_alpha(1.0f)}));
  EXPECT_EQ(fills[2],
            (LaneFill{lane_box(400, y99 - t / 2, fifth, t), teal.with_alpha(0.55f + 0.45f * (fifth / L))}));
  size_t outlines = 0;
  for (const auto& p : f.primitives())
    if (const auto* s = std::get_if<ui::primitive::Stroke>(&p)) {
      EXPECT_EQ(std::get<ui::Color>(s->style), ui::Color::rgb8(255, 183, 77));
      ++outlines;
    }
  EXPECT_EQ(outlines, 2u) << "the largest positive and the most negative strike";
  // Labels largest first: "+10", then "-5" (10 px away is too close: dropped).
  EXPECT_EQ(lane_texts(f), (std::vector<std::string>{"+10", "NET +$7", "Net GEX  ·  0DTE"}));
  EXPECT_EQ(f.texts()[0].position, (ui::Point{400 + L + 5, 218}));
}

TEST(GexLaneDrawing, MirrorGrossSegmentsAndSlimLollipops) {
  clear_lane_easing();
  ui::Renderer r;
  StrikeLane oi;
  oi.title = "OI";
  oi.gross = true;
  oi.rows = {{100, 40, 20}};
  ui::Frame mirror(r, {600, 500});
  LaneDrawInput in = lane_input(ProfileStyle::Mirror, "SPY");
  in.values = false;
  draw_gex_lanes(mirror, oi, in);
  const std::vector<LaneFill> fills = lane_fills(mirror);
  // Centre line, then 11 call segments (H 58, ceil(58 / 3) = 20 → 20) ...
  ASSERT_FALSE(fills.empty());
  const float t = 0.72f * 12;
  EXPECT_EQ(fills[0], (LaneFill{lane_box(460, 218 - t, 1, 2 * t), ui::kWhite.with_alpha(0.18f)}));
  const float H = 60 - 2, n = 20, seg = H / n;
  EXPECT_EQ(fills[1], (LaneFill{lane_box(461, 218 - t / 2, seg + 0.3f, t),
                                ui::Color::rgb8(38, 166, 154, 0.22f + 0.78f * 0.5f / n)}));
  const float pl = H * static_cast<float>(std::pow(0.5, 0.73));
  const int pn = static_cast<int>(std::ceil(pl / 3));
  EXPECT_EQ(fills[1 + 20].box.x, 460 - pl / static_cast<float>(pn));
  EXPECT_EQ(fills.size(), 1u + 20u + static_cast<size_t>(pn) + 2u) << "segments plus the two header boxes";

  ui::Frame slim(r, {600, 500});
  draw_gex_lanes(slim, net_lane({{100, -4, 0}}), lane_input(ProfileStyle::Slim, "SPY"));
  const float S = (120 - 42 - 6) / 2.0f, cx = std::round(400 + S) + 3;
  ui::Path circle;
  circle.circle({cx - (S - 6), 218}, 0.72f * 12 / 2);  // highlighted: radius min(5, t / 2)
  bool dot = false;
  for (const auto& p : slim.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&p))
      if (fill->path == circle) {
        dot = true;
        EXPECT_EQ(std::get<ui::Color>(fill->style), ui::Color::rgb8(239, 83, 80));  // highlighted: alpha 1
      }
  EXPECT_TRUE(dot);
  EXPECT_EQ(lane_texts(slim)[0], "-4");
}

TEST(GexLaneDrawing, IvFloorScalesLinearlyAndLabelsAddItBack) {
  clear_lane_easing();
  ui::Renderer r;
  StrikeLane iv;
  iv.title = "IV / RV";
  iv.iv_mode = 1;
  iv.floor = 0.8;
  iv.rows = {{100, 1.25, 0}, {102, 0.9, 0}};
  ui::Frame f(r, {600, 500});
  draw_gex_lanes(f, iv, lane_input(ProfileStyle::Ladder, "SPY"));
  const std::vector<LaneFill> fills = lane_fills(f);
  const float L = 74;
  const float t = 0.72f * (kLaneAxis.y(100) - kLaneAxis.y(102));
  EXPECT_EQ(fills[0].box, lane_box(400, kLaneAxis.y(102) - t / 2, L * static_cast<float>((0.9 - 0.8) / (1.25 - 0.8)), t));
  EXPECT_EQ(fills[1].box, lane_box(400, 218 - t / 2, L, t));
  EXPECT_EQ(lane_texts(f), (std::vector<std::string>{"0.90×", "1.25×", "0.90× … 1.25×", "IV / RV"}));
}

TEST(GexLaneDrawing, LabelsStayOffLevelZones) {
  clear_lane_easing();
  ui::Renderer r;
  ui::Frame f(r, {600, 500});
  const std::pair<float, float> zones[] = {{209, 227}};
  LaneDrawInput in = lane_input(ProfileStyle::Ladder, "SPY");
  in.exclusion = zones;
  draw_gex_lanes(f, net_lane({{100, 10, 0}, {98, -5, 0}}), in);
  EXPECT_EQ(lane_texts(f), (std::vector<std::string>{"-5", "NET +$5", "Net GEX  ·  0DTE"}));
}

TEST(GexLaneEasing, EasesFromWhatIsShownAndKeysBySymbol) {
  clear_lane_easing();
  const StrikeLane lane = net_lane({});
  const std::string spy = lane_easing_key("SPY", lane), qqq = lane_easing_key("QQQ", lane);
  EXPECT_EQ(spy, "SPY|gex|Net GEX|0DTE");
  std::vector<StrikeLaneRow> rows = {{100, 10, 0}};
  EXPECT_FALSE(ease_lane_rows(spy, rows, 1000));  // first sight: shown as it is
  EXPECT_EQ(rows[0].calls, 10);
  rows = {{100, 20, 0}};
  EXPECT_TRUE(ease_lane_rows(spy, rows, 1160));
  EXPECT_EQ(rows[0].calls, 10);
  rows = {{100, 20, 0}};
  EXPECT_TRUE(ease_lane_rows(spy, rows, 1320));
  EXPECT_DOUBLE_EQ(rows[0].calls, 10 + 10 * 0.875);
  rows = {{100, 30, 0}};  // a change mid-way restarts from what is on screen
  EXPECT_TRUE(ease_lane_rows(spy, rows, 1320));
  EXPECT_DOUBLE_EQ(rows[0].calls, 18.75);
  rows = {{100, 30, 0}};
  EXPECT_FALSE(ease_lane_rows(spy, rows, 1640));
  EXPECT_EQ(rows[0].calls, 30);
  // Another symbol's lane of the same title starts on its own values.
  rows = {{100, 99, 0}};
  EXPECT_FALSE(ease_lane_rows(qqq, rows, 1640));
  EXPECT_EQ(rows[0].calls, 99);
}

TEST(GexLaneEasing, AMovingRowRaisesTheDeadlineTheDrawingIsGiven) {
  clear_lane_easing();
  ManualClock clock;
  ui::AnimationDeadline deadline(clock);
  ui::Renderer r;
  LaneDrawInput in = lane_input(ProfileStyle::Ladder, "IWM");
  in.animation = &deadline;
  const auto draw_at = [&](int64_t now, double calls) {
    in.now_ms = now;
    ui::Frame f(r, {600, 500});
    draw_gex_lanes(f, net_lane({{100, calls, 0}}), in);
  };
  draw_at(1000, 10);
  EXPECT_EQ(deadline.until_ms(), 0) << "first sight: nothing moves";
  draw_at(1100, 20);
  EXPECT_EQ(deadline.until_ms(), 1100 + kLaneEaseRedrawMs);
  draw_at(5000, 20);
  EXPECT_EQ(deadline.until_ms(), 1100 + kLaneEaseRedrawMs) << "a settled row raises nothing";
}

TEST(GexLaneHeader, ShortFormsAndTooltip) {
  StrikeLane lane = net_lane({});
  EXPECT_EQ(lane_header_text(lane, 120).text, "Net GEX  ·  0DTE");
  EXPECT_EQ(lane_header_text(lane, 120).size, 10);
  EXPECT_EQ(lane_header_text(lane, 120).tooltip, std::nullopt);
  // 16 characters need 16 × 9 × 0.6 + 12 = 98.4 px at size 9.
  const LaneHeaderText narrow = lane_header_text(lane, 90);
  EXPECT_EQ(narrow.text, "Net GEX");
  EXPECT_EQ(narrow.tooltip, "Net GEX  ·  0DTE");
  lane.note = "needs the live greeks (vanna / charm)";
  const LaneHeaderText noted = lane_header_text(lane, 60);
  EXPECT_EQ(noted.text, "Net GEX…");  // "Net GEX · ?" fitted to 48 px at size 9
  EXPECT_EQ(noted.size, 10);
  EXPECT_EQ(noted.tooltip, "Net GEX · needs the live greeks (vanna / charm)");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
