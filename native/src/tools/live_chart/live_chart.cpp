#include "native/src/tools/live_chart/live_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/json/value.hpp>

#include "core/chain/chain_store.h"
#include "core/chart/etf_proxy.h"
#include "core/greeks/greeks_board.h"
#include "core/market/market_kind.h"
#include "core/text/outside_text.h"
#include "core/text/setting_text.h"
#include "core/text/symbol_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"

namespace kova::tools::live_chart {

namespace live_chart_detail {

std::optional<double> bar_number(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

int64_t floor_to(int64_t v, int64_t step) { return (v / step - (v % step < 0 ? 1 : 0)) * step; }

bool lines_on(const ReadParams& p) {
  const std::string_view v = p.param("lines");
  return v.empty() || v == "on";
}

}  // namespace live_chart_detail

std::string chart_root(std::string_view symbol) { return weekly_root_after_x_strip(symbol); }

ChartTimes chart_times(const ChartSources* sources) {
  ChartTimes t;
  t.now_ms = charts::chart_now_ms(sources);
  t.today = ny_day_from_ms(t.now_ms);
  if (const std::optional<int64_t> open = charts::replay_day_open_ms(sources)) {
    t.replaying = true;
    const int64_t midnight = *open - 34'200'000;
    t.from_ms = midnight;
    const std::optional<int64_t> pos = charts::chart_replay_position_ms(sources);
    t.since_ms = live_chart_detail::floor_to(pos && *open <= *pos ? *open : midnight, 60'000);
  }
  return t;
}

std::vector<ReadRequest> live_chart_reads(const ReadParams& params, const ChartTimes* given) {
  std::vector<ReadRequest> out;
  if (!read_path_symbol_ok(params.symbol)) return out;
  const ChartTimes t = given ? *given : chart_times(params.chart_sources);
  const std::string root = chart_root(params.symbol);
  out.push_back({"core:reference?symbol=" + root + "&from=" + std::to_string(t.from_ms), 5});
  out.push_back({"core:minute_bars?symbol=" + root, 5});
  out.push_back({"core:second_bars?symbol=" + root + "&step=5", 5});
  out.push_back({"core:top_prints?symbol=" + root + "&since=" + std::to_string(t.since_ms) + "&n=40", 5});
  if (symbol_market_kind(params.symbol) != SymbolMarket::UsEquity) return out;
  const std::string_view index = chart::index_of_weekly_root(root);
  out.push_back({"/api/historical/equity-bars?symbol=" + chart::etf_proxy_symbol(index) + "&interval=5m&from=" +
                     day_text(t.today),
                 300});
  if (auto paths = chart::etf_scale_bars_path(index, t.today - 12)) {
    out.push_back({std::move(paths->first), 900});
    out.push_back({std::move(paths->second), 900});
  }
  return out;
}

std::vector<ReadRequest> live_chart_reads_with_answers(const ReadParams& params, const Answers& answers) {
  std::vector<ReadRequest> out = live_chart_reads(params);
  if (out.empty() || !live_chart_detail::lines_on(params) || !params.params) return out;
  const charts::LevelRequests lr =
      charts::level_requests_for_pane(params.symbol, *params.params, (params.lang == Lang::ar),
                                      answers, charts::chart_now_ms(params.chart_sources), params.device_levels);
  std::vector<ReadRequest> level_reads;
  std::optional<std::string> chain;
  std::optional<ReadRequest> candidate;
  if (std::holds_alternative<charts::level_state::OwnChain>(lr.state)) {
    if (auto r = charts::consolidated_rth_levels_read(params.symbol, *params.params)) {
      level_reads.push_back(*r);
      candidate = *r;
    }
    chain = std::string(params.symbol);
  } else if (!std::holds_alternative<charts::level_state::Failed>(lr.state)) {
    level_reads = lr.reads;
    const std::optional<std::string_view> path = charts::level_state_path(lr.state);
    if (auto proxy = charts::rth_proxy_symbol(params.symbol, path)) {
      chain = std::move(*proxy);
      candidate = ReadRequest{std::string(*path), 20};
    }
  }
  if (!chain) {
    out.insert(out.end(), level_reads.begin(), level_reads.end());
    return out;
  }
  const GreeksBoard* board = ready_answer<GreeksBoard>(answers, charts::greeks_read_path(*chain));
  const bool held = board && board_has_figures(*board);
  for (const ReadRequest& r : level_reads)
    if (!(held && candidate && r == *candidate)) out.push_back(r);
  for (ReadRequest& r : charts::device_chain_reads(*chain)) out.push_back(std::move(r));
  return out;
}

std::optional<PriceBar> price_bar_from_json(const boost::json::value& element) {
  namespace d = live_chart_detail;
  const boost::json::object* o = element.if_object();
  if (!o) return std::nullopt;
  const std::optional<double> t = d::bar_number(*o, "t"), op = d::bar_number(*o, "o"), h = d::bar_number(*o, "h"),
                              l = d::bar_number(*o, "l"), c = d::bar_number(*o, "c");
  if (!t || !op || !h || !l || !c) return std::nullopt;
  if (!std::isfinite(*t) || !std::isfinite(*op) || !std::isfinite(*h) || !std::isfinite(*l) || !std::isfinite(*c) ||
      *c == 0)
    return std::nullopt;
  const double ms = *t > 1e11 ? *t : *t * 1000.0;
  const int64_t tm = ms >= 9.2e18 ? std::numeric_limits<int64_t>::max()
                     : ms <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                                     : static_cast<int64_t>(ms);
  return PriceBar{tm, *op, *h, *l, *c};
}

ParsedAnswer live_chart_parse_answer(std::string_view path, const boost::json::value& body) {
  if (std::optional<ParsedAnswer> level = charts::parse_level_answer(path, body)) return std::move(*level);
  if (path.size() >= 35 && path.substr(0, 35) == "/api/accumulated-data?source=stable") {
    // The chain matters only through the chain store the device levels read.
    if (const std::optional<std::string_view> u = charts::query_param_value(path, "underlyings"))
      if (const std::string ticker = canonical_ticker(*u); !ticker.empty())
        ingest_chain_rows(chain_store(), ticker, body);
    return PaneModel{};
  }
  if (path.substr(0, 16) != "/api/historical/") return read_error(std::string(kMakesNoRequest));
  LiveChartBars out;
  const boost::json::object* o = body.if_object();
  const boost::json::value* bars = o ? o->if_contains("bars") : nullptr;
  if (bars && bars->is_array())
    for (const boost::json::value& e : bars->get_array())
      if (std::optional<PriceBar> b = price_bar_from_json(e)) out.bars.push_back(*b);
  std::stable_sort(out.bars.begin(), out.bars.end(), [](const PriceBar& a, const PriceBar& b) { return a.t < b.t; });
  return PaneModel::make(std::move(out));
}

std::vector<SeriesPoint> reference_series(const std::vector<RefStep>& steps, int64_t end_ms) {
  std::vector<SeriesPoint> out;
  out.reserve(steps.size() + 8);
  double last = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const RefStep& s = steps[i];
    const bool valid = s.value && (!s.source_ms || s.t_ms - *s.source_ms <= 30'000);
    if (valid) last = *s.value;
    out.push_back({s.t_ms, valid, valid ? *s.value : last});
    if (!valid) continue;
    const int64_t next = i + 1 < steps.size() ? steps[i + 1].t_ms : end_ms;
    if (next - s.t_ms > 120'000) out.push_back({s.t_ms + 120'000, false, last});
  }
  return out;
}

int64_t candle_width_ms(std::string_view tf, int64_t first_ms, int64_t end_ms, int64_t floor_ms) {
  if (tf == "1") return 60'000;
  if (tf == "5") return 300'000;
  const int64_t span = end_ms - std::max(first_ms, floor_ms);
  if (span < 300'060) return 5'000;
  if (span < 600'060) return 10'000;
  if (span < 900'060) return 15'000;
  if (span < 1'800'060) return 30'000;
  if (span < 3'600'060) return 60'000;
  if (span < 7'200'060) return 120'000;
  return 300'000;
}

std::vector<charts::ChartCandle> series_candles(const std::vector<SeriesPoint>& series, int64_t width,
                                                int64_t floor_ms, int64_t end_ms) {
  namespace d = live_chart_detail;
  std::vector<charts::ChartCandle> out;
  if (series.empty() || width <= 0) return out;
  // The live edge is kept: the walk starts no earlier than the 2,000th
  // bucket before the end's, so the cap never drops the newest candles.
  int64_t start = d::floor_to(std::max(series.front().t_ms, floor_ms), width);
  start = std::max(start, d::floor_to(end_ms, width) - 1999 * width);
  size_t i = 0;
  std::optional<double> carried;
  while (i < series.size() && series[i].t_ms <= start) {
    if (series[i].valid) carried = series[i].price;
    else carried.reset();
    ++i;
  }
  for (int64_t b = start; b <= end_ms && out.size() < 2000; b += width) {
    // The last point at or before the bucket's start decides the carry.
    for (; i < series.size() && series[i].t_ms <= b; ++i) {
      if (series[i].valid) carried = series[i].price;
      else carried.reset();
    }
    std::optional<charts::ChartCandle> c;
    if (carried) c = charts::ChartCandle{b, *carried, *carried, *carried, *carried};
    while (i < series.size() && series[i].t_ms < b + width) {
      const SeriesPoint& p = series[i++];
      if (!p.valid) {
        carried.reset();
        continue;
      }
      carried = p.price;
      if (!c) {
        c = charts::ChartCandle{b, p.price, p.price, p.price, p.price};
        continue;
      }
      if (!std::isnan(p.price)) {
        c->high = std::max(c->high, p.price);
        c->low = std::min(c->low, p.price);
      }
      c->close = p.price;
    }
    if (c) out.push_back(*c);
  }
  return out;
}

namespace {

class LiveChartTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  bool edge_to_edge(const ReadParams&) const override { return true; }
  std::vector<ReadRequest> reads(const ReadParams& params) const override { return live_chart_reads(params); }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& params, const Answers& answers) const override {
    return live_chart_reads_with_answers(params, answers);
  }
  bool is_write_path(std::string_view) const override { return false; }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return live_chart_parse_answer(request.path, body);
  }
  ToolElement view(const ViewCtx& ctx) const override { return live_chart_view(ctx); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<LiveChartTool>(entry); }

}  // namespace kova::tools::live_chart
