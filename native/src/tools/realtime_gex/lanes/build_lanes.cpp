#include "native/src/tools/realtime_gex/lanes/build_lanes.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_index.h"
#include "core/family/families.h"
#include "core/greeks/greeks_board.h"
#include "core/greeks/strike_flow.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/reads/read_paths.h"

namespace kova::tools::realtime_gex {

namespace {

// Adds into the strike's row, inserting it at its sorted place.
void lane_add(std::vector<StrikeLaneRow>& rows, double strike, double calls, double puts) {
  auto it = std::lower_bound(rows.begin(), rows.end(), strike, [](const StrikeLaneRow& r, double s) {
    return std::strong_order(r.strike, s) < 0;
  });
  if (it == rows.end() || std::strong_order(it->strike, strike) != 0) it = rows.insert(it, StrikeLaneRow{strike, 0, 0});
  it->calls += calls;
  it->puts += puts;
}

void lane_drop_empty(std::vector<StrikeLaneRow>& rows) {
  std::erase_if(rows, [](const StrikeLaneRow& r) { return r.calls == 0 && r.puts == 0; });
}

std::vector<LaneInputRow> lane_input_rows(const LaneSources& s, double& spot) {
  const std::optional<int64_t> day = s.level ? s.level->expiry_day : std::nullopt;
  spot = s.level ? s.level->chart_price : 0;
  if (s.board && s.board->figures) {
    spot = s.board->figures->spot;
    return live_lane_input_rows(*s.board, day);
  }
  std::vector<LaneInputRow> out;
  if (!s.stable) return out;
  for (const GexChainRow& r : s.stable->rows) {
    if (day && r.expiry != day) continue;
    LaneInputRow in;
    in.strike = r.strike;
    in.gamma = r.gamma;
    in.open_interest = r.open_interest;
    in.volume = r.volume;
    in.delta = r.delta;
    in.is_call = r.is_call;
    out.push_back(in);
  }
  return out;
}

std::optional<StrikeLane> flow_lane(const LaneSettings& settings, const LaneSources& s) {
  if (!s.flow || family_of_ticker(s.ticker).kind != MemberKind::Options) return std::nullopt;
  static constexpr std::string_view kWords[] = {"Net $", "Net", "Delta", "Volume", "Premium"};
  const auto w = static_cast<size_t>(settings.flow);
  StrikeLane lane;
  lane.kind = LaneKind::Zqf;
  lane.title = lane_option_roots(s.ticker).root + " " + std::string(kWords[w < 5 ? w : 0]);
  lane.subtitle = std::string(settings.five_min ? "5min" : "accum") + " \u00b7 " + lane_expiry_label(s.level) +
                  " \u00b7 live tape";
  lane.gross = settings.flow == FlowMetric::Volume;
  lane.money = settings.flow == FlowMetric::NetDollars || settings.flow == FlowMetric::Premium;
  // The last five minutes end at the newest bucket of any strike.
  std::optional<int64_t> latest;
  for (const StrikeFlowRow& row : s.flow->strikes)
    for (const FlowMinute& m : row.minutes) latest = std::max(latest.value_or(m.minute), m.minute);
  const int64_t since = latest ? *latest - 4 * 60'000 : 0;
  std::unordered_map<uint64_t, const GreeksRow*> deltas;
  if (settings.flow == FlowMetric::Delta && s.board) deltas = index_chain_by_contract(*s.board);
  auto delta_of = [&](uint8_t right, double strike) {
    if (!s.range_expiry_day) return 0.0;
    const std::optional<uint64_t> key = chain_contract_key(*s.range_expiry_day, right, strike);
    const auto it = key ? deltas.find(*key) : deltas.end();
    return it == deltas.end() ? 0.0 : it->second->delta;
  };
  for (const StrikeFlowRow& row : s.flow->strikes) {
    std::array<uint64_t, 6> prem{};
    std::array<uint64_t, 6> cnt{};
    if (!settings.five_min) {
      for (size_t i = 0; i < 6; ++i) prem[i] = row.premium[i], cnt[i] = row.contracts[i];
    } else if (latest) {
      for (const FlowMinute& m : row.minutes)
        if (m.minute >= since)
          for (size_t i = 0; i < 6; ++i) prem[i] += m.premium[i], cnt[i] += m.contracts[i];
    }
    const double cb = cnt[0], cs = cnt[1], pb = cnt[3], ps = cnt[4];
    if (cb == 0 && cs == 0 && pb == 0 && ps == 0) continue;
    const double Cb = prem[0] / 100.0, Cs = prem[1] / 100.0, Pb = prem[3] / 100.0, Ps = prem[4] / 100.0;
    double calls = 0, puts = 0;
    switch (settings.flow) {
      case FlowMetric::NetDollars: calls = Cb - Cs, puts = Ps - Pb; break;
      case FlowMetric::Net: calls = cb - cs, puts = ps - pb; break;
      case FlowMetric::Delta:
        calls = (cb - cs) * delta_of(0, row.strike) * 100;
        puts = (pb - ps) * delta_of(1, row.strike) * 100;
        break;
      case FlowMetric::Volume: calls = cb + cs, puts = pb + ps; break;
      case FlowMetric::Premium: calls = Cb - Cs, puts = Pb - Ps; break;
    }
    lane.rows.push_back({row.strike, calls, puts});
  }
  lane_drop_empty(lane.rows);
  return lane;
}

StrikeLane greeks_lane(const LaneSettings& settings, const std::vector<LaneInputRow>& rows, double spot,
                       std::string_view ticker) {
  static constexpr std::string_view kNames[] = {"Delta", "Gamma", "Vega", "Charm", "Vanna"};
  std::string root = lane_option_roots(ticker).root;
  while (!root.empty() && root.back() == 'W') root.pop_back();
  const auto g = static_cast<size_t>(settings.greek);
  StrikeLane lane;
  lane.kind = LaneKind::Greeks;
  lane.title = root + " " + std::string(kNames[g < 5 ? g : 0]);
  lane.subtitle = settings.weight_by_flow ? "flow-weighted" : "open interest";
  lane.gross = lane.money = true;
  for (const LaneInputRow& r : rows) {
    if (!(r.strike > 0)) continue;
    const double m = settings.weight_by_flow && r.volume > 0 ? r.volume : r.open_interest;
    double o = 0;
    switch (settings.greek) {
      case GreekKind::Delta: o = m * r.delta * 100 * spot; break;
      case GreekKind::Gamma: o = m * r.gamma * spot * spot * 0.01; break;
      case GreekKind::Vega: o = m * (r.vega.value_or(0) * 0.01) * 100 * 0.01; break;
      case GreekKind::Charm: o = m * (r.charm.value_or(0) / 365) * 100 * spot; break;
      case GreekKind::Vanna: o = m * r.vanna.value_or(0) * 100; break;
    }
    if (!std::isfinite(o) || o == 0) continue;
    lane_add(lane.rows, r.strike, r.is_call ? std::abs(o) : 0, r.is_call ? 0 : std::abs(o));
  }
  lane_drop_empty(lane.rows);
  return lane;
}

StrikeLane iv_lane(const LaneSettings& settings, const std::vector<LaneInputRow>& rows, double spot,
                   std::optional<double> rv, const std::string& expiry_label) {
  StrikeLane lane;
  lane.kind = LaneKind::Iv;
  lane.colours = std::make_pair(ui::Color::rgb8(206, 147, 216), ui::Color::rgb8(66, 165, 245));
  const std::vector<std::pair<double, double>> points = lane_strikes_near_price(rows, spot);
  const bool have_rv = rv && *rv > 0;
  std::vector<std::pair<double, double>> values;
  if (settings.iv_metric == IvMetric::MoveZ || !have_rv) {
    values = iv_irregularity(points);
    lane.title = "IV irregularity";
    lane.iv_mode = 3;
  } else {
    for (const auto& [k, iv] : points)
      values.emplace_back(k, settings.iv_metric == IvMetric::Ratio ? iv / *rv : iv - *rv);
    lane.title = settings.iv_metric == IvMetric::Ratio ? "IV / RV" : "IV \u2212 RV";
    lane.iv_mode = settings.iv_metric == IvMetric::Ratio ? 1 : 2;
  }
  double low = std::numeric_limits<double>::max();
  for (const auto& [k, v] : values) {
    if (!std::isnan(v)) low = std::min(low, v);
    if (v != 0 && std::isfinite(v)) lane.rows.push_back({k, v, 0});
  }
  lane.floor = lane.iv_mode == 1 ? low - std::max(std::abs(low) * 0.02, 0.01) : std::min(low, 0.0) - 0.1;
  lane.subtitle = "smile \u00b7 RV " + (rv ? fmt::format("{:.1f}", *rv) : std::string("\u2013")) + " \u00b7 " +
                  expiry_label;
  if (points.empty()) lane.note = "needs the live greeks (IV per strike)";
  return lane;
}

}  // namespace

std::string lane_expiry_label(const LaneLevelInfo* level) {
  return level && level->dte ? fmt::format("{}DTE", *level->dte) : std::string("all DTE");
}

std::vector<LaneInputRow> live_lane_input_rows(const GreeksBoard& board, std::optional<int64_t> expiry_day) {
  std::vector<LaneInputRow> out;
  if (!board.figures) return out;
  out.reserve(board.figures->rows.size());
  for (const GreeksRow& c : board.figures->rows) {
    if (expiry_day && c.expiry_day != *expiry_day) continue;
    LaneInputRow r;
    r.vanna = c.vanna;
    r.charm = c.charm;
    r.vega = c.vega;
    if (c.iv > 0) r.iv = c.iv;
    r.strike = c.strike;
    r.open_interest = c.open_interest;
    r.volume = c.volume;
    r.delta = c.delta;
    r.gamma = std::isnan(c.gamma) ? 0 : std::max(c.gamma, 0.0);
    r.is_call = c.right == 0;
    out.push_back(r);
  }
  return out;
}

std::vector<std::pair<double, double>> lane_strikes_near_price(const std::vector<LaneInputRow>& rows, double spot) {
  std::vector<std::pair<double, double>> pts;
  if (!(spot > 0)) return pts;
  for (const LaneInputRow& r : rows) {
    if (!(r.strike > 0) || std::abs(r.strike - spot) > 0.1 * spot) continue;
    if (r.is_call ? r.strike < spot : r.strike >= spot) continue;
    if (!r.iv || !std::isfinite(*r.iv) || !(*r.iv > 0)) continue;
    pts.emplace_back(r.strike, *r.iv * 100);
  }
  std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  pts.erase(std::unique(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            pts.end());
  const auto k = static_cast<ptrdiff_t>(
      std::count_if(pts.begin(), pts.end(), [&](const auto& p) { return p.first < spot; }));
  const ptrdiff_t from = std::max<ptrdiff_t>(k - 15, 0);
  const ptrdiff_t to = std::min<ptrdiff_t>(k + 15, static_cast<ptrdiff_t>(pts.size()));
  return {pts.begin() + from, pts.begin() + to};
}

std::vector<std::pair<double, double>> iv_irregularity(const std::vector<std::pair<double, double>>& points) {
  std::vector<std::pair<double, double>> out;
  if (points.size() < 3) return out;
  const auto n = static_cast<ptrdiff_t>(points.size());
  for (ptrdiff_t i = 0; i < n; ++i) {
    double sum = 0, sq = 0;
    int count = 0;
    for (ptrdiff_t j = std::max<ptrdiff_t>(i - 2, 0); j <= std::min<ptrdiff_t>(i + 2, n - 1); ++j) {
      if (j == i) continue;
      sum += points[j].second;
      ++count;
    }
    const double mean = sum / count;
    for (ptrdiff_t j = std::max<ptrdiff_t>(i - 2, 0); j <= std::min<ptrdiff_t>(i + 2, n - 1); ++j)
      if (j != i) sq += (points[j].second - mean) * (points[j].second - mean);
    const double sd = std::sqrt(sq / count);
    out.emplace_back(points[i].first, (points[i].second - mean) / std::max(sd, 0.25));
  }
  return out;
}

StrikeLane lane_from_rows(LaneKind kind, std::string subtitle, const std::vector<LaneInputRow>& rows, double spot) {
  StrikeLane lane;
  lane.kind = kind;
  lane.title = std::string(lane_kind_title(kind));
  lane.subtitle = std::move(subtitle);
  lane.gross = kind == LaneKind::Oi || kind == LaneKind::Vol;
  lane.money = kind == LaneKind::Gex || kind == LaneKind::Dex || kind == LaneKind::Vex || kind == LaneKind::Cex;
  bool missing = false;
  for (const LaneInputRow& r : rows) {
    if (!(r.strike > 0)) continue;
    const double oi = r.open_interest;
    double n = 0;
    const bool exposure = lane.money;
    if (exposure && !(spot > 0)) continue;
    switch (kind) {
      case LaneKind::Gex:
        n = (1 + std::min(r.volume / std::max(oi, 1.0), 1.0)) * oi * (r.is_call ? r.gamma : -r.gamma) * 100 * spot * 0.01;
        break;
      case LaneKind::Dex: n = oi * r.delta * 100 * spot; break;
      case LaneKind::Vex:
        if (!r.vanna) missing = true;
        n = oi * r.vanna.value_or(0) * 100 * spot * 0.01;
        break;
      case LaneKind::Cex:
        if (!r.charm) missing = true;
        n = oi * (r.charm.value_or(0) / 365) * 100 * spot;
        break;
      case LaneKind::Oi: n = oi; break;
      case LaneKind::Vol: n = r.volume; break;
      default: break;
    }
    if (!std::isfinite(n) || n == 0) continue;
    lane_add(lane.rows, r.strike, r.is_call ? n : 0, r.is_call ? 0 : n);
  }
  lane_drop_empty(lane.rows);
  if (lane.rows.empty() && missing) lane.note = "needs the live greeks (vanna / charm)";
  return lane;
}

std::vector<StrikeLane> build_strike_lanes(const LaneSettings& settings, const LaneSources& sources) {
  std::vector<StrikeLane> out;
  double spot = 0;
  const std::vector<LaneInputRow> rows = lane_input_rows(sources, spot);
  const std::string label = lane_expiry_label(sources.level);
  if (settings.zqf_lane)
    if (std::optional<StrikeLane> flow = flow_lane(settings, sources)) out.push_back(std::move(*flow));
  if (settings.greeks_lane) out.push_back(greeks_lane(settings, rows, spot, sources.ticker));
  if (settings.iv_lane) out.push_back(iv_lane(settings, rows, spot, sources.rv_intraday, label));
  for (const LaneKind kind : settings.lanes) out.push_back(lane_from_rows(kind, label, rows, spot));
  return out;
}

}  // namespace kova::tools::realtime_gex
