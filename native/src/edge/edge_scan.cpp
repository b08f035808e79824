#include "native/src/edge/edge_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <map>

#include <boost/json.hpp>

#include "core/greeks/option_pricing.h"
#include "core/local/local_answer.h"
#include "core/tape/store.h"
#include "core/tapeq/prints.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/push/push_store.h"

namespace kova {

namespace {

constexpr int64_t kEdgeWindowMs = 600'000;

struct EdgeMoments {
  double mean = 0;
  double sd = 0;
};

// Mean and sample deviation of the last 252 present values; none below 30
// values or without a positive finite variance.
std::optional<EdgeMoments> edge_moments(const History& h) {
  const std::vector<double> v = recent_present_values(h);
  if (v.size() < 30) return std::nullopt;
  double sum = 0;
  for (double x : v) sum += x;
  const double mean = sum / static_cast<double>(v.size());
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  const double var = ss / static_cast<double>(v.size() - 1);
  if (!(var > 0) || !std::isfinite(var)) return std::nullopt;
  return EdgeMoments{mean, std::sqrt(var)};
}

std::string edge_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::vector<std::string> edge_tape_aliases(std::string_view symbol) {
  while (!symbol.empty() && (symbol.front() == '^' || symbol.front() == '$')) symbol.remove_prefix(1);
  if (auto x = symbol.find(".X"); x != std::string_view::npos) symbol = symbol.substr(0, x);
  const std::string s = edge_upper(symbol);
  if (s == "SPX") return {"SPXW", "SPX"};
  if (s == "NDX") return {"NDXP", "NDX"};
  if (s == "RUT") return {"RUTW", "RUT"};
  if (s == "VIX") return {"VIXW", "VIX"};
  return {s};
}

EdgeQuoteReader edge_quotes_from_tape(std::shared_ptr<const tape::TapeStore> tape) {
  return [tape = std::move(tape)](std::string_view ticker, int64_t expiry_day, int64_t from_ms,
                                  int64_t to_ms) {
    std::vector<EdgeQuote> out;
    if (!tape || expiry_day < 0) return out;
    local::PrintsFilter f;
    f.expiry = static_cast<uint64_t>(expiry_day);
    f.n = 4000;
    f.newest = true;
    const tapeq::PrintsAnswer a = tapeq::tape_prints_between(*tape, ticker, from_ms, to_ms, f);
    out.reserve(a.prints.size());
    for (const tapeq::TapePrintRecord& p : a.prints)
      out.push_back({p.strike, p.bid.value_or(0), p.ask.value_or(0), p.time_ms, p.is_put});
    return out;
  };
}

std::optional<EdgeLive> edge_live_iv(const EdgeInputRow& row, const EdgeEvalContext& cx) {
  if (!cx.quotes) return std::nullopt;
  const std::optional<int64_t> day = parse_date_epoch_day(row.expiry);
  if (!day) return std::nullopt;
  const int64_t from = cx.now_ms - kEdgeWindowMs;
  // Per (strike × 1000, right) the mid of the newest usable quote.
  std::map<int64_t, std::pair<std::optional<std::pair<int64_t, double>>,
                              std::optional<std::pair<int64_t, double>>>>
      mids;
  for (const std::string& ticker : edge_tape_aliases(row.symbol)) {
    for (const EdgeQuote& q : cx.quotes(ticker, *day, from, cx.now_ms + 1000)) {
      if (q.time_ms < from || !(q.strike > 0)) continue;
      if (!(q.bid > 0) || !(q.bid <= q.ask) || !std::isfinite(q.ask)) continue;
      const double mid = (q.bid + q.ask) / 2;
      if (q.ask - q.bid > std::max(0.6 * mid, 0.1)) continue;
      auto& slot = mids[std::llround(q.strike * 1000)];
      auto& side = q.put ? slot.second : slot.first;
      if (!side || q.time_ms >= side->first) side = std::pair{q.time_ms, mid};
    }
  }
  int64_t midnight_s = *day * 86'400 + 18'000;
  if (ny_utc_offset(midnight_s) != -18'000) midnight_s = *day * 86'400 + 14'400;
  const int64_t expiry_ms = midnight_s * 1000 + 57'600'000;
  if (expiry_ms <= cx.now_ms) return std::nullopt;
  const double years = std::max(static_cast<double>(expiry_ms - cx.now_ms) / 31'536'000'000.0,
                                600'000.0 / 31'536'000'000.0);
  std::optional<std::pair<int64_t, std::pair<double, double>>> best;
  for (const auto& [k, pair] : mids) {
    if (!pair.first || !pair.second) continue;
    const double c = pair.first->second, p = pair.second->second;
    if (!best || std::abs(c - p) < std::abs(best->second.first - best->second.second))
      best = std::pair{k, std::pair{c, p}};
  }
  if (!best) return std::nullopt;
  EdgeLive live;
  live.strike = static_cast<double>(best->first) / 1000.0;
  live.call_mid = best->second.first;
  live.put_mid = best->second.second;
  live.years = years;
  live.spot = live.strike * std::exp(-kOptionRate * years) + (live.call_mid - live.put_mid);
  if (!(live.spot > 0)) return std::nullopt;
  auto civ = implied_vol_solve(OptionRight::call, live.call_mid, live.spot, live.strike, years);
  auto piv = implied_vol_solve(OptionRight::put, live.put_mid, live.spot, live.strike, years);
  if (!civ || !piv) return std::nullopt;
  live.call_iv = 100 * *civ;
  live.put_iv = 100 * *piv;
  live.iv = (live.call_iv + live.put_iv) / 2;
  return live;
}

double edge_vrp_axis(double x) {
  if (x <= 0) return 0;
  if (x <= 0.5) return 100 * x;
  if (x >= 2) return 100;
  return 50 + (x - 0.5) / 1.5 * 50;
}

std::optional<EdgeEvaluation> evaluate_edge_row(const EdgeInputRow& row,
                                                const EdgeEvalContext& cx) {
  if (row.error) return std::nullopt;
  EdgeEvaluation e;
  e.dte = row.dte;
  e.spot = row.spot;
  e.iv = row.iv;
  e.iv_rank = row.iv_rank;
  e.iv_percentile = row.iv_percentile;
  e.iv_z = row.iv_z;
  e.rv_fwd = row.rv_fwd;
  e.vrp = row.vrp;
  e.vrp_z = row.vrp_z;
  e.vrp_call = row.vrp_call;
  e.vrp_put = row.vrp_put;
  e.vrp_call_z = row.vrp_call_z;
  e.vrp_put_z = row.vrp_put_z;
  e.event_multiplier = row.event_multiplier;
  e.vrp_adj = row.vrp_adj;
  e.symbol = row.symbol;
  e.expiry = row.expiry;
  e.rv_source = row.rv_source;
  e.next_earnings = row.next_earnings;
  e.earnings_flag = row.earnings_flag;

  e.live = edge_live_iv(row, cx);
  const std::optional<EdgeMoments> ivm = edge_moments(row.iv_hist);
  if (e.live && ivm) {
    e.live_iv = 1;
    const double iv = e.live->iv;
    e.iv = iv;
    e.spot = e.live->spot;
    e.iv_z = (iv - ivm->mean) / ivm->sd;
    if (row.rv_fwd && *row.rv_fwd > 0)
      e.vrp = (iv * iv - *row.rv_fwd * *row.rv_fwd) / (*row.rv_fwd * *row.rv_fwd);
    if (row.rv_fwd_adj && *row.rv_fwd_adj > 0)
      e.vrp_adj = (iv * iv - *row.rv_fwd_adj * *row.rv_fwd_adj) / (*row.rv_fwd_adj * *row.rv_fwd_adj);
    const std::optional<EdgeMoments> vm = edge_moments(row.vrp_hist);
    if (vm && row.vrp_z && row.iv) {
      const double div = 1 + *row.vrp_z * vm->sd + vm->mean;
      if (div > 0) {
        const double r = *row.iv * *row.iv / div;
        if (r > 0) e.vrp_z = ((iv * iv - r) / r - vm->mean) / vm->sd;
      }
    }
    const double civ = e.live->call_iv, piv = e.live->put_iv;
    if (civ >= 0 && row.rv_up && *row.rv_up > 0)
      e.vrp_call = (civ * civ - *row.rv_up * *row.rv_up) / (*row.rv_up * *row.rv_up);
    if (piv >= 0 && row.rv_down && *row.rv_down > 0)
      e.vrp_put = (piv * piv - *row.rv_down * *row.rv_down) / (*row.rv_down * *row.rv_down);
  }

  if (e.iv_rank) e.axis_scores[0] = std::clamp(*e.iv_rank, 0.0, 100.0);
  if (e.iv_percentile) e.axis_scores[1] = std::clamp(*e.iv_percentile, 0.0, 100.0);
  if (e.iv_z) e.axis_scores[2] = (std::clamp(*e.iv_z, -3.0, 3.0) + 3) / 6 * 100;
  if (e.vrp_call) e.axis_scores[3] = edge_vrp_axis(*e.vrp_call);
  if (e.vrp_put) e.axis_scores[4] = edge_vrp_axis(*e.vrp_put);
  double sum = 0;
  int n = 0;
  for (const auto& s : e.axis_scores)
    if (s) {
      sum += *s;
      ++n;
    }
  if (n > 0) e.composite = sum / n;

  const bool z_gate = e.iv_z && *e.iv_z >= cx.min_z;
  const bool vrp_gate = (e.vrp_call && *e.vrp_call > cx.min_vrp) || (e.vrp_put && *e.vrp_put > cx.min_vrp);
  const bool earnings_fail = e.earnings_flag == "inside_window" && cx.earn;
  e.passes = z_gate && vrp_gate && !earnings_fail;
  return e;
}

EdgeInputs parse_edge_inputs(const boost::json::value& doc) {
  EdgeInputs in;
  const boost::json::object* o = doc.if_object();
  if (!o) return in;
  if (const auto* v = o->if_contains("as_of"); v && v->is_string()) in.as_of = v->get_string();
  if (const auto* v = o->if_contains("custom"); v && v->is_array())
    for (const boost::json::value& c : v->get_array())
      if (c.is_string()) in.custom.push_back(edge_upper(c.get_string()));
  const boost::json::value* rows = o->if_contains("rows");
  if (!rows) rows = o->if_contains("tickers");
  if (rows && rows->is_array()) {
    EdgeRowCursor cursor{std::span<const boost::json::value>(rows->get_array().data(),
                                                             rows->get_array().size())};
    while (auto r = next_edge_input_row(cursor)) in.rows.push_back(std::move(*r));
  }
  if (const auto* v = o->if_contains("universe"); v && v->is_array())
    in.universe = v->get_array().size();
  return in;
}

EdgeScanAnswer edge_scan_answer(const EdgeInputs& inputs, const EdgeEvalContext& cx) {
  EdgeScanAnswer a;
  a.min_z = cx.min_z;
  a.min_vrp = cx.min_vrp;
  a.earn = cx.earn;
  a.now = iso_utc_ms(std::max<int64_t>(cx.now_ms, 0));
  a.universe = inputs.universe;
  a.inputs_as_of = inputs.as_of;
  std::vector<EdgeEvaluation> rows;
  for (const EdgeInputRow& r : inputs.rows) {
    if (auto e = evaluate_edge_row(r, cx)) rows.push_back(std::move(*e));
    else a.errors.emplace_back(r.symbol, *r.error);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const EdgeEvaluation& x, const EdgeEvaluation& y) {
    if (x.passes != y.passes) return x.passes;
    if (auto c = std::strong_order(x.composite.value_or(-1.0), y.composite.value_or(-1.0)); c != 0)
      return c > 0;
    return x.symbol < y.symbol;
  });
  for (const EdgeEvaluation& e : rows) {
    a.total += e.live_iv;
    EdgeScanRow s;
    s.dte = e.dte;
    s.spot = e.spot;
    s.iv = e.iv;
    s.iv_rank = e.iv_rank;
    s.iv_percentile = e.iv_percentile;
    s.iv_z = e.iv_z;
    s.rv_fwd = e.rv_fwd;
    s.vrp = e.vrp;
    s.vrp_z = e.vrp_z;
    s.vrp_call = e.vrp_call;
    s.vrp_put = e.vrp_put;
    s.event_multiplier = e.event_multiplier;
    s.vrp_adj = e.vrp_adj;
    s.composite = e.composite;
    s.symbol = e.symbol;
    s.expiry = e.expiry;
    s.next_earnings = e.next_earnings;
    s.earnings_flag = e.earnings_flag;
    s.passes = e.passes;
    s.custom = std::find(inputs.custom.begin(), inputs.custom.end(), edge_upper(e.symbol)) !=
               inputs.custom.end();
    a.rows.push_back(std::move(s));
  }
  a.evaluated = a.rows.size();
  return a;
}

namespace {

double edge_float_arg(const local::LocalRequest& r, std::string_view key, double fallback) {
  const auto v = r.args.get(key);
  if (!v || v->empty()) return fallback;
  double d = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
  if (ec != std::errc() || end != v->data() + v->size() || !std::isfinite(d)) return fallback;
  return d;
}

struct EdgeInputsCache {
  std::mutex lock;
  std::optional<uint64_t> version;
  std::shared_ptr<const EdgeInputs> inputs;
};

}  // namespace

void register_edge_scan_kind(local::LocalAnswerer& answerer, EdgeScanSources sources) {
  auto cache = std::make_shared<EdgeInputsCache>();
  answerer.register_device_kind(
      "edge_scan", [sources = std::move(sources), cache](const local::LocalRequest& r) {
        const uint64_t version = sources.version ? sources.version() : 0;
        std::shared_ptr<const EdgeInputs> inputs;
        {
          std::lock_guard lock(cache->lock);
          if (cache->inputs && cache->version == version) {
            inputs = cache->inputs;
          } else {
            auto doc = sources.document ? sources.document() : nullptr;
            if (!doc) return local::LocalAnswer::fail(kEdgeWaiting);
            inputs = std::make_shared<const EdgeInputs>(parse_edge_inputs(*doc));
            cache->version = version;
            cache->inputs = inputs;
          }
        }
        EdgeEvalContext cx;
        cx.min_z = edge_float_arg(r, "min_z", 1.0);
        cx.min_vrp = edge_float_arg(r, "min_vrp", 0.5);
        const auto earn = r.args.get("earn");
        cx.earn = !(earn && *earn == "0");
        cx.now_ms = sources.now_ms ? std::max<int64_t>(sources.now_ms(), 0) : 0;
        if (auto tape = sources.tape ? sources.tape() : nullptr) cx.quotes = edge_quotes_from_tape(tape);
        return local::LocalAnswer::of(edge_scan_answer(*inputs, cx));
      });
}

}  // namespace kova
