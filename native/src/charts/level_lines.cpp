#include "native/src/charts/level_lines.h"

#include <algorithm>
#include <cmath>

#include "core/family/families.h"
#include "core/levels/level_engine.h"
#include "core/levels/level_format.h"
#include "core/text/symbol_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/pane_view_kit.h"

namespace kova::charts {

namespace level_lines_detail {

constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
constexpr ui::Color kTeal = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kSalmon = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kGrey = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kBlue = ui::Color::rgb8(66, 165, 245);

ui::Color faded(ui::Color c) {
  c.a = 0.55f;
  return c;
}

double bucket_price(double p) { return p >= 5 ? round_to(p, 2) : round_to(p, 5); }

}  // namespace level_lines_detail

std::vector<LevelLineSpec> next_wall_markers(const std::optional<SecondaryMarker>& call_side,
                                             const std::optional<SecondaryMarker>& put_side) {
  namespace d = level_lines_detail;
  std::vector<LevelLineSpec> out;
  if (call_side)
    out.push_back({call_side->strike, call_side->kind == MarkerKind::next ? "CW next" : "call ↓", d::faded(d::kTeal),
                   true});
  if (put_side)
    out.push_back({put_side->strike, put_side->kind == MarkerKind::next ? "PW next" : "put ↑", d::faded(d::kSalmon),
                   true});
  return out;
}

std::vector<LevelLineSpec> gamma_level_lines(const LevelGroup& s) {
  namespace d = level_lines_detail;
  std::vector<LevelLineSpec> out = {
      {s.gamma_flip, "GF", d::kAmber, false},       {s.zero_gamma, "ZG", d::kAmber, true},
      {s.call_wall, "CW", d::kTeal, false},         {s.put_wall, "PW", d::kSalmon, false},
      {s.vol_gamma_flip, "VGF", d::kGrey, true},    {s.vol_max_gex, "VMAX", d::kBlue, false},
      {s.vol_min_gex, "VMIN", d::kBlue, true},
  };
  for (LevelLineSpec& m : next_wall_markers(s.call_marker, s.put_marker)) out.push_back(m);
  return out;
}

LevelBuckets level_chip_groups(const std::vector<LevelLineSpec>& lines, double price, double band) {
  LevelBuckets out;
  for (const LevelLineSpec& l : lines) {
    if (!l.price || !std::isfinite(*l.price) || !(*l.price > 0)) continue;
    const double p = level_lines_detail::bucket_price(*l.price);
    const auto same = [p](const LevelBucket& b) { return b.price == p; };
    auto it = std::find_if(out.near.begin(), out.near.end(), same);
    if (it == out.near.end()) {
      it = std::find_if(out.far.begin(), out.far.end(), same);
      if (it == out.far.end()) {
        LevelBucket b{{std::string(l.label)}, std::nullopt, p, l.color, l.dashed};
        const bool far = price > 0 && std::abs(p - price) / price > band;
        (far ? out.far : out.near).push_back(std::move(b));
        continue;
      }
    }
    it->labels.emplace_back(l.label);
  }
  const auto by_price = [](const LevelBucket& a, const LevelBucket& b) {
    return std::strong_order(a.price, b.price) > 0;
  };
  std::stable_sort(out.near.begin(), out.near.end(), by_price);
  std::stable_sort(out.far.begin(), out.far.end(), by_price);
  return out;
}

std::optional<DeviceLevelSet> device_level_set(const GreeksBoard& board, bool weekly) {
  if (!board.figures) return std::nullopt;
  const BoardFigures& f = *board.figures;
  const int64_t t_ms = f.clock_ms;
  const int64_t today = ny_day_from_ms(t_ms - ((t_ms % 1000) + 1000) % 1000);
  std::optional<int64_t> nearest;
  for (const GreeksRow& r : f.rows)
    if (r.expiry_day >= today && (!nearest || r.expiry_day < *nearest)) nearest = r.expiry_day;
  if (!nearest) return std::nullopt;
  if (!weekly && *nearest - today >= 6) return std::nullopt;
  std::vector<LevelEngineRow> rows;
  rows.reserve(f.rows.size());
  for (const GreeksRow& r : f.rows) {
    if (!weekly && r.expiry_day != *nearest) continue;
    rows.push_back({r.strike, r.gamma, r.open_interest, r.volume, r.right == 0});
  }
  const std::optional<LevelEngineSet> p = gamma_profile_from_chain(rows, f.spot);
  if (!p) return std::nullopt;
  DeviceLevelSet out;
  out.levels.gamma_flip = p->gamma_flip_strike;
  out.levels.zero_gamma = p->zero_gamma_cumulative_strike;
  out.levels.call_wall = p->call_wall;
  out.levels.put_wall = p->put_wall;
  out.levels.vol_gamma_flip = p->vgf;
  out.levels.vol_max_gex = p->vmax;
  out.levels.vol_min_gex = p->vmin;
  out.levels.call_oi_max = p->call_oi_max;
  out.levels.put_oi_max = p->put_oi_max;
  out.levels.call_marker = p->call_wall_secondary;
  out.levels.put_marker = p->put_wall_secondary;
  out.levels.regime = p->regime;
  out.nearest_only = !weekly;
  out.days_out = *nearest - today;
  out.spot = f.spot;
  out.time_ms = t_ms;
  out.has_volume_levels = p->vgf || p->vmax || p->vmin;
  return out;
}

std::optional<ReadRequest> consolidated_rth_levels_read(std::string_view symbol, const PaneParams& params) {
  const FamilyLookup f = family_of_ticker(symbol);
  if (f.kind != MemberKind::Options) return std::nullopt;
  const std::string_view ldte = pane_view::param_text(params, "ldte");
  const std::string_view dte = ldte == "0dte" || ldte == "weekly" ? ldte : std::string_view("all");
  return ReadRequest{"/api/levels?symbol=" + f.ticker + "&mode=consolidated&dte=" + std::string(dte) +
                         "&sources=rth&wait=25",
                     20};
}

std::optional<std::string> rth_proxy_symbol(std::string_view symbol, std::optional<std::string_view> path) {
  if (!path || path->find("sources=rth") == std::string_view::npos) return std::nullopt;
  const FamilyLookup f = family_of_ticker(symbol);
  if (!f.family || f.family->option_tickers.empty()) return std::nullopt;
  const std::string_view first = f.family->option_tickers.front();
  if (first == f.ticker) return std::nullopt;
  return std::string(first);
}

std::string greeks_read_path(std::string_view symbol) { return "core:greeks?symbol=" + canonical_ticker(symbol); }

std::vector<ReadRequest> device_chain_reads(std::string_view symbol) {
  return {{"/api/accumulated-data?source=stable&fields=lite&underlyings=" + weekly_option_root(symbol) +
               "&strike_range=30&expiry_range=weekly",
           60},
          {greeks_read_path(symbol), 5}};
}

}  // namespace kova::charts
