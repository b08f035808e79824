#include "native/src/tools/gamma_shift/gamma_shift.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/chain/chain_index.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/levels/gamma_level_set.h"
#include "core/levels/level_engine.h"
#include "core/levels/level_format.h"
#include "core/text/outside_text.h"
#include "core/text/symbol_text.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/level_lines.h"

namespace kova::tools::gamma_shift {

namespace gamma_shift_detail {

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The New York day and second of the day of a time in ms.
std::pair<int64_t, int64_t> ny_day_and_second(int64_t ms) {
  const int64_t s = floor_div(ms, 1000);
  const int64_t local = s + ny_utc_offset(s);
  return {floor_div(local, 86'400), local - floor_div(local, 86'400) * 86'400};
}

std::string chain_path(std::string_view symbol) {
  return "/api/accumulated-data?source=stable&underlyings=" + weekly_option_root(symbol) +
         "&strike_range=all&expiry_range=weekly&fields=standard";
}

}  // namespace gamma_shift_detail

ReadRequest gamma_shift_path(const ReadParams& params) {
  const std::string_view d = params.param("days");
  const std::string_view days = d == "1" || d == "10" || d == "20" ? d : std::string_view("5");
  const std::string_view scope = params.param("scope") == "week" ? "week" : "front";
  const std::string_view s = params.param("session");
  std::string session;
  if (s.size() == 10 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
    session = "&session=" + std::string(s);
  return {fmt::format("/api/edge/gamma-shift?symbol={}&days={}&scope={}{}", params.symbol, days, scope, session), 60};
}

std::vector<ReadRequest> gamma_shift_reads(const ReadParams& params) {
  // The symbol enters every path as the pane holds it: only symbols that
  // may stand in a path are read.
  if (!read_path_symbol_ok(params.symbol)) return {};
  const std::string chain = gamma_shift_detail::chain_path(params.symbol);
  const std::string greeks = charts::greeks_read_path(params.symbol);
  return {gamma_shift_path(params),
          {chain, 60},
          {greeks, 5},
          {fmt::format("{}&seed={:x}", greeks, text_fingerprint(chain)), 5}};
}

ShiftLevelSet level_set_of_contracts(const std::vector<const GreeksRow*>& contracts, double price, int64_t today) {
  ShiftLevelSet out;
  out[0] = price;
  if (contracts.empty()) return out;
  std::vector<LevelEngineRow> engine;
  std::vector<GammaContractRow> rows;
  engine.reserve(contracts.size());
  rows.reserve(contracts.size());
  for (const GreeksRow* r : contracts) {
    engine.push_back({r->strike, r->gamma, r->open_interest, r->volume, r->right == 0});
    GammaContractRow g;
    if (r->iv > 0) g.iv = r->iv;
    g.years = std::max(static_cast<double>(std::max<int64_t>(r->expiry_day - today, 0)), 0.25) / 365.0;
    g.strike = r->strike;
    g.gamma = r->gamma;
    g.open_interest = r->open_interest;
    g.is_call = r->right == 0;
    rows.push_back(g);
  }
  if (const std::optional<LevelEngineSet> e = gamma_profile_from_chain(engine, price)) {
    out[static_cast<size_t>(ShiftLevelKey::vmax)] = e->vmax;
    out[static_cast<size_t>(ShiftLevelKey::vmin)] = e->vmin;
    out[static_cast<size_t>(ShiftLevelKey::vgf)] = e->vgf;
  }
  if (const std::optional<GammaLevelSet> g = gamma_levels_from_profile(rows, price)) {
    out[static_cast<size_t>(ShiftLevelKey::gamma_flip)] = g->zero_gamma;
    out[static_cast<size_t>(ShiftLevelKey::call_wall)] = g->call_wall;
    out[static_cast<size_t>(ShiftLevelKey::put_wall)] = g->put_wall;
    out[static_cast<size_t>(ShiftLevelKey::net_gex)] = g->net_gex;
    const StrikeGexRow* hi = nullptr;
    const StrikeGexRow* lo = nullptr;
    for (const StrikeGexRow& r : g->rows) {
      if (!hi || std::strong_order(r.net_gex, hi->net_gex) >= 0) hi = &r;
      if (!lo || std::strong_order(r.net_gex, lo->net_gex) < 0) lo = &r;
    }
    if (hi) out[static_cast<size_t>(ShiftLevelKey::max_gamma)] = hi->strike;
    if (lo) out[static_cast<size_t>(ShiftLevelKey::min_gamma)] = lo->strike;
  }
  return out;
}

std::optional<local::LocalAnswer> gamma_shift_live_levels(const local::LocalAnswer& model, const GreeksBoard& board) {
  const ShiftChainKeys* keys = model.get<ShiftChainKeys>();
  if (!keys || !board.figures) return std::nullopt;
  const std::unordered_map<uint64_t, const GreeksRow*> index = index_chain_by_contract(board);
  const int64_t today = gamma_shift_detail::ny_day_and_second(board.clock_ms).first;
  std::vector<const GreeksRow*> taken;
  for (const uint64_t k : keys->keys)
    if (const auto it = index.find(k); it != index.end() && it->second->expiry_day >= today) taken.push_back(it->second);
  if (taken.empty()) return std::nullopt;
  int64_t front_day = INT64_MAX;
  for (const GreeksRow* r : taken) front_day = std::min(front_day, r->expiry_day);
  std::vector<const GreeksRow*> front, week;
  for (const GreeksRow* r : taken) {
    if (r->expiry_day == front_day) front.push_back(r);
    if (r->expiry_day <= today + 7) week.push_back(r);
  }
  const double price = board.figures->spot;
  return local::LocalAnswer::of(
      ShiftLiveLevels{level_set_of_contracts(front, price, today), level_set_of_contracts(week, price, today),
                      board.clock_ms});
}

ParsedAnswer gamma_shift_parse_answer(std::string_view path, const boost::json::value& body) {
  if (path.size() > 20 && path.substr(0, 21) == "/api/accumulated-data") {
    ShiftChainKeys keys;
    for (const ChainRow& r : parse_chain_answer(body).rows)
      if (const std::optional<uint64_t> k = chain_contract_key(r.expiry_day, r.right, r.strike)) keys.keys.push_back(*k);
    local::LocalAnswer held = ingest_accumulated_data_answer(chain_store(), path, body,
                                                             local::LocalAnswer::of(std::move(keys)),
                                                             gamma_shift_live_levels, kToolId);
    return PaneModel::erased(std::move(held.model), held.type);
  }
  Result<GammaShiftAnswer> a = parse_gamma_shift_answer(body);
  if (!a) return read_error(clean_outside_text(a.error().text));
  return PaneModel::make(std::move(*a));
}

std::string level_value_text(std::optional<double> v, size_t key) {
  if (!v || !std::isfinite(*v)) return "\u2013";
  if (key == static_cast<size_t>(ShiftLevelKey::net_gex)) return format_fixed(round_to(*v / 1e9, 2), 2);
  if (key <= 1) return format_fixed(round_to(*v, 2), 2);
  if (*v == std::trunc(*v) || std::fabs(*v) >= 1000) return format_fixed(round_to(*v, 0), 0);
  return format_fixed(round_to(*v, 2), 2);
}

std::string signed_change_text(std::optional<double> c, size_t key) {
  if (!c || !std::isfinite(*c)) return "\u2013";
  if (*c == 0) return "0";
  return (*c > 0 ? "+" : "\u2212") + level_value_text(std::fabs(*c), key);
}

std::array<bool, kShiftPointLevels> shown_levels(std::string_view lv) {
  if (lv.empty()) lv = "gamma_flip,vmax,max_gamma,vmin,call_wall,put_wall,min_gamma";
  std::array<bool, kShiftPointLevels> out{};
  out[0] = true;
  size_t at = 0;
  while (true) {
    const size_t comma = lv.find(',', at);
    const std::string_view piece = lv.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    for (size_t n = 1; n < kShiftPointLevels; ++n)
      if (piece == shift_level_key_name(n)) out[n] = true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return out;
}

std::string toggled_levels(const std::array<bool, kShiftPointLevels>& shown, size_t key) {
  std::string out;
  for (size_t n = 1; n < kShiftPointLevels; ++n)
    if (n == key ? !shown[n] : shown[n]) {
      if (!out.empty()) out += ',';
      out += shift_level_key_name(n);
    }
  return out.empty() ? "none" : out;
}

std::optional<GammaShiftPoint> live_point(const ShiftLiveLevels& live, std::string_view session, bool week,
                                          std::optional<double> live_quote) {
  const auto [day, second] = gamma_shift_detail::ny_day_and_second(live.as_of_ms);
  if (day_text(day) != session) return std::nullopt;
  if (second < 9 * 3600 + 30 * 60 || second > 16 * 3600 + 10 * 60 + 59) return std::nullopt;
  const ShiftLevelSet& set = week ? live.week : live.front;
  GammaShiftPoint p;
  for (size_t n = 1; n < kShiftPointLevels; ++n) p.levels[n] = set[n];
  p.levels[0] = live_quote ? live_quote : set[0];
  const int minute = static_cast<int>(second / 60);
  p.time = fmt::format("{:02}:{:02}", minute / 60, minute % 60);
  p.x = std::clamp((minute - 570) / 400.0, 0.0, 1.0);
  return p;
}

namespace {

class GammaShiftTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams& params) const override { return gamma_shift_reads(params); }
  bool is_write_path(std::string_view) const override { return false; }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return gamma_shift_parse_answer(request.path, body);
  }
  ToolElement view(const ViewCtx& ctx) const override { return gamma_shift_view(ctx); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<GammaShiftTool>(entry); }

}  // namespace kova::tools::gamma_shift
