#include "native/src/tools/gamma_levels/gamma_levels.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/chain/chain_index.h"
#include "core/chain/chain_store.h"
#include "core/family/families.h"
#include "core/family/family_levels.h"
#include "core/greeks/greeks_board.h"
#include "core/json/fields.h"
#include "core/levels/platform_levels.h"
#include "core/text/outside_text.h"
#include "core/text/symbol_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"

namespace kova::tools::gamma_levels {

namespace gamma_levels_detail {

std::optional<double> member_number(const boost::json::value* object, std::string_view key) {
  const boost::json::object* o = object ? object->if_object() : nullptr;
  const boost::json::value* v = o ? o->if_contains(key) : nullptr;
  return v ? read_level_number(*v) : std::nullopt;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

boost::json::value number_or_null(std::optional<double> v) {
  if (v && std::isfinite(*v)) return *v;
  return nullptr;
}

}  // namespace gamma_levels_detail

std::vector<ReadRequest> gamma_levels_reads(const ReadParams& params) {
  const std::string_view s = params.symbol;
  if (!read_path_symbol_ok(s)) return {};
  const std::string chain = "/api/accumulated-data?source=stable&underlyings=" + weekly_option_root(s) +
                            "&strike_range=all&expiry_range=weekly&fields=standard";
  const std::string greeks = charts::greeks_read_path(s);
  std::vector<ReadRequest> out;
  out.push_back({"/api/iv-tracking/indicator?symbol=" + std::string(s), 30});
  out.push_back({chain, 60});
  out.push_back({greeks, 5});
  out.push_back({fmt::format("{}&seed={:x}", greeks, text_fingerprint(chain)), 5});
  return out;
}

std::vector<ReadRequest> gamma_levels_reads_with_answers(const ReadParams& params, const Answers& answers) {
  if (!params.params) return gamma_levels_reads(params);
  const charts::LevelRequests lr = charts::level_requests_for_pane(params.symbol, *params.params,
                                                                   params.lang == Lang::ar, answers,
                                                                   params.wall_s() * 1000, params.device_levels);
  std::vector<ReadRequest> out = lr.reads;
  const bool own = std::holds_alternative<charts::level_state::OwnChain>(lr.state) ||
                   (std::holds_alternative<charts::level_state::Waiting>(lr.state) &&
                    !is_non_option_member(params.symbol));
  if (std::holds_alternative<charts::level_state::Failed>(lr.state)) return {};
  if (own)
    for (ReadRequest& r : gamma_levels_reads(params)) out.push_back(std::move(r));
  return out;
}

Result<GexLevels> parse_iv_tracking(const boost::json::value& body) {
  namespace d = gamma_levels_detail;
  const boost::json::object* o = body.if_object();
  const boost::json::value* gex = o ? o->if_contains("gex") : nullptr;
  if (gex && !gex->is_object()) gex = nullptr;
  GexLevels g;
  std::optional<double> spot = d::member_number(&body, "underlying");
  if (!spot) spot = d::member_number(gex, "spot");
  if (!spot) return tl::unexpected(read_error(std::string(kNoDataForSymbol)));
  g.spot = *spot;
  if (gex)
    if (const boost::json::value* p = gex->get_object().if_contains("profile"); p && p->is_array())
      for (const boost::json::value& row : p->get_array()) {
        const std::optional<double> k = d::member_number(&row, "strike"), v = d::member_number(&row, "net_gex");
        if (k && v) g.profile.emplace_back(*k, *v);
      }
  g.implied_volatility = d::member_number(&body, "implied_volatility");
  g.iv_rank = d::member_number(&body, "iv_rank");
  const boost::json::value* rv = o ? o->if_contains("realized_vol") : nullptr;
  g.realized_vol = d::member_number(rv, "hv20");
  if (!g.realized_vol) g.realized_vol = d::member_number(rv, "intraday");
  g.net_gex_bn = d::member_number(gex, "net_gex_bn");
  g.gamma_flip = d::member_number(gex, "gamma_flip");
  g.call_wall = d::member_number(gex, "call_wall");
  g.put_wall = d::member_number(gex, "put_wall");
  if (gex) g.regime = json_field_text(*gex, "regime");
  return g;
}

std::optional<local::LocalAnswer> device_live_levels(const local::LocalAnswer& model, const GreeksBoard& board) {
  const StableChainAnswer* chain = model.get<StableChainAnswer>();
  if (!chain || !board.figures) return std::nullopt;
  const std::unordered_map<uint64_t, const GreeksRow*> index = index_chain_by_contract(board);
  std::vector<const GreeksRow*> taken;
  taken.reserve(chain->keys.size());
  for (const uint64_t key : chain->keys)
    if (const auto it = index.find(key); it != index.end()) taken.push_back(it->second);
  if (taken.empty()) return std::nullopt;
  const double price = board.figures->spot;
  const int64_t clock_s = board.clock_ms / 1000 - (board.clock_ms % 1000 < 0 ? 1 : 0);
  const int64_t local_s = clock_s + ny_utc_offset(clock_s);
  const int64_t today = local_s / 86400 - (local_s % 86400 < 0 ? 1 : 0);
  std::vector<GammaContractRow> rows;
  rows.reserve(taken.size());
  for (const GreeksRow* r : taken) {
    const int64_t days = std::max<int64_t>(r->expiry_day - today, 0);
    GammaContractRow row;
    if (r->iv > 0) row.iv = r->iv;
    row.years = std::max(static_cast<double>(days), 0.25) / 365.0;
    row.strike = r->strike;
    row.gamma = r->gamma;
    row.open_interest = r->open_interest;
    row.is_call = r->right == 0;
    rows.push_back(row);
  }
  std::optional<GammaLevelSet> set = gamma_levels_from_profile(rows, price);
  if (!set) return std::nullopt;
  if (const std::optional<GammaLevelSet>& own = board.figures->level_set) {
    set->zero_gamma = own->zero_gamma;
    set->call_wall = own->call_wall;
    set->put_wall = own->put_wall;
    set->call_wall_secondary = own->call_wall_secondary;
    set->put_wall_secondary = own->put_wall_secondary;
  }
  DeviceLiveLevels out{std::move(*set), std::nullopt};
  int64_t nearest = INT64_MAX;
  for (const GreeksRow* r : taken) nearest = std::min(nearest, r->expiry_day);
  std::optional<double> atm_strike;
  double best = INFINITY;
  for (const GreeksRow* r : taken)
    if (r->expiry_day == nearest && r->iv > 0 && std::fabs(r->strike - price) < best) {
      best = std::fabs(r->strike - price);
      atm_strike = r->strike;
    }
  if (atm_strike) {
    double sum = 0;
    int n = 0;
    for (const GreeksRow* r : taken)
      if (r->expiry_day == nearest && r->strike == *atm_strike && r->iv > 0) sum += r->iv * 100, ++n;
    out.atm_iv_pct = sum / n;
  }
  return local::LocalAnswer::of(std::move(out));
}

ParsedAnswer gamma_levels_parse_answer(std::string_view path, const boost::json::value& body) {
  namespace d = gamma_levels_detail;
  if (std::optional<ParsedAnswer> level = charts::parse_level_answer(path, body)) return std::move(*level);
  if (d::starts_with(path, "/api/accumulated-data")) {
    StableChainAnswer stable{parse_chain_answer(body), {}, chainnote::parse_chain_rows(body)};
    std::unordered_set<uint64_t> seen;
    for (const ChainRow& r : stable.chain.rows)
      if (const std::optional<uint64_t> key = chain_contract_key(r.expiry_day, r.right, r.strike))
        if (seen.insert(*key).second) stable.keys.push_back(*key);
    local::LocalAnswer held = ingest_accumulated_data_answer(chain_store(), path, body,
                                                             local::LocalAnswer::of(std::move(stable)),
                                                             device_live_levels, kToolId);
    return PaneModel::erased(std::move(held.model), held.type);
  }
  Result<GexLevels> g = parse_iv_tracking(body);
  if (!g) return std::move(g.error());
  return PaneModel::make(std::move(*g));
}

ShownLevels shown_levels(const ViewCtx& ctx) {
  ShownLevels out;
  const std::vector<ReadRequest> reads = gamma_levels_reads(ctx.read_params());
  if (reads.size() < 4) {
    out.iv_error = std::string(kNoDataForSymbol);
    return out;
  }
  const ModelLookup<GexLevels> iv = typed_answer<GexLevels>(ctx, reads[0].path);
  const ModelLookup<GreeksBoard> greeks = typed_answer<GreeksBoard>(ctx, reads[2].path);
  out.greeks_ready = greeks.ready();
  if (greeks.ready()) out.greeks_note = greeks.model->message;
  if (greeks.ready() && board_has_figures(*greeks.model)) {
    const ModelLookup<DeviceLiveLevels> live = typed_answer<DeviceLiveLevels>(ctx, reads[3].path);
    if (live.ready()) {
      const GammaLevelSet& s = live.model->levels;
      GexLevels g;
      g.gamma_flip = s.zero_gamma;
      g.call_wall = s.call_wall;
      g.put_wall = s.put_wall;
      g.call_wall_secondary = s.call_wall_secondary;
      g.put_wall_secondary = s.put_wall_secondary;
      g.profile.reserve(s.rows.size());
      for (const StrikeGexRow& r : s.rows) g.profile.emplace_back(r.strike, r.net_gex);
      g.regime = s.regime;
      g.spot = s.spot;
      g.net_gex_bn = s.net_gex_bn;
      g.implied_volatility = live.model->atm_iv_pct;
      if (iv.ready()) {
        if (!g.implied_volatility) g.implied_volatility = iv.model->implied_volatility;
        g.iv_rank = iv.model->iv_rank;
        g.realized_vol = iv.model->realized_vol;
      }
      out.levels = std::move(g);
      out.device_live = true;
      return out;
    }
  }
  if (iv.ready()) {
    out.levels = *iv.model;
    return out;
  }
  if (iv.failed()) out.iv_error = clean_outside_text(iv.error.in(ctx.lang == Lang::ar));
  return out;
}

std::vector<std::pair<double, double>> strike_window(const std::vector<std::pair<double, double>>& profile,
                                                     double price, double limit) {
  return strike_window_of(profile, price, limit, [](const std::pair<double, double>& r) { return r.first; });
}

boost::json::array gex_by_strike_json(const std::vector<std::pair<double, double>>& profile, double price) {
  std::vector<std::pair<double, double>> rows = profile;
  std::stable_sort(rows.begin(), rows.end(), [price](const auto& a, const auto& b) {
    return std::fabs(a.first - price) < std::fabs(b.first - price);
  });
  if (rows.size() > 40) rows.resize(40);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  boost::json::array out;
  for (const auto& [k, v] : rows) {
    boost::json::object o;
    o["net_gex"] = std::isfinite(v) ? boost::json::value(std::round(v)) : boost::json::value(nullptr);
    o["strike"] = std::isfinite(k) ? boost::json::value(k) : boost::json::value(nullptr);
    out.push_back(std::move(o));
  }
  return out;
}

namespace {

class GammaLevelsTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams& params) const override { return gamma_levels_reads(params); }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& params, const Answers& answers) const override {
    return gamma_levels_reads_with_answers(params, answers);
  }
  bool is_write_path(std::string_view) const override { return false; }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return gamma_levels_parse_answer(request.path, body);
  }
  ToolElement view(const ViewCtx& ctx) const override { return gamma_levels_view(ctx); }
  std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const override {
    return gamma_levels_agent_read(ctx);
  }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<GammaLevelsTool>(entry); }

}  // namespace kova::tools::gamma_levels
